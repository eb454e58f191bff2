// The main window's side of the UI-command bridge.
#include <windows.h>

#include "app/main_window_win.h"
#include "hardware/ui_command.h"

void InsertHardwareMenuEntry(uint32_t position, const char* label) {
    HMENU menu = HardwareMenu();
    if (!menu) return;
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    item.fType = MFT_STRING;
    item.wID = CmdDeviceEntry;
    item.dwTypeData = const_cast<char*>(label);
    InsertMenuItemA(menu, position, TRUE, &item);
}

void EmptyHardwareMenu() {
    constexpr int MenuEntriesRemoved = 100;
    HMENU menu = HardwareMenu();
    if (!menu) return;
    for (int k = 0; k < MenuEntriesRemoved; ++k) DeleteMenu(menu, 0, MF_BYPOSITION);
}

intptr_t SendMainWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return MainWindow ? SendMessageA(MainWindow, message, wParam, lParam) : 0;
}

void SetMainWindowCheck(uint32_t controlId, int32_t state) {
    if (MainWindow) SendDlgItemMessageA(MainWindow, static_cast<int>(controlId), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void ShowMainWindowControl(uint32_t controlId, int32_t command) {
    HWND control = MainWindow ? GetDlgItem(MainWindow, static_cast<int>(controlId)) : nullptr;
    if (control) ShowWindow(control, command);
}

void CloseDeviceDialogIfVisible() {
    if (DeviceDialogWindow && IsWindowVisible(DeviceDialogWindow)) SendMessageA(DeviceDialogWindow, WM_CLOSE, 0, 0);
}

void PostDeviceDialogClose() {
    if (DeviceDialogWindow && IsWindowVisible(DeviceDialogWindow)) PostMessageA(DeviceDialogWindow, WM_CLOSE, 0, 0);
}
