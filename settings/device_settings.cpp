#include "device_settings.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <utility>

#include "app/log.h"
#include "settings/device_config.h"
#include "shared/telemetry_record.h"

DeviceSettings* DeviceSettingsTable[MaxDevices] = {};
std::vector<DeviceSettings*> DeviceSettingsList;
uint32_t DeviceCount = 0;

namespace {

// Output function codes without a display mode: what a slot drives besides its digits.
constexpr uint32_t FunctionSteeringRange = 1;
constexpr uint32_t FunctionWheelRumble = 2;
constexpr uint32_t FunctionPedalRumble = 3;
constexpr uint32_t FunctionLedMask = 4;
constexpr uint32_t FunctionRevLights = 5;
constexpr uint32_t FunctionGear = 6;

constexpr uint32_t Nd = NoDigitPosition;

void SetFunctions(ControlMapping& slot, uint32_t first, std::initializer_list<MappedFunction> pairs) {
    uint32_t position = first;
    for (const MappedFunction& pair : pairs) {
        if (position >= FunctionsPerSlot) return;
        slot.functions[position++] = pair;
    }
}

// The three functions every slot of groups 0 and 1 starts with: gear, LED mask, rev lights.
void SetBaseFunctions(ControlMapping& slot) {
    SetFunctions(slot, 0, {{Nd, FunctionGear}, {Nd, FunctionLedMask}, {Nd, FunctionRevLights}});
}

void SetLedMasks(DeviceSettings& record, std::initializer_list<std::pair<int, uint32_t>> masks) {
    for (const auto& [led, mask] : masks) record.ledlight[led] = mask;
}

template <typename Visit>
void ForEachLeftSlot(DeviceSettings& record, Visit visit) {
    for (uint32_t group : {GroupSwitchLeft, GroupPeekLeft}) {
        for (ControlMapping& slot : record.slots[group]) visit(slot);
    }
}

void AppendWhenMissing(ControlMapping& slot, std::initializer_list<uint32_t> types) {
    for (uint32_t type : types) {
        if (!SlotHasFunction(slot, type)) AppendFunction(slot, Nd, type);
    }
}

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The SimPrecision Wheel Display's pages: one function per digit position 1 to 44.
constexpr uint32_t WheelDisplayPageFunctions[DisplayDigitCount] = {
    18, 10, 47, 49, 12, 30, 57, 24, 51, 61, 48, 16, 55, 56, 34, 50, 35, 36, 37, 38, 97, 98,
    99, 100, 39, 40, 41, 42, 22, 86, 87, 82, 88, 89, 90, 91, 92, 95, 96, 93, 101, 102, 103, 104,
};

constexpr uint32_t ThreeWarnings = DashWarningEngine | DashWarningDamage | DashWarningBattery | FlagRed;

void SetSliProLeds(DeviceSettings& record) {
    SetLedMasks(record, {{0, DashUpshift | DashWarningAbs | DashSignalLeft},
                         {1, DashWarningFuelLow | FlagYellow},
                         {2, ThreeWarnings},
                         {3, DashWarningTractionControl},
                         {4, DashPitLimiter},
                         {5, DashUpshift | DashSignalRight | FlagBlue}});
}

void SetWheelDisplayLeds(DeviceSettings& record) {
    SetLedMasks(record, {{0, DashWarningAbs},
                         {1, DashSignalLeft},
                         {2, DashUpshift},
                         {3, DashWarningFuelLow},
                         {4, DashWarningFuelLow},
                         {5, DashUpshift},
                         {6, FlagYellow},
                         {7, FlagYellow},
                         {8, DashUpshift},
                         {9, FlagRed},
                         {10, DashSignalRight},
                         {11, DashUpshift}});
}

// A right output showing slot (3, 0) with one function.
void SetRightSlot(DeviceSettings& record, MappedFunction pair) {
    ControlMapping& slot = record.slots[GroupSwitchRight][0];
    SetFunctions(slot, 0, {pair});
    slot.functionCount = 1;
    record.slotCount[GroupSwitchRight] = 1;
    record.shownGroup[OutputRight] = GroupSwitchRight;
}

void SetCommonDefaults(DeviceSettings& record) {
    record.brightness = 150;
    std::fill(std::begin(record.ledlight), std::end(record.ledlight), 0u);
    std::fill(std::begin(record.ledlight2), std::end(record.ledlight2), 0u);
    for (const StepControlRef& step : StepControls(record)) {
        step.joy[0] = '\0';
        *step.index = 0;
    }
    record.shownSlot[OutputLeft] = 0;
    record.shownSlot[OutputRight] = 0;
    record.shownGroup[OutputRight] = NoRightGroup;
    record.slotCount[GroupSwitchLeft] = 1;
    for (int group = 1; group < MappingGroupCount; ++group) record.slotCount[group] = 0;
    SetBaseFunctions(record.slots[GroupSwitchLeft][0]);
}

void SetProductDefaults(DeviceSettings& record) {
    ControlMapping& first = record.slots[GroupSwitchLeft][0];
    const uint32_t product = record.productId;
    if (IsFanatecWheelProduct(product)) {
        record.ledlight[10] = DashWarningFuelLow;
        const uint32_t pages[] = {7, 10, 63, 24};
        for (int s = 0; s < 4; ++s) SetFunctions(record.slots[GroupSwitchLeft][s], 0, {{0, pages[s]}});
        record.slotCount[GroupSwitchLeft] = 4;
    } else if (product == SliMProductId) {
        SetLedMasks(record, {{0, DashUpshift | DashWarningAbs | DashSignalLeft},
                             {1, DashWarningFuelLow | FlagYellow},
                             {2, ThreeWarnings},
                             {3, DashPitLimiter},
                             {4, DashWarningTractionControl},
                             {5, DashUpshift | DashSignalRight | FlagBlue}});
        first.functionCount = 3;
    } else if (product == SliProProductId) {
        SetSliProLeds(record);
        SetFunctions(first, 3, {{0, 22}, {3, 10}});
        first.functionCount = 5;
        SetRightSlot(record, {6, 32});
    } else if (product == SliF1ProductId) {
        SetLedMasks(record, {{0, DashWarningFuelLow | FlagYellow},
                             {1, DashUpshift | DashWarningAbs | DashSignalLeft},
                             {2, ThreeWarnings},
                             {3, DashPitLimiter},
                             {4, DashUpshift | DashSignalRight | FlagBlue},
                             {5, DashWarningTractionControl}});
        SetFunctions(first, 3, {{0, 22}});
        first.functionCount = 4;
        SetRightSlot(record, {4, 10});
    } else if (product == SimDashProductId) {
        SetLedMasks(record, {{0, DashWarningAbs},
                             {1, ThreeWarnings},
                             {2, DashWarningFuelLow | FlagYellow},
                             {3, DashPitLimiter},
                             {5, DashSignalLeft},
                             {6, DashUpshift},
                             {8, DashSignalRight},
                             {9, DashUpshift},
                             {10, DashWarningDamage},
                             {11, DashPitLimiter},
                             {12, DashUpshift}});
        SetFunctions(first, 3, {{0, 22}, {3, 10}});
        first.functionCount = 5;
        SetRightSlot(record, {6, 32});
        record.slotCount[GroupSwitchLcd] = 1;
        record.shownGroup[OutputLcd] = GroupSwitchLcd;
    } else if (product == HcsimProductId) {
        SetFunctions(first, 0, {{Nd, FunctionLedMask}, {Nd, FunctionRevLights}, {0, 22}});
        first.functionCount = 3;
        SetRightSlot(record, {4, 10});
    } else if (IsOneOf(product, {SrwS1ProductId, TmPcRacerProductId, TmPcRacerAdvancedProductId, G29ProductId,
                                 G923PlayStationProductId, G923XboxProductId, G27ProductId})) {  // wheels with rev LEDs
        SetFunctions(first, 0, {{Nd, FunctionLedMask}, {Nd, FunctionRevLights}});
        first.functionCount = 2;
    } else if (product == MomoProductId) {
        SetLedMasks(record, {{0, DashUpshift | DashSignalLeft}, {1, DashUpshift | DashSignalRight}});
        SetFunctions(first, 0, {{Nd, FunctionLedMask}});
        first.functionCount = 1;
    } else if (product == ProShiftProductId) {
        SetLedMasks(record, {{0, DashUpshift}, {1, DashUpshift}});
    } else if (product == FanatecPedalsProductId) {
        SetFunctions(first, 0, {{Nd, FunctionPedalRumble}});
        first.functionCount = 1;
    } else if (product == FanatecPedals2ProductId) {
        SetFunctions(first, 0, {{Nd, FunctionPedalRumble}, {Nd, 85}});
        first.functionCount = 2;
    } else if (product == FormulaRimProductId || product == FormulaRim2ProductId) {
        SetFunctions(first, 0, {{0, 63}, {Nd, FunctionLedMask}, {Nd, FunctionRevLights}});
        first.functionCount = 3;
    } else if (product == SteeringWheelDisplayProductId || product == SteeringWheelDisplay2ProductId) {
        SetWheelDisplayLeds(record);
        // Function 10 is left as it was.
        SetFunctions(first, 3, {{1, 18}, {2, 10}, {3, 47}, {4, 49}, {5, 82}, {6, 12}, {1, 32}});
        SetFunctions(first, 11, {{2, 83}, {3, 84}, {4, 33}});
        first.functionCount = 14;
    } else if (product == WheelDisplayProductId) {  // the SimPrecision Wheel Display
        SetWheelDisplayLeds(record);
        for (uint32_t s = 0; s < 3; ++s) {
            ControlMapping& page = record.slots[GroupSwitchLeft][s];
            for (uint32_t n = 0; n < DisplayDigitCount; ++n)
                SetFunctions(page, 3 + n, {{n + 1, WheelDisplayPageFunctions[n]}});
            SetFunctions(page, 3 + DisplayDigitCount,
                         {{s, 94}, {0, 32}, {1, 83}, {2, 84}, {0, 33}, {1, 59}, {2, 58}, {3, 60}});
            page.functionCount = 55;
        }
        record.slotCount[GroupSwitchLeft] = 3;
    }
}

bool IsHidWheelWithOldOrder(uint32_t productId) {
    return productId == G27ProductId || productId == G29ProductId || productId == SrwS1ProductId;
}

}  // namespace

