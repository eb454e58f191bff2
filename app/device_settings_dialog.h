// The device settings dialog apart from its window (device_settings_dialog_win.cpp): its state
// and what its controls do to the edited device's DeviceSettings record and to the device. The
// telemetry engine reads the same record on its own thread without a lock; each change writes
// single fields and keeps every count and index within the record. UI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "hardware/device_command.h"
#include "settings/device_settings.h"

// The device being edited (0 to 9); the opener sets it before the dialog is created.
extern uint32_t ConfiguredDeviceIndex;
// The mapping group (0 to 5) of the page list last clicked, and the page (slot) chosen in it.
extern uint32_t SelectedGroup;
extern uint32_t SelectedPage;
// The LED button and the digit button last clicked.
extern uint32_t SelectedLed;
extern uint32_t SelectedDigit;
// The phase of the selected LED's blinking on the device.
extern uint8_t LedPreviewBlink;

constexpr uint32_t MinPageCount = 1;
constexpr uint32_t MaxPageCount = 20;
constexpr uint32_t RevLightStyleCount = 8;
constexpr uint32_t DefaultBrightness = 150;

// DeviceSettingsTable at ConfiguredDeviceIndex; null when no device has that index.
DeviceSettings* ConfiguredDevice();

// A command of this dialog (device off, blank) for the record's device, by the calling rule:
// HardwareMutex for up to 5000 ms, the output pass only while DevicesReady is set.
void SendDeviceCodeCommand(const DeviceSettings& record, uint32_t code);
// An apply command with the elements, then the send command.
void SendDeviceElements(const DeviceSettings& record, std::span<const OutputElement> elements);
// The LCD colour as the devices take it (inverted), with that argument (0 to show, 1 to preview).
OutputElement LcdColourElement(const DeviceSettings& record, uint32_t argument);

// "Set": the edit's text as a decimal number (none: 0), limited to 1 to 20.
uint32_t PageCountFromText(const char* text);
// Stores it as the slot count of the group (0, 3 or 4). Slots beyond keep their content.
void SetPageCount(DeviceSettings& record, uint32_t group, const char* text);

// The page that a list's selected item names ("Profile 01" is page 0). The lists sort their
// items, so from "Profile 100" on an item's place is not its page. No item (no selection) is
// page 0, and no page lies beyond the group's slots.
uint32_t PageOfItem(const char* itemText);
// A page chosen in the list of `group`: the selected group and page, and the record's output of
// that group's display shows that page.
void SelectPage(DeviceSettings& record, uint32_t group, uint32_t page);
// "Left switch - Profile 01" and so on.
std::string SelectedPageText(uint32_t group, uint32_t page);
// The learned control of a slot: "none", "A-index v value - name" or "B-index - name".
std::string LearnedControlText(const ControlMapping& slot);

// The output and clock switches from their check boxes: clearing one switches the device off
// first, while the record still says on, so that it goes off once; ticking sends nothing.
void SetOutputSwitch(DeviceSettings& record, bool ticked);
void SetClockSwitch(DeviceSettings& record, bool ticked);
// The rev-light style 0 to 7 chosen in the list, then the device blanked; false for no style.
bool SetRevLightStyle(DeviceSettings& record, int64_t selection);

// "Restore all defaults": the record's product defaults, the device blanked, the brightness
// control forgotten and every device sent its brightness and colour.
void RestoreAllDefaults(DeviceSettings& record);
// "Clear switches & buttons": the six page-step controls and the learned control of every
// used slot forgotten; functions and counts stay.
void ClearLearnedPageControls(DeviceSettings& record);
// "Remove assigned control": the brightness axis forgotten.
void ForgetBrightnessControl(DeviceSettings& record);

// Closing: the LED preview dark and the colour shown again (argument 0).
void SendClosingPreview(const DeviceSettings& record);
