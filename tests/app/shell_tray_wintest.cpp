// The notification-area side of the real main dialog under Wine: hiding and showing the
// window, the tray menu and its commands, and the three registry values in keys of the test's
// own.
#include <gtest/gtest.h>

#include <thread>

#include "app/resource_ids.h"
#include "tests/app/shell_fixture.h"

namespace {

struct MenuItem {
    UINT id;
    std::string text;
    bool checked;
    bool separator;
    bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> TrayMenuItems() {
    HMENU menu = BuildTrayMenu();
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back({info.wID, text, (info.fState & MFS_CHECKED) != 0, (info.fType & MFT_SEPARATOR) != 0});
    }
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), CmdTrayShow);
    DestroyMenu(menu);
    return items;
}

bool ReadDword(const std::string& key, const char* name, DWORD& value) {
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

void WriteDword(const std::string& key, const char* name, DWORD value) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

using ShellTray = ShellTest;

TEST_F(ShellTray, TheWindowHidesInsteadOfMinimisingAndComesBack) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IsWindowVisible(MainWindow));
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool visible;
    } steps[] = {
        {"minimise box", WM_SYSCOMMAND, SC_MINIMIZE, 0, false},
        {"left click on the icon", MsgTrayIcon, 0, WM_LBUTTONDOWN, true},
        {"Esc", WM_COMMAND, IDCANCEL, 0, false},
        {"Show from the tray menu", WM_COMMAND, CmdTrayShow, 0, true},
        {"a mouse move over the icon", MsgTrayIcon, 0, WM_MOUSEMOVE, true},
    };
    for (const Step& step : steps) {
        SendMessageA(MainWindow, step.message, step.wParam, step.lParam);
        EXPECT_EQ(IsWindowVisible(MainWindow) != FALSE, step.visible) << step.what;
        EXPECT_FALSE(IsIconic(MainWindow)) << step.what;
    }
    EXPECT_TRUE(Logged("7: GUI: minimizing"));
    EXPECT_TRUE(JournalOf("end process").empty());
}

TEST_F(ShellTray, TheTrayIconRecord) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(TrayIconData.cbSize, 504u);
    EXPECT_EQ(TrayIconData.hWnd, MainWindow);
    EXPECT_EQ(TrayIconData.uID, 128u);
    EXPECT_EQ(TrayIconData.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(TrayIconData.uCallbackMessage, MsgTrayIcon);
    EXPECT_NE(TrayIconData.hIcon, nullptr);
    EXPECT_STREQ(TrayIconData.szTip, "Vornelux v2.6g");
}

TEST_F(ShellTray, WithoutTheProgramsKeyBothOptionsReadOffAndWritesFail) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(IsStartMinimized());
    EXPECT_EQ(TrayMenuItems(), (std::vector<MenuItem>{{CmdTrayShow, "Show Vornelux 2.6g", false, false},
                                                       {0, "", false, true},
                                                       {CmdTrayAutoupdate, "Autoupdate", false, false},
                                                       {CmdTrayStartMinimized, "Start minimized", false, false},
                                                       {0, "", false, true},
                                                       {CmdTrayExit, "Exit", false, false}}));
    ResetLogForTests();
    OpenLog(9);
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayAutoupdate, 0);
    EXPECT_EQ(TrayAutoupdateMark, 1) << "the mark toggles all the same";
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayStartMinimized, 0);
    EXPECT_EQ(LoggedSinceOpen(), (std::vector<std::string>{"3: Autoupdater: Can't open reg", "3: Registry: Can't open reg",
                                                           "3: Registry: Can't open reg"}));
    TrayAutoupdateMark = 0;
}

// The program's key opens but refuses every value: this process's current-user root is a key
// that has been deleted while a handle to it stays open, and the program's key is that root.
struct KeyThatRefusesValues {
    HKEY deleted = nullptr;
    explicit KeyThatRefusesValues(const std::string& scratch) {
        std::string path = scratch + "\\Deleted";
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deleted,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, deleted), ERROR_SUCCESS);
        SetRegistryKeysForTests("", nullptr);
    }
    ~KeyThatRefusesValues() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(deleted);
    }
};

TEST_F(ShellTray, AValueThatCannotBeWrittenIsLoggedAndStillToggled) {
    ASSERT_TRUE(Start());
    ResetLogForTests();
    OpenLog(9);
    {
        KeyThatRefusesValues key(settingsKey);
        SendMessageA(MainWindow, WM_COMMAND, CmdTrayAutoupdate, 0);
        SendMessageA(MainWindow, WM_COMMAND, CmdTrayStartMinimized, 0);
    }
    EXPECT_EQ(LoggedSinceOpen(),
              (std::vector<std::string>{"3: Autoupdater: Can't write reg", "7: Autoupdate toggled",
                                        "3: Registry: Can't read reg or value missing", "3: Registry: Can't write reg",
                                        "7: Startminimized toggled"}));
    EXPECT_EQ(TrayAutoupdateMark, 1);
    TrayAutoupdateMark = 0;
}

