// The cars overview dialog (resource 129): the loaded profile's car profiles in a sortable list,
// with Save and Delete into ActiveProfile under wConfMutex (cars_overview.h). Writing the file
// is the main window's save. UI thread only.
#pragma once

#include <windows.h>

// The "Car settings" command: the dialog made, owned by the main window and shown, the main
// window disabled. Closing it calls `refillCarList` (the main window's car list; may be null)
// and enables the main window again.
void OpenCarsOverviewDialog(void (*refillCarList)());

INT_PTR CALLBACK CarsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Rebuilds the list's rows from the cars element, then sorts them by name.
void FillCarList(HWND list);
