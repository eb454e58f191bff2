#include "app/main_dialog_win.h"

#include <dbt.h>

#include <cstdio>

#include "app/log.h"
#include "app/main_loop.h"
#include "app/main_timers.h"
#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/registry_win.h"
#include "app/resource_ids.h"
#include "app/shell_calls.h"
#include "app/shutdown.h"
#include "app/tray_win.h"
#include "app/version.h"
#include "app/window_utils_win.h"
#include "games/game_table.h"
#include "hardware/telemetry_engine.h"
#include "hardware/ui_command.h"
#include "settings/profile.h"

namespace {

const GUID HidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

void HideUnusedControls() {
    for (uint32_t id = FirstHiddenCheckBox; id <= LastHiddenCheckBox; ++id)
        ShowWindow(GetDlgItem(MainWindow, static_cast<int>(id)), SW_HIDE);
    for (uint32_t id = FirstHiddenStatic; id <= LastHiddenStatic; ++id)
        ShowWindow(GetDlgItem(MainWindow, static_cast<int>(id)), SW_HIDE);
}

// "default.xml" of the working folder; without it the factory profile beside the program,
// saved as "default.xml" and loaded from there. Only a factory profile that loaded is saved:
// anything else would write a document that never came from a file.
void LoadDefaultProfile() {
    if (LoadProfileSettings(".\\default.xml")) return;
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    char factory[ProgramPathLength];
    std::snprintf(factory, sizeof factory, "%s\\settings.default", folder);
    if (LoadProfileSettings(factory)) {
        char error[XmlErrorLength] = "";
        XmlSaveFile(ActiveProfile, "default.xml", error, sizeof error);
        LoadProfileSettings("default.xml");
    }
    LogText(1, "XML file read failed, reverting to defaults.");
}

void RegisterForHidNotices(HWND window) {
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = HidInterfaceClass;
    if (!RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE))
        LogCritical("DEBUG: Could not subscribe to HID class changes");
}

// From now on a pick in the menu bar arrives as WM_MENUCOMMAND with the menu and the position.
void ReportMenuPicksByPosition(HWND window) {
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    HMENU bar = GetMenu(window);
    GetMenuInfo(bar, &info);
    info.dwStyle = MNS_NOTIFYBYPOS;
    SetMenuInfo(bar, &info);
}

INT_PTR OnInitDialog(HWND window) {
    MainWindow = window;
    AttachMainTimerWindow(window);
    SetWindowTextA(window, "VorneluxNewInstance");
    // The first copy's window is the one titled "Vornelux"; this one is not yet.
    if (CountRunningInstances() > 1) {
        LogCritical("Vornelux already running, giving focus");
        if (HWND running = FindWindowA(nullptr, "Vornelux")) ShowWindow(running, SW_SHOW);
        Shell().EndProcess(0);
        return TRUE;
    }
    SetWindowTextA(window, "Vornelux");
    EmptyHardwareMenu();
    Shell().EnumerateDevices(true);
    LogLine(5, "Setting up GUI");
    InitMainWindow();
    RegisterForHidNotices(window);
    LogLine(5, "Setting up notificationIcon");
    ReportMenuPicksByPosition(window);
    return TRUE;
}

void EndSession() {
    EndDialog(MainWindow, 0);
    RemoveTrayIcon();
    ShutdownApplication();
    Shell().EndProcess(0);
}

// The menu bar's picks that belong to the shell; false for the others.
bool HandleShellMenuCommand(uint32_t commandId) {
    if (commandId == CmdExit) {
        SendMessageA(MainWindow, WM_CLOSE, 0, 0);
        return true;
    }
    if (commandId == CmdStartWithWindows) {
        AskStartWithWindows();
        return true;
    }
    return false;
}

void PaintLogo(HWND window) {
    LogLine(7, "GUI: paint event start");
    LoadPngIntoControl(window, PngLogo, IdcLogo, false);
    LogLine(7, "GUI: paint event finished");
}

}  // namespace

void InitMainWindow() {
    BuildGameTable();
    HideUnusedControls();
    char version[64];
    std::snprintf(version, sizeof version, "Vornelux version %s", ProgramVersion);
    SetDlgItemTextA(MainWindow, IdcVersion, version);
    LoadDefaultProfile();
    SetUpMainWindowControls();
    AddTrayIcon();
    FinishMainWindowControls();
    StartMainTimer(TimerUpdateCheck, FirstUpdateCheckMs);
    StartMainTimer(TimerGamePoll, GamePollPeriodMs);
    StartMainTimer(TimerInputPoll, InputPollPeriodMs);
    ClearOutputsIfPending();
}

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(window);
    case WM_TIMER: HandleMainTimerTick(static_cast<uint32_t>(wParam)); return FALSE;
    case MsgApplyMainTimers: ApplyMainTimerRequests(); return TRUE;
    case WM_DEVICECHANGE:
        HandleDeviceChangeNotice(static_cast<uint32_t>(wParam));
        return AnswerDialogMessage(window, TRUE);
    case MsgSetItemText:
        return AnswerDialogMessage(
            window, SetDlgItemTextA(window, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam)));
    case MsgTrayIcon: HandleTrayIconMessage(static_cast<UINT>(lParam)); return TRUE;
    case WM_SYSCOMMAND:
        if (wParam != SC_MINIMIZE) return FALSE;
        LogLine(7, "GUI: minimizing");
        ShowWindow(window, SW_HIDE);
        return TRUE;
    case WM_SIZE:
        if (IsIconic(window)) ShowWindow(window, SW_HIDE);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            ShowWindow(window, SW_HIDE);
            return TRUE;
        }
        if (HIWORD(wParam) == 0 && HandleTrayCommand(LOWORD(wParam))) return TRUE;
        break;
    case WM_MENUCOMMAND:
        if (HandleShellMenuCommand(GetMenuItemID(reinterpret_cast<HMENU>(lParam), static_cast<int>(wParam))))
            return FALSE;
        break;
    case WM_ACTIVATE:
        if (wParam != 0) {
            LogLine(7, "GUI: received focus");
            ActiveDialog = window;
        }
        return FALSE;
    case WM_PAINT: PaintLogo(window); return FALSE;
    case WM_CLOSE: SendMessageA(window, WM_ENDSESSION, TRUE, 0); return TRUE;
    case WM_ENDSESSION:
        if (wParam) EndSession();
        return TRUE;
    default: break;
    }
    return HandleMainWindowControls(window, message, wParam, lParam);
}