TEST_F(ShellTray, TrayCommandsWriteTheRegistryValues) {
    CreateKey(settingsKey);
    WriteDword(settingsKey, "Autoupdate", 1);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(TrayMenuItems()[2].checked) << "Autoupdate starts unmarked, whatever the registry holds";

    DWORD value = 7;
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayAutoupdate, 0);
    ASSERT_TRUE(ReadDword(settingsKey, "Autoupdate", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(TrayMenuItems()[2].checked);
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayAutoupdate, 0);
    ASSERT_TRUE(ReadDword(settingsKey, "Autoupdate", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(Logged("7: Autoupdate toggled"));

    // "Start minimized" writes the opposite of what the registry holds at that moment.
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayStartMinimized, 0);
    ASSERT_TRUE(ReadDword(settingsKey, "Startminimized", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(IsStartMinimized());
    EXPECT_TRUE(TrayMenuItems()[3].checked);
    WriteDword(settingsKey, "Startminimized", 5);  // anything but 1 is off
    EXPECT_FALSE(IsStartMinimized());
    EXPECT_FALSE(TrayMenuItems()[3].checked);
    SendMessageA(MainWindow, WM_COMMAND, CmdTrayStartMinimized, 0);
    ASSERT_TRUE(ReadDword(settingsKey, "Startminimized", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(Logged("7: Startminimized toggled"));
    TrayAutoupdateMark = 0;
}

TEST_F(ShellTray, StartMinimizedHidesTheWindowAtStart) {
    CreateKey(settingsKey);
    WriteDword(settingsKey, "Startminimized", 1);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(IsWindowVisible(MainWindow));
    EXPECT_NE(TrayIconData.hWnd, nullptr) << "the icon is set up all the same";
}

TEST_F(ShellTray, TheStartWithWindowsEntry) {
    CreateKey(runKey);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, std::string(path).rfind('\\'));
    SetStartWithWindows(true);
    char stored[MAX_PATH + 16] = "";
    DWORD size = sizeof stored;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, runKey.c_str(), "Vornelux", RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(stored), "\"" + folder + "\\Vornelux.exe\"") << "quoted, for a folder with blanks";
    EXPECT_EQ(size, std::string(stored).size() + 1) << "stored with its terminating zero";

    SetStartWithWindows(false);
    size = sizeof stored;
    EXPECT_NE(RegGetValueA(HKEY_CURRENT_USER, runKey.c_str(), "Vornelux", RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    ResetLogForTests();
    OpenLog(9);
    SetStartWithWindows(false);  // no entry to delete
    EXPECT_EQ(LoggedSinceOpen(), (std::vector<std::string>{"3: Registry: Can't delete entry for Startup"}));
}

// Answers the start-with-Windows question from another thread, as the user would.
std::thread AnswerTheQuestion(int answer) {
    return std::thread([answer] {
        DWORD started = GetTickCount();
        HWND box = nullptr;
        while (!(box = FindWindowA("#32770", "Vornelux on startup")) && GetTickCount() - started < 10000) Sleep(5);
        if (box) PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    });
}

TEST_F(ShellTray, TheFileMenuAsksAndSetsTheEntry) {
    CreateKey(runKey);
    ASSERT_TRUE(Start());
    constexpr WPARAM StartWithWindowsPosition = 3;
    auto pick = [&](int answer) {
        std::thread user = AnswerTheQuestion(answer);
        SendMessageA(MainWindow, WM_MENUCOMMAND, StartWithWindowsPosition,
                     reinterpret_cast<LPARAM>(GetSubMenu(GetMenu(MainWindow), 0)));
        user.join();
    };
    auto entry = [&] {
        char stored[MAX_PATH + 16] = "";
        DWORD size = sizeof stored;
        return RegGetValueA(HKEY_CURRENT_USER, runKey.c_str(), "Vornelux", RRF_RT_REG_SZ, nullptr, stored, &size) ==
               ERROR_SUCCESS;
    };
    pick(IDYES);
    EXPECT_TRUE(entry());
    pick(IDNO);
    EXPECT_FALSE(entry());
}

TEST_F(ShellTray, WithoutTheRunKeyNothingIsWritten) {
    ResetLogForTests();
    OpenLog(9);
    SetStartWithWindows(true);
    EXPECT_EQ(LoggedSinceOpen(), (std::vector<std::string>{"3: Registry: Can't open reg"}));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, runKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << "never created";
}

}  // namespace
