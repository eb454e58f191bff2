// Per-device settings: output and clock switches, brightness, rev-light style, what each
// external LED shows, learned page and brightness controls, and the mapping slots that say
// which output functions the displays show. One record per registered device, on the heap
// (it is large: 6 x 128 slots of 64 functions).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hardware/product_ids.h"

constexpr int MaxDevices = 10;
constexpr int DeviceTextLength = 260;
constexpr int MappingGroupCount = 6;
constexpr int SlotsPerGroup = 128;
constexpr int FunctionsPerSlot = 64;
constexpr int ExternalLedCount = 32;
constexpr int DisplayDigitCount = 44;
constexpr int OutputCount = 3;  // left, right, LCD
constexpr uint32_t NoDigitPosition = 99;
constexpr uint32_t NoRightGroup = 6;  // right output's shownGroup before any group is chosen

enum MappingGroup : uint32_t {
    GroupSwitchLeft = 0,
    GroupPeekLeft = 1,
    GroupPeekRight = 2,
    GroupSwitchRight = 3,
    GroupSwitchLcd = 4,
    GroupPeekLcd = 5,
};

enum OutputSide : uint32_t { OutputLeft = 0, OutputRight = 1, OutputLcd = 2 };

struct MappedFunction {
    uint32_t index;  // first digit position or channel; NoDigitPosition when it has none
    uint32_t type;   // output function code (a display-mode id for numbers)
};

struct ControlMapping {
    char joy[DeviceTextLength];      // device text of the control that selects this slot
    char joyname[DeviceTextLength];  // that control's name
    uint32_t type;
    uint32_t index;
    uint32_t value;
    MappedFunction functions[FunctionsPerSlot];
    uint32_t functionCount;
};

struct DeviceSettings {
    uint8_t clockOff;
    uint8_t outputOff;
    uint32_t rimId;
    uint32_t revledtype;  // 0..7; the output uses it plus 99 as the rev-light style
    uint32_t deviceIndex;
    uint32_t productId;
    int32_t brightness;
    uint32_t ledlight[ExternalLedCount];   // indicator LED function bits per LED
    uint32_t ledlight2[ExternalLedCount];  // rev LED function bits per LED
    char br_joy[DeviceTextLength];
    int32_t br_axel;
    int32_t br_max;  // 0 = no brightness axis learned
    char swlb_joy[DeviceTextLength];
    int32_t swlb_index;
    char swln_joy[DeviceTextLength];
    int32_t swln_index;
    char swrb_joy[DeviceTextLength];
    int32_t swrb_index;
    char swrn_joy[DeviceTextLength];
    int32_t swrn_index;
    char swlcb_joy[DeviceTextLength];
    int32_t swlcb_index;
    char swlcn_joy[DeviceTextLength];
    int32_t swlcn_index;
    char serial[DeviceTextLength];
    ControlMapping slots[MappingGroupCount][SlotsPerGroup];
    uint32_t slotCount[MappingGroupCount];
    uint32_t shownGroup[OutputCount];
    uint32_t shownSlot[OutputCount];
    uint32_t savedGroup[OutputCount];
    uint32_t savedSlot[OutputCount];
    uint8_t digitUsed[DisplayDigitCount];
    uint32_t lcdR;
    uint32_t lcdG;
    uint32_t lcdB;
};

// By device index; null where no device registered.
extern DeviceSettings* DeviceSettingsTable[MaxDevices];
// In registration order; owns the records.
extern std::vector<DeviceSettings*> DeviceSettingsList;
// Devices registered so far, and so the index the next one gets. Device discovery owns it:
// it increments it after each AddDeviceFromConfig and resets it on re-enumeration.
extern uint32_t DeviceCount;

// The Fanatec bases and wheels (1, 4, 6, 7, 910, 3587, 3588, 39321).
bool IsFanatecWheelProduct(uint32_t productId);

// Creates the record of a registering device at index DeviceCount: from the stored element of
// global.xml whose serial is a prefix of `serial`, else from the defaults of `productId`.
// Adds it to DeviceSettingsList and DeviceSettingsTable; the caller sets rimId and increments
// DeviceCount. Null (with a log line) when all MaxDevices indexes are taken.
DeviceSettings* AddDeviceFromConfig(uint32_t productId, const char* serial);

// Resets brightness, LED masks, step controls, the shown slots, the slot counts and the first
// slot's functions to the defaults of the record's productId; every other field is kept
// (also the functions of slots hidden by a smaller count).
void SetDeviceDefaults(DeviceSettings& record);

// The SLI-PRO and SimDash need the gear, LED mask and rev-light functions (6, 4, 5) in every
// used slot of groups 0 and 1; adds the missing ones. Other products are left unchanged.
void AddMandatoryFunctions(DeviceSettings& record);

// The six learned page-step controls, in the order swlb, swln, swrb, swrn, swlcb, swlcn.
constexpr int StepControlCount = 6;
struct StepControlRef {
    char* joy;  // DeviceTextLength characters
    int32_t* index;
};
std::array<StepControlRef, StepControlCount> StepControls(DeviceSettings& record);

// Appends one function to a slot; false (nothing written) when the slot is full.
bool AppendFunction(ControlMapping& slot, uint32_t index, uint32_t type);
bool SlotHasFunction(const ControlMapping& slot, uint32_t type);

// Deletes every record and clears the list and the table (before a hot-plug re-enumeration).
// DeviceCount is left to the caller.
void FreeDeviceSettings();
