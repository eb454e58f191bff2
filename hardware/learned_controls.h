// What sits between the user interface and the output side: learned controls that switch or
// peek at a display page, the broadcast of every device's brightness and LCD colour, and the
// digit positions a slot's functions take up, for the device settings dialog. UI thread only;
// no wConfMutex is taken.
#pragma once

#include <cstdint>

#include "settings/device_settings.h"

constexpr uint32_t ControlKindAxis = 0;
constexpr uint32_t ControlKindButton = 1;
constexpr uint32_t BrightnessFunction = 0;
constexpr uint32_t LcdColourFunction = 81;

// A wheel button (kind 1, value above 0 pressed, 0 released) or an axis (kind 0 with its
// value) of the controller named by `deviceText`. Every mapping slot of every device learned
// for that control is applied, in device, group and slot order: the device is blanked (the
// next update fills the newly shown slot), then a switch group shows the slot on its output,
// and a peek group shows it while the button is held and restores all three outputs on the
// release. An axis selects the slot of the output's switch group, also in a peek group.
void ApplyControlEvent(const char* deviceText, uint32_t controlIndex, uint32_t kind, uint32_t value);

// Sends every registered device its brightness and LCD colour (an apply and a send command).
void SendDeviceSettingsToAll();

// Sets digitUsed of `settings` for slots[group][slot]: 1 where no new function may start.
// Every display position is taken but those the group's output offers, and within those the
// positions behind each function's first one. A group or slot outside the record changes
// nothing.
void MarkUsedDisplayDigits(DeviceSettings& settings, uint32_t group, uint32_t slot);
