// The whole program with the simulated HID bus in the HID class driver's place, for the
// end-to-end tests: its devices are declared in "simulated_devices.txt" in the per-user folder,
// and every report it writes is captured with its tick (the file's "capture" line names
// where). Editing the file plugs devices in and out: a watcher reads it again on every change
// and tells the main window, as Windows tells a window registered for HID interface notices.
// Everything else is the real program.
#include <windows.h>
#include <dbt.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "app/main_window_win.h"
#include "app/program_win.h"
#include "tests/support/sim_hid_bus.h"

namespace {

constexpr const char* DevicesFileName = "simulated_devices.txt";
constexpr DWORD WatchPeriodMs = 50;
constexpr UINT NoticeTimeoutMs = 5000;

const GUID HidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

std::string devicesFile;

struct FileStamp {
    FILETIME written{};
    DWORD size = 0;
    bool exists = false;
    bool operator==(const FileStamp& other) const {
        return exists == other.exists && size == other.size && CompareFileTime(&written, &other.written) == 0;
    }
};

FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FileStamp stamp;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.exists = true;
    stamp.written = data.ftLastWriteTime;
    stamp.size = data.nFileSizeLow;
    return stamp;
}

// What the system sends to a window that registered for notices of the HID interface class.
void SendDeviceNotice(WPARAM event) {
    HWND window = MainWindow;
    if (!window) return;
    DEV_BROADCAST_DEVICEINTERFACE_A notice{};
    notice.dbcc_size = sizeof notice;
    notice.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    notice.dbcc_classguid = HidInterfaceClass;
    SendMessageTimeoutA(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&notice), SMTO_BLOCK,
                        NoticeTimeoutMs, nullptr);
}

DWORD WINAPI WatchDevicesFile(void*) {
    // The thread's message queue, which its first sent notice would make, is made now: the
    // handles it takes are there from the program's start, not counted as the program's growth.
    MSG none;
    PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE);
    FileStamp seen = StampOf(devicesFile);
    for (;;) {
        Sleep(WatchPeriodMs);
        FileStamp now = StampOf(devicesFile);
        if (now == seen || !now.exists) continue;
        seen = now;
        SimHidFileChange change;
        std::string error;
        if (!SimHidSyncDevicesFile(&change, &error)) {
            std::fprintf(stderr, "simulated HID bus: %s\n", error.c_str());
            continue;
        }
        if (change.removed > 0) SendDeviceNotice(DBT_DEVICEREMOVECOMPLETE);
        if (change.arrived > 0) SendDeviceNotice(DBT_DEVICEARRIVAL);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    char appData[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    devicesFile = std::string(appData) + "\\Vornelux\\" + DevicesFileName;
    SimHidUseDevicesFile(devicesFile);
    if (HANDLE watcher = CreateThread(nullptr, 0, WatchDevicesFile, nullptr, 0, nullptr)) CloseHandle(watcher);
    return RunProgram(instance);
}
