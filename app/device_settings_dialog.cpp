#include "app/device_settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hardware/command_trace.h"
#include "hardware/learned_controls.h"
#include "hardware/output_functions.h"

uint32_t ConfiguredDeviceIndex = 0;
uint32_t SelectedGroup = 0;
uint32_t SelectedPage = 0;
uint32_t SelectedLed = 0;
uint32_t SelectedDigit = 0;
uint8_t LedPreviewBlink = 0;

namespace {

constexpr const char* GroupNames[MappingGroupCount] = {"Left switch",  "Left peek",  "Right peek",
                                                       "Right switch", "LCD switch", "LCD peek"};

float Inverted(uint32_t component) { return static_cast<float>(255 - static_cast<int64_t>(component)); }

// The switch `off` of the record follows its check box.
void SetSwitch(DeviceSettings& record, uint8_t& off, bool ticked) {
    if (!ticked) SendDeviceCodeCommand(record, DevCmdDeviceOff);
    off = ticked ? 0 : 1;
}

}  // namespace

DeviceSettings* ConfiguredDevice() {
    return ConfiguredDeviceIndex < static_cast<uint32_t>(MaxDevices) ? DeviceSettingsTable[ConfiguredDeviceIndex]
                                                                     : nullptr;
}

void SendDeviceCodeCommand(const DeviceSettings& record, uint32_t code) {
    SendTracedCommand(MakeDeviceCommand(code, record.deviceIndex));
}

void SendDeviceElements(const DeviceSettings& record, std::span<const OutputElement> elements) {
    DeviceCommand command = MakeDeviceCommand(DevCmdApplyElements, record.deviceIndex);
    const size_t count = std::min<size_t>(elements.size(), MaxOutputElements);
    for (size_t i = 0; i < count; ++i) command.elements[i] = elements[i];
    command.elementCount = static_cast<uint32_t>(count);
    SendTracedCommand(command);
    command.code = DevCmdSend;
    SendTracedCommand(command);
}

OutputElement LcdColourElement(const DeviceSettings& record, uint32_t argument) {
    OutputElement colour{};
    colour.functionCode = OutFnLcdColour;
    colour.argument = argument;
    colour.value = Inverted(record.lcdR);
    colour.extra1 = Inverted(record.lcdG);
    colour.extra2 = Inverted(record.lcdB);
    return colour;
}

uint32_t PageCountFromText(const char* text) {
    const long long number = text ? std::strtoll(text, nullptr, 10) : 0;
    if (number < MinPageCount) return MinPageCount;
    if (number > MaxPageCount) return MaxPageCount;
    return static_cast<uint32_t>(number);
}

void SetPageCount(DeviceSettings& record, uint32_t group, const char* text) {
    if (group < MappingGroupCount) record.slotCount[group] = PageCountFromText(text);
}

uint32_t PageOfItem(const char* itemText) {
    int number = 0;
    if (!itemText || std::sscanf(itemText, "Profile %d", &number) != 1) return 0;
    return number >= 1 && number <= static_cast<int>(SlotsPerGroup) ? static_cast<uint32_t>(number - 1) : 0;
}

void SelectPage(DeviceSettings& record, uint32_t group, uint32_t page) {
    if (group >= MappingGroupCount) return;
    SelectedGroup = group;
    SelectedPage = page < SlotsPerGroup ? page : 0;
    const OutputSide side = group <= GroupPeekLeft ? OutputLeft : group <= GroupSwitchRight ? OutputRight : OutputLcd;
    record.shownGroup[side] = group;
    record.shownSlot[side] = SelectedPage;
}

std::string SelectedPageText(uint32_t group, uint32_t page) {
    char text[64];
    std::snprintf(text, sizeof text, "%s - Profile %02i", group < MappingGroupCount ? GroupNames[group] : "",
                  static_cast<int>(page + 1));
    return text;
}

std::string LearnedControlText(const ControlMapping& slot) {
    if (slot.joy[0] == '\0') return "none";
    char text[DeviceTextLength + 64];
    if (slot.type == 0)
        std::snprintf(text, sizeof text, "A-%i v %i - %.*s", static_cast<int>(slot.index), static_cast<int>(slot.value),
                      DeviceTextLength - 1, slot.joyname);
    else
        std::snprintf(text, sizeof text, "B-%i - %.*s", static_cast<int>(slot.index), DeviceTextLength - 1,
                      slot.joyname);
    return text;
}

void SetOutputSwitch(DeviceSettings& record, bool ticked) { SetSwitch(record, record.outputOff, ticked); }

void SetClockSwitch(DeviceSettings& record, bool ticked) { SetSwitch(record, record.clockOff, ticked); }

bool SetRevLightStyle(DeviceSettings& record, int64_t selection) {
    if (selection < 0 || selection >= RevLightStyleCount) return false;
    record.revledtype = static_cast<uint32_t>(selection);
    SendDeviceCodeCommand(record, DevCmdBlankDevice);
    return true;
}

void RestoreAllDefaults(DeviceSettings& record) {
    SetDeviceDefaults(record);
    SendDeviceCodeCommand(record, DevCmdBlankDevice);
    ForgetBrightnessControl(record);
    SendDeviceSettingsToAll();
}

void ClearLearnedPageControls(DeviceSettings& record) {
    for (const StepControlRef& step : StepControls(record)) {
        step.joy[0] = '\0';
        *step.index = 0;
    }
    for (uint32_t g = 0; g < MappingGroupCount; ++g) {
        const uint32_t used = std::min<uint32_t>(record.slotCount[g], SlotsPerGroup);
        for (uint32_t s = 0; s < used; ++s) {
            ControlMapping& slot = record.slots[g][s];
            slot.joy[0] = '\0';
            slot.joyname[0] = '\0';
            slot.type = 0;
            slot.index = 0;
            slot.value = 0;
        }
    }
}

void ForgetBrightnessControl(DeviceSettings& record) {
    record.br_joy[0] = '\0';
    record.br_axel = 0;
    record.br_max = 0;
}

void SendClosingPreview(const DeviceSettings& record) {
    OutputElement elements[2] = {};
    elements[0].functionCode = OutFnLedMask;
    elements[1] = LcdColourElement(record, 0);
    SendDeviceElements(record, elements);
}
