// The bridge from the hardware code to the user interface: device registration (Hardware-menu
// entry, DeviceSettings record, device index, end of enumeration), a changed Fanatec rim,
// status texts and control events. Runs on the UI thread; forwarded commands reach the main
// window by synchronous messages, so a sender on another thread waits for the UI thread.
#pragma once

#include <cstdint>

#include "app/main_window.h"

constexpr int UiCommandTextLength = 1024;
constexpr int UiEventTextLength = 512;  // each half of a control event's text

// Forwarded codes are the main window's message numbers.
enum UiCommandCode : uint32_t {
    UiCmdSetCheck = 241,                  // check box `parameter` := the text's number
    UiCmdStatusText = MsgSetItemText,     // 1027: control `parameter` shows the text
    UiCmdButtonEvent = MsgButtonEvent,    // 1029: button `parameter`, value 128 pressed / 0 released
    UiCmdShowControl = 1030,              // ShowWindow of control `parameter` with the text's number
    UiCmdSetToolTip = MsgSetToolTip,      // 1031
    UiCmdRegisterDevice = 1032,           // product id `parameter` (or the end marker), text the serial
    UiCmdValueEvent = MsgValueEvent,      // 1033: usage `parameter`, the new raw value
    UiCmdRimChanged = 1034,               // device index `parameter`, value the new rim id
};

// The registration that ends an enumeration: sets DevicesReady and sends every device its
// settings.
constexpr uint32_t EnumerationEndMarker = 34200;
constexpr uint32_t ButtonPressed = 128;
constexpr uint32_t ButtonReleased = 0;

struct UiCommand {
    uint32_t code;
    uint32_t parameter;                // control id, product id, device index, button or usage
    char text[UiCommandTextLength];    // control events: device text, then the product string at 512
    uint32_t value;                    // rim id, button state or usage value
};

void HandleUiCommand(UiCommand& command);
// A fresh command with that code, parameter and a bounded copy of the text, handled at once.
void PostUiText(uint32_t code, uint32_t parameter, const char* text);

// The main window's side of the bridge (Win32 in ui_command_win.cpp). Without a main window
// every call does nothing and forwarding returns 0.
void InsertHardwareMenuEntry(uint32_t position, const char* label);
// Removes the Hardware menu's entries (the first entry, 100 times), before a re-enumeration.
void EmptyHardwareMenu();
intptr_t SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
void SetMainWindowCheck(uint32_t controlId, int32_t state);
void ShowMainWindowControl(uint32_t controlId, int32_t command);
// Sends the device settings dialog WM_CLOSE when it is visible.
void CloseDeviceDialogIfVisible();
// Posts it WM_CLOSE when it is visible: the dialog closes once the UI thread's message loop gets
// to it. The rim change comes from inside the output pass, which the closing dialog's own
// commands must not enter again.
void PostDeviceDialogClose();
