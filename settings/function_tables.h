// The fixed tables that name everything a user can put on a segment display or an LED: the
// numeric display modes (digit count and output function code each), the indicator lights and
// the rev-step lights. Built once at start-up, read-only afterwards, so readers on any thread
// need no lock. Nothing of them is stored: device records keep only mode ids and bit masks.
#pragma once

#include <array>
#include <cstdint>

constexpr int FunctionNameLength = 32;
constexpr int DisplayModeRows = 105;  // 77 filled, the rest zero
constexpr int DisplayModesFilled = 77;
constexpr int LedFunctionRows = 32;
constexpr int IndicatorLedsFilled = 31;
constexpr int RevLedsFilled = 15;

struct DisplayMode {
    uint32_t digits;           // display digits the value occupies
    uint32_t modeId;           // the output function code that shows the value
    uint8_t noLeadingZeros;    // leading zeros are shown blank
    uint8_t wheelDisplayOnly;  // offered only on the Fanatec wheels and Formula Rims
    uint8_t lcdGroupsOnly;     // offered only in the LCD groups 4 and 5 (SimDash: everywhere)
    uint8_t notOnSimDashLcd;   // not offered in the LCD groups of a SimDash
    char name[FunctionNameLength];
};

struct LedFunction {
    uint32_t bit;  // exactly one bit; 0 in an empty row
    char name[FunctionNameLength];
};

extern DisplayMode DisplayModeTable[DisplayModeRows];
extern LedFunction IndicatorLedFunctions[LedFunctionRows];  // bits of DashLightBits / FlagBits
extern LedFunction RevLedFunctions[LedFunctionRows];        // bits of ExtraLightBits

// Fills the three tables. Called first by LoadGlobalConfig, once per run.
void BuildFunctionTables();

// The first row of each mode id below IndexedModeIds (NoModeRow: none), filled with the table,
// so that building an element finds its mode, or that it has none, without a scan. Every
// element of every update looks its mode up, hence the lookup inline here.
constexpr uint32_t IndexedModeIds = 128;
constexpr uint8_t NoModeRow = 0xFF;
extern std::array<uint8_t, IndexedModeIds> FirstRowOfMode;

// The first row whose mode id equals the code, by a scan of the table.
const DisplayMode* ScanDisplayModesById(uint32_t modeId);

// The first of the 105 rows whose mode id equals the code, or null. Code 0 meets the first
// empty row, whose digit count is 0. A row that no longer carries its indexed id sends the
// lookup back to the scan.
inline const DisplayMode* FindDisplayModeById(uint32_t modeId) {
    if (modeId < IndexedModeIds) {
        const uint8_t r = FirstRowOfMode[modeId];
        if (r == NoModeRow) return nullptr;
        if (DisplayModeTable[r].modeId == modeId) return &DisplayModeTable[r];
    }
    return ScanDisplayModesById(modeId);
}
// The row whose whole name equals the text, or null (an empty text matches no row).
const DisplayMode* FindDisplayModeByName(const char* name);

// The LED function of that name (compared over at most 32 characters), the indicator table
// before the rev table; `isRev` tells which table it came from. Null when none has the name.
const LedFunction* FindLedFunctionByName(const char* name, bool& isRev);

// Whether the device settings dialog lists a row: LED rows with a name; display modes with a
// mode id above 5, at most `freeDigits` digits and passing the device's and group's filters.
bool LedFunctionListed(const LedFunction& row);
bool DisplayModeOffered(const DisplayMode& row, uint32_t productId, uint32_t group, uint32_t freeDigits);

// Product ids whose devices have the wheel displays (the rows marked wheelDisplayOnly).
bool IsWheelDisplayProduct(uint32_t productId);
