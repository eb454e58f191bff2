// The main window's controls: what the initialisation sets up on them, and the handlers of
// their messages and of the menu bar's commands beyond Exit and start with Windows.
#pragma once

#include <windows.h>

// The window icon, the units, temperature and pressure lists, the profile list (one row per
// game, row 0 selected, ActiveGame its record), the tooltips and the hyperlink.
void SetUpMainWindowControls();
// After the tray icon: the brake-threshold tooltip, the settings shown, the car list disabled
// and emptied, and the window fitted to the default profile.
void FinishMainWindowControls();

// A message of the main dialog that the shell leaves to the controls (among them the menu
// bar's picks other than Exit and start with Windows); FALSE when none of them handles it.
INT_PTR HandleMainWindowControls(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
