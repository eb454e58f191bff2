// The cars overview apart from its window (cars_overview_win.cpp): the rows it lists from the
// loaded profile's cars element, their sort order, and the car profiles it saves and deletes in
// ActiveProfile. The telemetry engine looks cars up and adds them from its own threads under
// wConfMutex, so the saving and deleting here run while the caller holds it. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int CarColumnCount = 9;  // the name, then the eight numbers
constexpr int CarTextLength = 256;

// One byte per column: its sort runs from the largest down. Zero at start, kept for the run.
extern uint8_t CarSortDescending[CarColumnCount];

// The name as the "type" attribute stores it (every blank as "____") and as the list shows it.
std::string StoredCarName(const std::string& typed);
std::string ShownCarName(const std::string& stored);

// A number typed into an edit: its decimal start as a signed number (none: 0), taken unsigned.
uint32_t TypedNumber(const char* text);
// The wheel angle as stored: 1 to 89 becomes 90, then down to a multiple of 10, at most 1080.
uint32_t CarAngleOf(uint32_t typed);
// The brake threshold as stored: at most 100.
uint32_t CarThresholdOf(uint32_t typed);

// One row of the list: the shown name and "first", "second", "third", "max", "shift", "final",
// "threshold", "angle". A car whose numbers can't all be read keeps 0 from the first one that
// failed on.
struct CarRow {
    std::string name;
    uint32_t numbers[CarColumnCount - 1];
};
std::vector<CarRow> ReadCarRows();

// The sort order of two rows by their texts in the column: the name column byte by byte, the
// others as unsigned numbers (1 when the first is smaller, else -1); negated for a descending
// column. Above 0: the second row comes first.
int CompareCarRows(const char* first, const char* second, int column);
// A click on a column's header: the column's direction turns.
void ToggleCarSort(int column);

// What the edits hold when "Save" is pressed: the name, then the texts of "first", "second",
// "third", "max", "shift", "final", "threshold" and "angle".
struct CarEntry {
    std::string name;
    std::string texts[CarColumnCount - 1];
};
// Overwrites the car of that name (letter case ignored) or appends a new one. The caller holds
// wConfMutex. False when the profile has no cars element and none can be made.
bool SaveCarProfile(const CarEntry& entry);

enum class CarDelete { Deleted, NoSuchCar, LastCar };
// Removes the car of that name unless it is the only car element. The caller holds wConfMutex
// for the check and the removal both, so that no car the engine adds in between is lost.
CarDelete DeleteCarProfile(const std::string& typedName);
