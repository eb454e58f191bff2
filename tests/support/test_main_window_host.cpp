// The host build's main window: a recorder of the bridge's window calls (the Windows build
// uses real windows, test_main_window_win.cpp).
#ifndef _WIN32
#include <algorithm>
#include <map>
#include <utility>

#include "settings/device_settings.h"
#include "tests/support/test_main_window.h"

namespace {

struct RecordedWindow {
    bool open = false;
    std::vector<std::pair<uint32_t, std::string>> hardwareMenu;
    std::vector<ReceivedMessage> messages;
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, int> checks;
    std::map<uint32_t, bool> shown;
    bool dialogOpen = false;
    bool dialogClosed = false;
    bool closePosted = false;
};

RecordedWindow window;

}  // namespace

void InsertHardwareMenuEntry(uint32_t position, const char* label) {
    if (!window.open) return;
    auto& menu = window.hardwareMenu;
    size_t at = std::min<size_t>(position, menu.size());  // past the end appends, as Windows does
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(at), {CmdDeviceEntry, label});
}

void EmptyHardwareMenu() {
    if (window.open) window.hardwareMenu.clear();
}

intptr_t SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!window.open) return 0;
    ReceivedMessage received{message, wParam, "", {}, DeviceCount};
    if (message == MsgButtonEvent || message == MsgValueEvent) {
        received.command = *reinterpret_cast<const UiCommand*>(lParam);
        received.text = received.command.text;
    } else if (lParam) {
        received.text = reinterpret_cast<const char*>(lParam);
    }
    if (message == MsgSetItemText) window.texts[static_cast<uint32_t>(wParam)] = received.text;
    window.messages.push_back(received);
    return 1;
}

void SetMainWindowCheck(uint32_t controlId, int32_t state) {
    if (window.open) window.checks[controlId] = state;
}

void ShowMainWindowControl(uint32_t controlId, int32_t command) {
    if (window.open) window.shown[controlId] = command != 0;
}

void CloseDeviceDialogIfVisible() {
    if (!window.dialogOpen) return;
    window.dialogOpen = false;
    window.dialogClosed = true;
}

void PostDeviceDialogClose() {
    if (window.dialogOpen) window.closePosted = true;
}

void DeliverPostedMessages() {
    if (!window.closePosted) return;
    window.closePosted = false;
    CloseDeviceDialogIfVisible();
}

void OpenTestMainWindow() {
    window = RecordedWindow{};
    window.open = true;
    for (uint32_t id : {IdcWheel, IdcPedals, IdcDisplay, TestCheckBoxId}) window.shown[id] = true;
}

void CloseTestMainWindow() { window = RecordedWindow{}; }

std::vector<std::string> HardwareMenuLabels() {
    std::vector<std::string> labels;
    for (const auto& entry : window.hardwareMenu) labels.push_back(entry.second);
    return labels;
}

std::vector<uint32_t> HardwareMenuIds() {
    std::vector<uint32_t> ids;
    for (const auto& entry : window.hardwareMenu) ids.push_back(entry.first);
    return ids;
}

std::vector<ReceivedMessage> ReceivedMessages() { return window.messages; }
void ClearReceivedMessages() { window.messages.clear(); }
std::string MainWindowControlText(uint32_t controlId) { return window.texts[controlId]; }
int MainWindowCheckState(uint32_t controlId) { return window.checks[controlId]; }
bool MainWindowControlShown(uint32_t controlId) { return window.shown[controlId]; }

void OpenTestDeviceDialog() {
    window.dialogOpen = true;
    window.dialogClosed = false;
}

bool TestDeviceDialogClosed() { return window.dialogClosed; }
#endif
