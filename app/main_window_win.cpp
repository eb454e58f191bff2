#include "app/main_window_win.h"

HWND MainWindow = nullptr;
HWND DeviceDialogWindow = nullptr;

HMENU HardwareMenu() {
    HMENU bar = MainWindow ? GetMenu(MainWindow) : nullptr;
    return bar ? GetSubMenu(bar, HardwareMenuPosition) : nullptr;
}
