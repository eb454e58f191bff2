// The real Vornelux.exe under Wine, as a user starts it: it makes its per-user folder and log,
// shows its window until it is closed, hands over to the running copy when started twice, and
// starts hidden when the registry says so.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

constexpr DWORD StartLimitMs = 60000;

std::string UserFolder() {
    char appData[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    return std::string(appData) + "\\Vornelux";
}

std::vector<std::string> LogLines() { return ReadFileLines(UserFolder() + "\\lastlog.txt"); }

bool StartUpFinished() {
    for (const std::string& line : LogLines())
        if (line.rfind("6: Form created with points: ", 0) == 0) return true;
    return false;
}

// A global.xml in the user folder with the log at level 6, for one test; the folder's own
// file, if any, is put back afterwards.
struct UserGlobalConfig {
    std::string path = UserFolder() + "\\global.xml";
    std::string saved;
    bool existed = false;
    UserGlobalConfig() {
        CreateDirectoryA(UserFolder().c_str(), nullptr);
        existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (existed) saved = ReadFileText(path);
        WriteFileText(path, R"(<global><devices/><settings version="1" debug="6"/></global>)");
    }
    ~UserGlobalConfig() {
        if (existed) WriteFileText(path, saved);
        else DeleteFileA(path.c_str());
    }
};

struct WindowSearch {
    DWORD processId;
    const char* title;
    HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    if (owner != search->processId || std::string(title) != search->title) return TRUE;
    search->found = window;
    return FALSE;
}

struct Program {
    PROCESS_INFORMATION process{};

    // Started in `workingFolder`, or in the test's own when it is empty.
    explicit Program(const std::string& workingFolder = "") {
        const char* exe = std::getenv("VORNELUX_EXE");
        EXPECT_NE(exe, nullptr) << "VORNELUX_EXE is not set";
        if (!exe) return;
        std::string command = std::string("\"") + exe + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
        EXPECT_TRUE(
            CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process));
    }
    ~Program() {
        if (!process.hProcess) return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code once it has ended, or -1 when it is still running after the limit.
    long Ended(DWORD limitMs = StartLimitMs) const {
        if (WaitForSingleObject(process.hProcess, limitMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }

    // Its top-level window with that title, once there is one while it runs; null otherwise.
    HWND WindowTitled(const char* title) const {
        WindowSearch search{process.dwProcessId, title, nullptr};
        DWORD started = GetTickCount();
        while (!search.found && GetTickCount() - started < StartLimitMs &&
               WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT)
            EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Its window titled "Vornelux" once its start-up has shown it (or not): the log's level-6
    // line after the showing, which UserGlobalConfig lets through.
    HWND MainWindow() const {
        DWORD started = GetTickCount();
        HWND window = WindowTitled("Vornelux");
        while (window && !StartUpFinished() && GetTickCount() - started < StartLimitMs) Sleep(50);
        return window;
    }
};

void Close(Program& program, HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Ended(), 0);
}

TEST(Program, StartsWithItsWindowAndEndsWhenItIsClosed) {
    DeleteFileA((UserFolder() + "\\lastlog.txt").c_str());
    UserGlobalConfig config;
    Program program;
    HWND window = program.MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(GetFileAttributesA(UserFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The program's named locks exist for its whole run, the InSim send lock among them.
    for (const char* name : {"WCONFMUTEX", "VORNHARDWAREMUTEX", "ISMUTEX"}) {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        EXPECT_NE(mutex, nullptr) << name;
        if (mutex) CloseHandle(mutex);
    }
    Close(program, window);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0: Log opened with debug level: 4");
}

TEST(Program, ASecondCopyShowsTheFirstOneAndEnds) {
    UserGlobalConfig config;
    Program first;
    HWND window = first.MainWindow();
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);  // into the notification area
    ASSERT_FALSE(IsWindowVisible(window));

    Program second;
    EXPECT_EQ(second.Ended(), 0);
    EXPECT_TRUE(IsWindowVisible(window)) << "the running copy's window is shown again";
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0: Log opened with debug level: 4") << "the second start emptied the log";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0: Vornelux already running, giving focus"), lines.end());
    Close(first, window);
}

// A file where the per-user folder belongs, for one test; the folder, if any, is put back.
struct UserFolderBlockedByAFile {
    std::string folder = UserFolder();
    std::string away = folder + ".away";
    bool existed = GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    UserFolderBlockedByAFile() {
        if (existed) {
            EXPECT_TRUE(MoveFileA(folder.c_str(), away.c_str()));
        }
        WriteFileText(folder, "not a folder");
    }
    ~UserFolderBlockedByAFile() {
        DeleteFileA(folder.c_str());
        if (existed) MoveFileA(away.c_str(), folder.c_str());
    }
};

BOOL CALLBACK CollectText(HWND child, LPARAM parameter) {
    char text[512] = "";
    GetWindowTextA(child, text, sizeof text);
    reinterpret_cast<std::vector<std::string>*>(parameter)->push_back(text);
    return TRUE;
}

TEST(Program, WithoutItsFolderItSaysSoAndEnds) {
    UserFolderBlockedByAFile blocked;
    ScopedTempDir start;
    Program program(start.path.string());
    HWND box = program.WindowTitled("No profiles directory");
    ASSERT_NE(box, nullptr) << "the message box";
    const std::string message =
        "Unable to set the working directory to load and save profiles.\r\n"
        "Please make sure you have rights in your users folder.\r\n\r\nVornelux will now exit.";
    // The box gets its caption before its text.
    bool shown = false;
    for (DWORD started = GetTickCount(); !shown && GetTickCount() - started < 5000; Sleep(20)) {
        std::vector<std::string> texts;
        EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
        shown = std::find(texts.begin(), texts.end(), message) != texts.end();
    }
    EXPECT_TRUE(shown) << "the message";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Ended(), 0);
    EXPECT_FALSE(std::filesystem::exists(start.path / "lastlog.txt")) << "no log is written anywhere";
    EXPECT_EQ(ReadFileText(blocked.folder), "not a folder");
}

// Sets "Startminimized" in the program's key for one test and puts the key back as it was.
struct StartMinimizedValue {
    bool keyExisted = false;
    StartMinimizedValue() {
        HKEY key = nullptr;
        keyExisted = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vornelux", 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        DWORD on = 1;
        EXPECT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vornelux", "Startminimized", REG_DWORD, &on, sizeof on),
                  ERROR_SUCCESS);
    }
    ~StartMinimizedValue() {
        if (keyExisted) RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Vornelux", "Startminimized");
        else RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vornelux");
    }
};

TEST(Program, StartsHiddenWithStartminimized) {
    StartMinimizedValue value;
    UserGlobalConfig config;
    Program program;
    HWND window = program.MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    Close(program, window);
}

}  // namespace
