// The main dialog's procedure: its initialisation, the timers and device notices of the main
// loop, the notification-area icon and hiding, the exit path, and the status texts that the
// other subsystems send. Every other message goes to the main window's controls
// (main_window_controls_win.h).
#pragma once

#include <windows.h>

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The main window's set-up, once, from the dialog's initialisation: the game table, the
// default profile, the controls, the tray icon, the timers of the main loop and the all-off
// command.
void InitMainWindow();
