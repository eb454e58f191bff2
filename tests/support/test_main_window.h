// The main window of the tests, behind the UI-command bridge: on Windows a real hidden window
// with a menu bar of three menus (the third is the Hardware menu), the status controls 1017 to
// 1019 and a check box, recording every message the hardware code sends it; in the host build
// a recorder that stands behind the bridge's window calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/ui_command.h"

constexpr uint32_t TestCheckBoxId = 1007;

struct ReceivedMessage {
    uint32_t message;
    uintptr_t wParam;
    std::string text;    // the text at lParam; for control events the device text
    UiCommand command;   // for control events, a copy of the command
    uint32_t devicesRegistered;  // DeviceCount when it arrived
};

void OpenTestMainWindow();
void CloseTestMainWindow();
std::vector<std::string> HardwareMenuLabels();
std::vector<uint32_t> HardwareMenuIds();
std::vector<ReceivedMessage> ReceivedMessages();
void ClearReceivedMessages();
std::string MainWindowControlText(uint32_t controlId);  // as MsgSetItemText left it
int MainWindowCheckState(uint32_t controlId);
bool MainWindowControlShown(uint32_t controlId);
// A visible device settings dialog; closed (and gone) once it got WM_CLOSE.
void OpenTestDeviceDialog();
bool TestDeviceDialogClosed();
// Handles what was posted to the test's windows so far (a posted WM_CLOSE among it).
void DeliverPostedMessages();

// Opens the window for one test and closes it again.
struct ScopedTestMainWindow {
    ScopedTestMainWindow() { OpenTestMainWindow(); }
    ~ScopedTestMainWindow() { CloseTestMainWindow(); }
    ScopedTestMainWindow(const ScopedTestMainWindow&) = delete;
    ScopedTestMainWindow& operator=(const ScopedTestMainWindow&) = delete;
};
