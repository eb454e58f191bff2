// The tests' main window under Wine: a real hidden window with the main window's menu bar and
// controls, whose procedure records what the hardware code sends it.
#include <windows.h>

#include "app/main_window_win.h"
#include "settings/device_settings.h"
#include "tests/support/test_main_window.h"

namespace {

std::vector<ReceivedMessage> messages;
bool dialogClosed = false;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_USER) return DefWindowProcA(window, message, wParam, lParam);
    ReceivedMessage received{message, wParam, "", {}, DeviceCount};
    if (message == MsgButtonEvent || message == MsgValueEvent) {
        received.command = *reinterpret_cast<const UiCommand*>(lParam);
        received.text = received.command.text;
    } else if (lParam) {
        received.text = reinterpret_cast<const char*>(lParam);
    }
    messages.push_back(received);
    if (message == MsgSetItemText) return SetDlgItemTextA(window, static_cast<int>(wParam), received.text.c_str());
    return TRUE;
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        dialogClosed = true;
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY && window == DeviceDialogWindow) DeviceDialogWindow = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClassOnce(const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &windowClass)) return;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

HMENU MenuBar() {
    HMENU bar = CreateMenu();
    for (const char* title : {"&File", "&Options", "&Hardware"}) {
        HMENU popup = CreatePopupMenu();
        AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), title);
    }
    return bar;
}

void AddControl(const char* windowClass, DWORD style, uint32_t id) {
    CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 20, MainWindow,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

void OpenTestMainWindow() {
    RegisterClassOnce("VorneluxTestMain", MainWindowProc);
    messages.clear();
    MainWindow = CreateWindowExA(0, "VorneluxTestMain", "Vornelux test window", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 MenuBar(), GetModuleHandleA(nullptr), nullptr);
    for (uint32_t id : {IdcWheel, IdcPedals, IdcDisplay}) AddControl("STATIC", 0, id);
    AddControl("BUTTON", BS_AUTOCHECKBOX, TestCheckBoxId);
}

void CloseTestMainWindow() {
    if (DeviceDialogWindow) DestroyWindow(DeviceDialogWindow);
    if (MainWindow) DestroyWindow(MainWindow);
    MainWindow = nullptr;
    DeviceDialogWindow = nullptr;
    messages.clear();
}

std::vector<std::string> HardwareMenuLabels() {
    std::vector<std::string> labels;
    HMENU menu = HardwareMenu();
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char label[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
        labels.push_back(label);
    }
    return labels;
}

std::vector<uint32_t> HardwareMenuIds() {
    std::vector<uint32_t> ids;
    HMENU menu = HardwareMenu();
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    return ids;
}

std::vector<ReceivedMessage> ReceivedMessages() { return messages; }
void ClearReceivedMessages() { messages.clear(); }

std::string MainWindowControlText(uint32_t controlId) {
    char text[256] = "";
    GetDlgItemTextA(MainWindow, static_cast<int>(controlId), text, sizeof text);
    return text;
}

int MainWindowCheckState(uint32_t controlId) {
    return static_cast<int>(SendDlgItemMessageA(MainWindow, static_cast<int>(controlId), BM_GETCHECK, 0, 0));
}

bool MainWindowControlShown(uint32_t controlId) {
    HWND control = GetDlgItem(MainWindow, static_cast<int>(controlId));
    return control && (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE);
}

void OpenTestDeviceDialog() {
    RegisterClassOnce("VorneluxTestDeviceDialog", DialogProc);
    dialogClosed = false;
    DeviceDialogWindow = CreateWindowExA(0, "VorneluxTestDeviceDialog", "Device settings", WS_OVERLAPPEDWINDOW, 0, 0,
                                         200, 100, MainWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(DeviceDialogWindow, SW_SHOWNA);
}

bool TestDeviceDialogClosed() { return dialogClosed; }

void DeliverPostedMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}
