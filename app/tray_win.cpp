#include "app/tray_win.h"

#include <cstdio>

#include "app/log.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/registry_win.h"
#include "app/resource_ids.h"
#include "app/version.h"

NOTIFYICONDATAA TrayIconData{};
uint8_t TrayAutoupdateMark = 0;

namespace {

constexpr UINT TrayIconId = 128;
static_assert(NOTIFYICONDATAA_V3_SIZE == 504, "the icon record is passed in its version-3 size");

void ShowTrayMenu() {
    HMENU menu = BuildTrayMenu();
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu(menu, TPM_CENTERALIGN, cursor.x, cursor.y, 0, MainWindow, nullptr);
    // The pick has been posted to the window by now; a new menu is built at every click.
    DestroyMenu(menu);
}

// Without the program's key nothing else happens; a value that could not be written still
// counts as toggled in the log, after its own failure line.
void ToggleAutoupdate() {
    TrayAutoupdateMark = !TrayAutoupdateMark;
    if (WriteSettingsDword("Autoupdate", TrayAutoupdateMark, "Autoupdater: Can't open reg",
                           "Autoupdater: Can't write reg") == SettingsWrite::KeyNotOpened)
        return;
    LogLine(7, "Autoupdate toggled");
}

void ToggleStartMinimized() {
    uint32_t startMinimized = IsStartMinimized() ? 0 : 1;
    if (WriteSettingsDword("Startminimized", startMinimized, "Registry: Can't open reg",
                           "Registry: Can't write reg") == SettingsWrite::KeyNotOpened)
        return;
    LogLine(7, "Startminimized toggled");
}

}  // namespace

void AddTrayIcon() {
    TrayIconData = NOTIFYICONDATAA{};
    TrayIconData.cbSize = NOTIFYICONDATAA_V3_SIZE;
    TrayIconData.hWnd = MainWindow;
    TrayIconData.uID = TrayIconId;
    TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    TrayIconData.uCallbackMessage = MsgTrayIcon;
    TrayIconData.hIcon = LoadIconA(AppInstance, MAKEINTRESOURCEA(IconProgram));
    std::snprintf(TrayIconData.szTip, sizeof TrayIconData.szTip, "Vornelux v%s", ProgramVersion);
    Shell_NotifyIconA(NIM_ADD, &TrayIconData);
}

void RemoveTrayIcon() { Shell_NotifyIconA(NIM_DELETE, &TrayIconData); }

void HandleTrayIconMessage(UINT mouseMessage) {
    if (mouseMessage == WM_LBUTTONDOWN) ShowMainWindowInFront();
    else if (mouseMessage == WM_RBUTTONDOWN) ShowTrayMenu();
}

HMENU BuildTrayMenu() {
    HMENU menu = CreatePopupMenu();
    char showText[64];
    std::snprintf(showText, sizeof showText, "Show Vornelux %s", ProgramVersion);
    AppendMenuA(menu, MF_STRING, CmdTrayShow, showText);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | (TrayAutoupdateMark ? MF_CHECKED : MF_UNCHECKED), CmdTrayAutoupdate, "Autoupdate");
    AppendMenuA(menu, MF_STRING | (IsStartMinimized() ? MF_CHECKED : MF_UNCHECKED), CmdTrayStartMinimized,
                "Start minimized");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CmdTrayExit, "Exit");
    SetMenuDefaultItem(menu, CmdTrayShow, FALSE);
    return menu;
}

bool HandleTrayCommand(uint32_t commandId) {
    switch (commandId) {
    case CmdTrayShow: ShowMainWindowInFront(); return true;
    case CmdTrayExit: SendMessageA(MainWindow, WM_CLOSE, 0, 0); return true;
    case CmdTrayAutoupdate: ToggleAutoupdate(); return true;
    case CmdTrayStartMinimized: ToggleStartMinimized(); return true;
    default: return false;
    }
}

void ShowMainWindowInFront() {
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    SetForegroundWindow(MainWindow);
}
