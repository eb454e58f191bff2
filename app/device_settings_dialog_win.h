// The device settings dialog (resource 131): one modeless dialog owned by the main window for
// every device kind, shaped at start by the device's layout in the kind table. Its controls
// change the edited DeviceSettings record at once (device_settings_dialog.h) and preview the
// choices on the device; Close saves global.xml. The LED and digit buttons over the device
// picture are device_functions_win.cpp's. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hardware/device_layouts.h"
#include "settings/device_settings.h"

// The Hardware menu's device entry: the device to edit, the dialog made hidden and owned by the
// main window, kept in DeviceDialogWindow, shown, and the main window disabled until it closes.
// Nothing happens when no device has that index.
void OpenDeviceSettingsDialog(uint32_t deviceIndex);

INT_PTR CALLBACK DeviceSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the dialog: destroyed, the main window back in front, the preview on the device ended.
void CloseDeviceSettings(HWND dialog);
// The three page-count edits and the six page lists from the record; list 1119 selects its first
// page. Also after the control-learning dialog stored controls.
void FillProfileCombos(HWND dialog);

// The layout steps of the per-kind layout.
void FitDialogToSegmentColumn(HWND dialog);
void FitDialogToRightColumn(HWND dialog);
void HideSegmentControls(HWND dialog);
void UseSingleProfileLayout(HWND dialog);

// ---- the LED and digit buttons (device_functions_win.cpp)

// The edited device's layout and its picture with the rim it has now; the full dialog without
// a device.
struct DialogDevice {
    DeviceSettings* record;
    const DeviceLayout* layout;
    PictureLayout picture;
};
DialogDevice CurrentDialogDevice();

void CreateDigitButtons(HWND dialog);
void CreateLedButtons(HWND dialog);
// Every digit button's image: on the selected group's display or not, free or taken.
void UpdateDigitMarkers(HWND dialog);
void UpdateLedButtonImages(HWND dialog, uint32_t selectedLed);
// The click on digit button 5000 + d: the segment functions that fit from there, and when the
// digit is free, the digit selected with the function that starts there.
void ShowDigitFunctions(HWND dialog, uint32_t buttonId);
// A click on LED button 6000 + i: that LED selected and its functions shown.
void SelectLed(HWND dialog, uint32_t led);

// The dialog's messages that belong to the buttons, the function lists, the colour, the
// brightness and the preview; false when the message is none of those.
bool HandleDeviceFunctionCommand(HWND dialog, uint32_t controlId, uint32_t notification);
void HandleBrightnessScroll(HWND dialog, HWND trackbar);
void HandleDevicePreviewTimer();

// A new brightness of at most 255 that differs from the record's: stored, shown on the trackbar
// of ActiveDialog when it has one, and sent to the device. Also the main window's brightness axis.
void SetDeviceBrightness(DeviceSettings& record, uint32_t brightness);
