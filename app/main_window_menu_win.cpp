// The menu bar's commands beyond Exit and start with Windows. The menu bar reports a pick by
// its menu and position.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/main_loop.h"
#include "app/main_timers.h"
#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/resource_ids.h"
#include "app/shell_calls.h"
#include "app/sync.h"
#include "app/version.h"

namespace {

constexpr int MenuTextLength = 256;

void Open(const std::string& target) {
    if (Shell().OpenWithShell) Shell().OpenWithShell(target.c_str());
}

void OpenPluginsFolder() {
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    char plugins[ProgramPathLength];
    std::snprintf(plugins, sizeof plugins, "%s\\additional", folder);
    Open(plugins);
}

// A Hardware-menu entry's label begins with its device index.
void OpenDeviceEntry(HMENU menu, int position) {
    char label[MenuTextLength] = "";
    GetMenuStringA(menu, static_cast<UINT>(position), label, sizeof label, MF_BYPOSITION);
    if (label[0] < '0' || label[0] > '9') return;
    if (Shell().OpenDeviceSettings) Shell().OpenDeviceSettings(static_cast<uint32_t>(label[0] - '0'));
}

void RunDiagnostic() {
    if (!AcquireMutex(HardwareMutex, MutexWaitMs)) return;
    Shell().PlayStartupAnimation(true, false);
    ReleaseMutexHandle(HardwareMutex);
}

void ToggleEndlessDiagnostic() {
    EndlessDiagnostic = EndlessDiagnostic ? 0 : 1;
    if (EndlessDiagnostic)
        StartMainTimer(TimerLedTest, LedTestPeriodMs);
    else
        StopMainTimer(TimerLedTest);
}

}  // namespace

void HandleMenuCommand(HMENU menu, int position) {
    switch (GetMenuItemID(menu, position)) {
    case CmdOpenSettingsFolder: Open(UserDataFolder); break;
    case CmdOpenPluginsFolder: OpenPluginsFolder(); break;
    case CmdCarSettings:
        if (Shell().OpenCarsOverview) Shell().OpenCarsOverview();
        break;
    case CmdDeviceEntry: OpenDeviceEntry(menu, position); break;
    case CmdCheckForUpdates:
        if (Shell().CheckForUpdate) Shell().CheckForUpdate();
        break;
    case CmdShowReadme: Open(std::string(MakerWebSite) + ReadmePath); break;
    case CmdRunDiagnostic: RunDiagnostic(); break;
    case CmdToggleEndlessDiagnostic: ToggleEndlessDiagnostic(); break;
    case CmdSetupGames:
        if (Shell().ConfigureGames) Shell().ConfigureGames();
        break;
    default: break;
    }
}
