// The notification-area icon: added once at start-up and removed by the exit path; a left
// click shows the main window, a right click opens the menu of Show, Autoupdate, Start
// minimized and Exit.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

extern NOTIFYICONDATAA TrayIconData;
// The check mark of "Autoupdate"; off at every start, whatever the registry holds.
extern uint8_t TrayAutoupdateMark;

// Fills TrayIconData for MainWindow and adds the icon. Where there is no notification area
// the icon is simply missing.
void AddTrayIcon();
void RemoveTrayIcon();

// The callback message's mouse message.
void HandleTrayIconMessage(UINT mouseMessage);
// A new pop-up menu with the current check marks; the caller destroys it.
HMENU BuildTrayMenu();
// A pick in the pop-up menu. False for an id that is not one of its commands.
bool HandleTrayCommand(uint32_t commandId);

// Shows the main window in its normal size, in front.
void ShowMainWindowInFront();
