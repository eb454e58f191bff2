// The main window's handles, for the Win32 edges that work on the window directly. The
// application shell creates the windows and sets the handles; main_window_win.cpp holds them.
#pragma once

#include <windows.h>

#include "app/main_window.h"

extern HWND MainWindow;
extern HWND DeviceDialogWindow;  // the device settings dialog while it exists

// The Hardware menu of MainWindow's menu bar; null without window or menu.
HMENU HardwareMenu();
