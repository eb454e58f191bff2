#include "app/program_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/debug_view_win.h"
#include "app/log.h"
#include "games/insim_client.h"
#include "hardware/hid_wheel_device.h"
#include "app/main_dialog_win.h"
#include "app/main_window_win.h"
#include "app/registry_win.h"
#include "app/resource_ids.h"
#include "app/sync.h"
#include "settings/global_config.h"

HINSTANCE AppInstance = nullptr;
char UserDataFolder[ProgramPathLength] = "";
HWND ActiveDialog = nullptr;
float ScreenDpi = 96.0f;

namespace {

constexpr const char* ProgramExeName = "vornelux.exe";

// The dialogs use common controls 6 (IP address, trackbar, up-down, balloon tooltips) and the
// logo goes through the imaging component, which needs the thread set up for component
// objects before the first image loads.
void PrepareUiThread() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void MeasureScreenDpi() {
    HDC screen = GetDC(nullptr);
    ScreenDpi = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    LogLine(6, "Running on DPI: %f", static_cast<double>(ScreenDpi));
}

void ShowMainWindow() {
    ShowWindow(MainWindow, IsStartMinimized() ? SW_HIDE : SW_SHOW);
    UpdateWindow(MainWindow);
    RECT frame{};
    GetWindowRect(MainWindow, &frame);
    LogLine(6, "Form created with points: Left-%i Right-%i Top-%i Bottom-%i", static_cast<int>(frame.left),
            static_cast<int>(frame.right), static_cast<int>(frame.top), static_cast<int>(frame.bottom));
}

bool IsProgramExeName(const char* exeName) {
    char lower[ProgramPathLength];
    size_t length = strnlen(exeName, sizeof lower - 1);
    for (size_t i = 0; i < length; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(exeName[i])));
    lower[length] = '\0';
    return std::strcmp(lower, ProgramExeName) == 0;
}

}  // namespace

bool EnterUserDataFolder() {
    char appData[ProgramPathLength] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return false;
    std::snprintf(UserDataFolder, sizeof UserDataFolder, "%s\\Vornelux", appData);
    CreateDirectoryA(UserDataFolder, nullptr);  // an existing folder is fine
    return SetCurrentDirectoryA(UserDataFolder) != 0;
}

void CreateProgramMutexes() {
    wConfMutex = CreateNamedMutex("WCONFMUTEX");
    if (!wConfMutex) LogCritical("CRITICAL: Failed to create VivizOzud mutex.");
    HardwareMutex = CreateNamedMutex("VORNHARDWAREMUTEX");
    if (!HardwareMutex) LogCritical("CRITICAL: Failed to create hardware mutex.");
}

void PrepareAtExitWork() {
    InitInSimClient();
    // Run in the reverse order: the InSim mutex is closed first, then the wheels let go.
    std::atexit(DestroyHidWheelRegistry);
    std::atexit(CloseInSimMutexAtExit);
}

bool StartMainWindow() {
    LoadGlobalConfig();
    int32_t debugLevel = GetGlobalSettingInt("debug");
    if (debugLevel > 0) OpenLog(static_cast<uint32_t>(debugLevel));
    ApplyUdpProxySettings();
    PrepareUiThread();
    HWND created = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DlgMain), nullptr, MainDlgProc, 0);
    MainWindow = created;
    if (GetGlobalSettingInt("ShowDebugView") > 0) {
        LogCritical("DebugView visible");
        CreateDebugView(MainWindow);
    }
    MeasureScreenDpi();
    if (!MainWindow) {
        LogCritical("Form not created");
        return false;
    }
    ShowMainWindow();
    return true;
}

int RunMessageLoop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        if (ActiveDialog && IsDialogMessageA(ActiveDialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

int RunProgram(HINSTANCE instance) {
    AppInstance = instance;
    if (!EnterUserDataFolder()) {
        MessageBoxA(nullptr,
                    "Unable to set the working directory to load and save profiles.\r\n"
                    "Please make sure you have rights in your users folder.\r\n\r\nVornelux will now exit.",
                    "No profiles directory", MB_OK | MB_ICONERROR);
        return 0;
    }
    OpenLog(4);
    CreateProgramMutexes();
    PrepareAtExitWork();
    if (!StartMainWindow()) return 0;
    return RunMessageLoop();
}

uint32_t CountRunningInstances() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        LogCritical("Unable to get snaphot of running processes");
        return 0;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    if (!Process32First(snapshot, &entry)) {
        LogCritical("Unable to read first running process");
        CloseHandle(snapshot);
        return 0;
    }
    uint32_t count = 0;
    do {
        if (IsProgramExeName(entry.szExeFile)) ++count;
    } while (Process32Next(snapshot, &entry));
    CloseHandle(snapshot);
    return count;
}

void GetProgramFolder(char (&folder)[ProgramPathLength]) {
    char path[ProgramPathLength] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    path[sizeof path - 1] = '\0';
    if (char* lastBackslash = std::strrchr(path, '\\')) *lastBackslash = '\0';
    std::memcpy(folder, path, sizeof folder);
}

void OpenWithShell(const char* target) { ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL); }
