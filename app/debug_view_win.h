// The debug view's dialog: fourteen value statics that the telemetry engine fills while the
// view is visible (debug_view.h). Closing it destroys it for the rest of the run.
#pragma once

#include <windows.h>

INT_PTR CALLBACK DebugViewDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the view owned by `owner` (which may be null) and shows it.
void CreateDebugView(HWND owner);