bool IsFanatecWheelProduct(uint32_t productId) {
    return IsOneOf(productId, {FanatecCswV2ProductId, FanatecCswV2NumberedProductId, FanatecDd1ProductId,
                               FanatecDd2ProductId, FanatecCswProductId, FanatecCslEliteProductId,
                               FanatecCslElitePs4ProductId, FanatecOtherWheelRegistersAs});
}

std::array<StepControlRef, StepControlCount> StepControls(DeviceSettings& record) {
    return {{{record.swlb_joy, &record.swlb_index},
             {record.swln_joy, &record.swln_index},
             {record.swrb_joy, &record.swrb_index},
             {record.swrn_joy, &record.swrn_index},
             {record.swlcb_joy, &record.swlcb_index},
             {record.swlcn_joy, &record.swlcn_index}}};
}

bool AppendFunction(ControlMapping& slot, uint32_t index, uint32_t type) {
    if (slot.functionCount >= FunctionsPerSlot) return false;
    slot.functions[slot.functionCount] = {index, type};
    ++slot.functionCount;
    return true;
}

bool SlotHasFunction(const ControlMapping& slot, uint32_t type) {
    uint32_t count = std::min<uint32_t>(slot.functionCount, FunctionsPerSlot);
    for (uint32_t f = 0; f < count; ++f) {
        if (slot.functions[f].type == type) return true;
    }
    return false;
}

