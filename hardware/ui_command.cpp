#include "hardware/ui_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/log.h"
#include "hardware/device_discovery.h"
#include "hardware/learned_controls.h"
#include "settings/device_settings.h"

namespace {

constexpr int LabelLength = 256;

struct DeviceLabel {
    uint32_t productId;
    const char* format;  // %i the device index, %s the registration text
    bool menuEntry;
};

constexpr DeviceLabel DeviceLabels[] = {
    {0x0001, "%i | Fanatec CSW v2 (%s)", true},
    {0x0004, "%i | Fanatec CSW v2 (%s)", true},
    {0x0006, "%i | Fanatec DD1 (%s)", true},
    {0x0007, "%i | Fanatec DD2 (%s)", true},
    {0x0102, "%i | SLI-M (%s)", true},
    {0x0103, "%i | SLI-PRO (%s)", true},
    {0x0202, "%i | SimPrecision Formula Rim (%s)", true},
    {0x2011, "%i | SimPrecision Formula Rim (%s)", true},
    {0x038E, "%i | Fanatec CSW (%s)", true},
    {0x06C4, "%i | SimDash (%s)", true},
    {0x0C17, "%i | SimPrecision Wheel Display (%s)", true},
    {0x0E03, "%i | Fanatec CSL E WB (%s)", true},
    {0x0E04, "%i | Fanatec CSL Elite PS4 (%s)", true},
    {0x1110, "%i | SLI-F1 (%s)", true},
    {0x1410, "%i | Steelseries SRW-S1 (%s)", true},
    {0x1839, "%i | Fanatec Pedals (%s)", false},
    {0x183B, "%i | Fanatec Pedals (%s)", false},
    {0x2010, "%i | Steering Wheel Display (%s)", true},
    {0x2012, "%i | Steering Wheel Display (%s)", true},
    {0x6909, "%i | Hardcore Simracing 8 Segment (%s)", true},
    {0x8AB1, "%i | SymProjects PROSHIFT (%s)", true},
    {0x9999, "%i | Fanatec Wheel (%s)", true},
    {0xB689, "%i | Thrustmaster PC-Racer (%s)", true},
    {0xB696, "%i | Thrustmaster PC-Racer Advanced (%s)", true},
    {0xC24F, "%i | Logitech G29 (%s)", true},
    {0xC266, "%i | Logitech G923 Playstaion (%s)", false},
    {0xC26E, "%i | Logitech G923 Xbox (%s)", false},
    {0xC29B, "%i | Logitech G27 (%s)", true},
};

// The Fanatec wheel bases, whose registration carries the rim id.
constexpr uint32_t WheelBaseProductIds[] = {0x0001, 0x0004, 0x0006, 0x0007, 0x038E, 0x0E03, 0x0E04};

const DeviceLabel* FindLabel(uint32_t productId) {
    for (const DeviceLabel& label : DeviceLabels)
        if (label.productId == productId) return &label;
    return nullptr;
}

bool IsWheelBase(uint32_t productId) {
    for (uint32_t id : WheelBaseProductIds)
        if (id == productId) return true;
    return false;
}

// The text of codes 241 and 1030 as a number; 0 when it holds none.
int32_t TextNumber(const char* text) {
    int number = 0;
    return std::sscanf(text, "%i", &number) == 1 ? number : 0;
}

void RegisterDevice(const UiCommand& command) {
    if (command.parameter == EnumerationEndMarker) {
        DevicesReady = 1;
        SendDeviceSettingsToAll();
        return;
    }
    if (DeviceCount >= static_cast<uint32_t>(MaxDevices)) {
        LogLine(0, "Maximum number of supported devices exceeded (10)");
        return;
    }
    if (const DeviceLabel* label = FindLabel(command.parameter); label && label->menuEntry) {
        char text[LabelLength];
        std::snprintf(text, sizeof text, label->format, static_cast<int>(DeviceCount), command.text);
        InsertHardwareMenuEntry(DeviceCount, text);
    }
    DeviceSettings* settings = AddDeviceFromConfig(command.parameter, command.text);
    if (!settings) return;
    if (IsWheelBase(command.parameter)) settings->rimId = command.value;
    ++DeviceCount;
}

void ChangeRim(const UiCommand& command) {
    PostDeviceDialogClose();
    if (command.parameter < static_cast<uint32_t>(MaxDevices) && DeviceSettingsTable[command.parameter])
        DeviceSettingsTable[command.parameter]->rimId = command.value;
}

}  // namespace

void HandleUiCommand(UiCommand& command) {
    command.text[UiCommandTextLength - 1] = 0;  // every text read below ends inside the record
    auto text = reinterpret_cast<intptr_t>(command.text);
    switch (command.code) {
        case UiCmdRegisterDevice:
            RegisterDevice(command);
            break;
        case UiCmdRimChanged:
            ChangeRim(command);
            break;
        case UiCmdSetCheck:
            SetMainWindowCheck(command.parameter, TextNumber(command.text));
            break;
        case UiCmdShowControl:
            ShowMainWindowControl(command.parameter, TextNumber(command.text));
            break;
        case UiCmdButtonEvent:
        case UiCmdValueEvent:
            SendMainWindowMessage(command.code, 0, reinterpret_cast<intptr_t>(&command));
            break;
        default:
            SendMainWindowMessage(command.code, command.parameter, text);
            break;
    }
}

void PostUiText(uint32_t code, uint32_t parameter, const char* text) {
    UiCommand command{};
    command.code = code;
    command.parameter = parameter;
    if (text) std::snprintf(command.text, sizeof command.text, "%s", text);
    HandleUiCommand(command);
}
