// The device kinds behind one table. Each kind's file holds its record, its list, its report
// writers, its output functions and its entry here: the facts of its models and the functions
// by which discovery, the output pass, the start-up animation and closing reach its records.
// Nothing else tells the kinds apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/clock.h"
#include "hardware/device_layouts.h"
#include "hardware/report_writer.h"

struct HidSlot;
struct ElementView;

// The kinds, in the order the output pass searches their lists.
enum class DeviceKind : uint8_t {
    Sli,
    SimDash,
    Fanatec,
    HidWheel,
    Gp2,
    Gpe,
    ProShift,
    Hcsim,
    Sp,
    Gp2Sp,
    Gp2Sp64,
    Thrustmaster,
};
constexpr size_t DeviceKindCount = 12;

// One model of a kind, by the product id it registers as.
struct KindModel {
    uint16_t productId;
    const char* name;
    uint8_t digits;   // digit or character positions (the SimDash's LCD text not counted)
    uint8_t revLeds;  // LEDs of the rev lights
    uint8_t leds;     // LEDs of the LED mask
    // The device settings dialog's title and layout; null: "Display" and the whole dialog.
    const char* dialogTitle = nullptr;
    const DeviceLayout* dialogLayout = nullptr;
};

// A kind's list of records, in creation order, and its present count.
struct KindRecords {
    const uint32_t* presentCount;  // non-zero while the list holds records
    size_t (*count)();
    void* (*at)(size_t i);
    void* (*find)(uint32_t deviceIndex);  // the first record with that device index, or null
    void (*free)();                       // from the back; the list ends empty, the count at 0
};

// A kind's entry. The functions that take a record take one of the kind's own; the optional
// ones are left out (null) where a kind has nothing to do.
struct DeviceKindEntry {
    DeviceKind kind;
    const char* name;
    std::span<const KindModel> models;
    const DigitGlyphs* glyphs = nullptr;  // how its displays show a digit; null without digits

    KindRecords records;

    // Registers the device of an accepted interface and makes its record; false when nothing
    // was made.
    bool (*create)(const HidSlot& slot, uint32_t deviceIndex);
    // Clears the record's report buffers; with `write` also writes its off report at once.
    bool (*switchOff)(void* record, bool write);
    // The send command: the record's reports that changed, within the kind's interval; false
    // when a write failed.
    bool (*send)(void* record);
    // One element of an apply command into the record's buffers (brightness excepted).
    void (*apply)(void* record, ElementView& view);
    // The brightness element (its argument and whole value); null for a kind without one.
    void (*brightness)(void* record, uint32_t argument, uint32_t value) = nullptr;
    // One step of the start-up animation on every record of the kind.
    void (*animationStep)(uint32_t step, bool testPattern);
    // The local time on every record whose clock is enabled; null for a kind without a clock.
    void (*showClock)(const LocalClockTime& time) = nullptr;
    // What closing does after the switch-off, before the records are freed; null for nothing.
    void (*close)() = nullptr;
};

// The table, in the lookup order; entry k is the kind DeviceKind(k).
std::span<const DeviceKindEntry* const> DeviceKinds();
const DeviceKindEntry& KindEntry(DeviceKind kind);
// The model that registers as `productId`; null when the kind has none of that id.
const KindModel* FindKindModel(const DeviceKindEntry& kind, uint16_t productId);
// The same over every kind, in the table's order; null when no kind has that id.
const KindModel* FindModelByProductId(uint32_t productId);

// The records one command addresses: per kind, the first record with the device index, or null.
struct AddressedRecords {
    void* records[DeviceKindCount];
};
// Searches every kind's list that holds records. What it finds for a device index is kept until
// a list changes: the engine addresses each device several times per update. The answer is that
// kept copy, valid until the next search: take a copy to hold it longer.
const AddressedRecords& FindAddressedRecords(uint32_t deviceIndex);

// Every device of every kind that has devices off, its off report written: one order, the
// table's. Their results are not looked at.
void SwitchAllDevicesOff();
// The local time on every kind that shows a clock and has devices.
void ShowClockOnEveryKind(const LocalClockTime& time);
// One step of the start-up animation on every kind that has devices.
void PlayAnimationStepOnEveryKind(uint32_t step, bool testPattern);
// Switches everything off, then closes and frees every kind's records.
void CloseEveryKind();

// Changes whenever a kind's list gains or loses a record (AddKindRecord, KindList::Free), so
// that the lookup by device index may keep what it found until then.
extern uint32_t KindRecordsGeneration;

// Appends a record to its kind's list and counts it.
template <typename Record>
Record* AddKindRecord(std::vector<Record*>& list, uint32_t& presentCount, Record* record) {
    list.push_back(record);
    ++presentCount;
    ++KindRecordsGeneration;
    return record;
}

// The records of a kind's entry, from its record type, list and present count.
template <typename Record, std::vector<Record*>& List, uint32_t& Count>
struct KindList {
    static size_t Size() { return List.size(); }
    static void* At(size_t i) { return List[i]; }
    static void* Find(uint32_t deviceIndex) {
        for (Record* record : List)
            if (record->deviceIndex == deviceIndex) return record;
        return nullptr;
    }
    static void Free() {
        while (!List.empty()) {
            delete List.back();
            List.pop_back();
        }
        Count = 0;
        ++KindRecordsGeneration;
    }
    static constexpr KindRecords Records = {&Count, Size, At, Find, Free};
};

// A kind's typed function (taking its record by pointer or reference first) as the entry's
// function of an untyped record: OnRecord<ShutOffSliDevice>::Call.
template <auto Function>
struct OnRecord;
template <typename Result, typename Record, typename... Args, Result (*Function)(Record*, Args...)>
struct OnRecord<Function> {
    static Result Call(void* record, Args... args) { return Function(static_cast<Record*>(record), args...); }
};
template <typename Result, typename Record, typename... Args, Result (*Function)(Record&, Args...)>
struct OnRecord<Function> {
    static Result Call(void* record, Args... args) { return Function(*static_cast<Record*>(record), args...); }
};

// The entries, one in each kind's file.
extern const DeviceKindEntry SliKind;
extern const DeviceKindEntry SimDashKind;
extern const DeviceKindEntry FanatecKind;
extern const DeviceKindEntry HidWheelKind;
extern const DeviceKindEntry Gp2Kind;
extern const DeviceKindEntry GpeKind;
extern const DeviceKindEntry ProShiftKind;
extern const DeviceKindEntry HcsimKind;
extern const DeviceKindEntry SpKind;
extern const DeviceKindEntry Gp2SpKind;
extern const DeviceKindEntry Gp2Sp64Kind;
extern const DeviceKindEntry ThrustmasterKind;