void SetDeviceDefaults(DeviceSettings& record) {
    SetCommonDefaults(record);
    SetProductDefaults(record);
}

void AddMandatoryFunctions(DeviceSettings& record) {
    if (record.productId != SliProProductId && record.productId != SimDashProductId) return;
    for (uint32_t group : {GroupSwitchLeft, GroupPeekLeft}) {
        uint32_t used = std::min<uint32_t>(record.slotCount[group], SlotsPerGroup);
        for (uint32_t s = 0; s < used; ++s)
            AppendWhenMissing(record.slots[group][s], {FunctionGear, FunctionLedMask, FunctionRevLights});
    }
}

DeviceSettings* AddDeviceFromConfig(uint32_t productId, const char* serial) {
    const uint32_t index = DeviceCount;
    if (index >= static_cast<uint32_t>(MaxDevices)) {
        LogLine(0, "HARDWARE: No room for another device (serial %s)", serial ? serial : "");
        return nullptr;
    }
    DeviceSettings* record = new (std::nothrow) DeviceSettings();
    if (!record) {
        LogCritical("CRITICAL: Out of memory for the settings of a device");
        return nullptr;
    }
    ForEachLeftSlot(*record, [](ControlMapping& slot) {
        SetBaseFunctions(slot);
        slot.functionCount = 3;
    });

    if (ReadDeviceConfig(*record, serial ? serial : "")) {
        LogLine(3, "Found device match in config from serial: %s", serial ? serial : "");
        if (IsHidWheelWithOldOrder(productId) && record->slots[GroupSwitchLeft][0].functions[0].type == FunctionRevLights) {
            LogLine(3, "Detected wrong order in config for device, silent reset to defaults.");
            SetDeviceDefaults(*record);
        }
    } else {
        record->productId = productId;
        CopyText(record->serial, serial);
        LogLine(0, "Didn't find device match in config for serial: %s", record->serial);
        SetDeviceDefaults(*record);
    }
    record->deviceIndex = index;

    if (IsFanatecWheelProduct(record->productId)) {
        ForEachLeftSlot(*record, [](ControlMapping& slot) {
            AppendWhenMissing(slot, {FunctionWheelRumble, FunctionPedalRumble, FunctionSteeringRange});
        });
    } else if (record->productId == FormulaRimProductId || record->productId == FormulaRim2ProductId) {
        ForEachLeftSlot(*record, [](ControlMapping& slot) { AppendWhenMissing(slot, {FunctionWheelRumble}); });
    }

    DeviceSettingsList.push_back(record);
    DeviceSettingsTable[index] = record;
    return record;
}

void FreeDeviceSettings() {
    for (DeviceSettings* record : DeviceSettingsList) delete record;
    DeviceSettingsList.clear();
    std::fill(std::begin(DeviceSettingsTable), std::end(DeviceSettingsTable), nullptr);
}
