// The start of the real main dialog under Wine: the order of its steps and log lines, the
// default profile and its factory fallback, the global settings that take effect, the
// controls it sets up, and the debug view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/resource_ids.h"
#include "settings/global_config.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/stand_in_game.h"
#include "tests/support/window_screenshot.h"

namespace {

// True when `lines` holds every line of `expected`, in that order (others may lie between);
// an expected line ending in "*" matches every line that begins with the rest.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& want : expected) {
        bool prefix = !want.empty() && want.back() == '*';
        std::string text = prefix ? want.substr(0, want.size() - 1) : want;
        at = std::find_if(at, lines.end(), [&](const std::string& line) {
            return prefix ? line.rfind(text, 0) == 0 : line == text;
        });
        if (at == lines.end()) return false;
        ++at;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

using ShellStart = ShellTest;

TEST_F(ShellStart, StepsAndLogLinesInOrder) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enumerate with animation", "timer 1 10000", "timer 3 1000",
                                                   "timer 6 10", "clear outputs", "command 1", "timer 5 100"}));
    std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(InOrder(lines, {"0: Log opened with debug level: 9", "1: Unable to read from global config, defaulting.",
                                "5: Setting up GUI", "0: Profile for game does not exist, keeping current settings.",
                                "1: XML file read failed, reverting to defaults.", "5: Setting up notificationIcon",
                                "6: Running on DPI: *", "3: Registry: Can't open reg",
                                "6: Form created with points: Left-*"}))
        << Joined(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0: Profile for game does not exist, keeping current settings."), 1)
        << "the factory profile and the saved copy load";

    char title[64] = "";
    GetWindowTextA(MainWindow, title, sizeof title);
    EXPECT_STREQ(title, "Vornelux");
    EXPECT_TRUE(IsWindowVisible(MainWindow)) << "no Startminimized value";
    EXPECT_TRUE(timersWereSet) << "the timers belong to the main window";
}

TEST_F(ShellStart, MissingDefaultProfileFallsBackToTheFactoryProfileAndSavesIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(std::filesystem::exists("default.xml"));
    EXPECT_STREQ(ActiveProfileFileName, "default.xml") << "the saved copy is what is loaded";
    EXPECT_EQ(ShiftLightsFrequency, 100u);
    EXPECT_EQ(OutSimPort, 30500);
    EXPECT_EQ(InSimEnabled, 0);
    ASSERT_NE(ProfileCarsElement, nullptr);
}

// Takes the factory profile from beside the test program for one test.
struct FactoryProfileAway {
    std::filesystem::path path;
    FactoryProfileAway() {
        char folder[ProgramPathLength];
        GetProgramFolder(folder);
        path = std::filesystem::path(folder) / "settings.default";
        std::filesystem::rename(path, path.string() + ".away");
    }
    ~FactoryProfileAway() { std::filesystem::rename(path.string() + ".away", path); }
};

TEST_F(ShellStart, WithoutAFactoryProfileNoDefaultProfileIsWritten) {
    FactoryProfileAway away;
    ASSERT_TRUE(Start());
    EXPECT_FALSE(std::filesystem::exists("default.xml")) << "nothing that came from no file is saved";
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0: Profile for game does not exist, keeping current settings."), 2);
    EXPECT_TRUE(Logged("1: XML file read failed, reverting to defaults."));
    EXPECT_TRUE(IsWindowVisible(MainWindow)) << "the program runs on with the settings it has";
}

TEST_F(ShellStart, AnExistingDefaultProfileIsLoadedAndLeftAlone) {
    const std::string profile =
        R"(<config><lights><shiftlights frequency="300" flashbrackets="no" rpmperc="90"/></lights></config>)";
    WriteFileText("default.xml", profile);
    ASSERT_TRUE(Start());
    EXPECT_EQ(ShiftLightsFrequency, 300u);
    EXPECT_EQ(ReadFileText("default.xml"), profile);
    EXPECT_FALSE(Logged("1: XML file read failed, reverting to defaults."));
}

TEST_F(ShellStart, GlobalSettingsTakeEffectBeforeTheWindowExists) {
    WriteFileText(GlobalConfigFileName,
                  R"(<global><devices/><settings version="1" debug="5" EnableUDPProxyOutput="1" )"
                  R"(UDPProxyPort="9000" UDPProxyAddr="127.0.0.2"/></global>)");
    ASSERT_TRUE(Start());
    EXPECT_EQ(DebugLevel, 5u);
    EXPECT_EQ(UdpProxyEnabled, 1);
    EXPECT_EQ(UdpProxyPort, 9000);
    EXPECT_TRUE(InOrder(LogLines(), {"0: Log opened with debug level: 9", "0: Log opened with debug level: 5",
                                     "0: UDP proxy enabled", "0: UDP proxy port", "0: 9000", "0: UDP proxy addr",
                                     "0: 127.0.0.2", "5: Setting up GUI"}))
        << Joined(LogLines());
    EXPECT_FALSE(LogMentions("6: Running on DPI")) << "level 6 is above the new level 5";
    UdpProxyEnabled = 0;
    UdpProxyPort = 8085;
    std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "0.0.0.0");
}

TEST_F(ShellStart, ControlsAreSetUp) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(ControlText(MainWindow, IdcVersion), "Vornelux version 2.6g");
    for (uint32_t id = FirstHiddenCheckBox; id <= LastHiddenStatic; ++id) EXPECT_FALSE(ControlVisible(id)) << id;
    for (uint32_t id : {1170u, 1168u, 1035u, 1063u}) EXPECT_FALSE(ControlVisible(id)) << "proxy panel " << id;

    HWND profiles = GetDlgItem(MainWindow, IdcProfileList);
    ASSERT_EQ(SendMessageA(profiles, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(GameTable.size()));
    for (size_t row = 0; row < GameTable.size(); ++row) {
        char text[GameTextLength] = "";
        SendMessageA(profiles, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, GameTable[row]->DisplayName) << "rows in table order";
    }
    EXPECT_EQ(SendMessageA(profiles, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ActiveGame, GameTable[0]);

    struct ListCase {
        uint32_t id;
        std::vector<std::string> rows;
    } lists[] = {{IdcUnits, {"Imperial", "Metric"}}, {IdcTemps, {"Celsius", "Fahrenheit"}},
                 {IdcPressure, {"Bar", "KPa", "PSI"}}, {IdcCarList, {}}};
    for (const ListCase& list : lists) {
        std::vector<std::string> rows;
        HWND combo = GetDlgItem(MainWindow, static_cast<int>(list.id));
        for (LRESULT row = 0; row < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++row) {
            char text[64] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        EXPECT_EQ(rows, list.rows) << list.id;
    }
    EXPECT_FALSE(ControlEnabled(IdcCarList));
    EXPECT_FALSE(ControlEnabled(IdcPressure));

    // The menu bar: the Hardware menu emptied of its placeholder, picks reported by position.
    HMENU bar = GetMenu(MainWindow);
    EXPECT_EQ(GetMenuItemCount(HardwareMenu()), 0);
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    ASSERT_TRUE(GetMenuInfo(bar, &info));
    EXPECT_EQ(info.dwStyle, static_cast<DWORD>(MNS_NOTIFYBYPOS));
    EXPECT_NE(SendMessageA(MainWindow, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(ShellStart, DebugViewWhenAskedFor) {
    WriteFileText(GlobalConfigFileName, R"(<global><devices/><settings version="1" ShowDebugView="1"/></global>)");
    ASSERT_TRUE(Start());
    HWND view = static_cast<HWND>(DebugViewWindow);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_EQ(DebugViewVisible, 1);
    EXPECT_EQ(GetWindow(view, GW_OWNER), MainWindow);
    EXPECT_TRUE(Logged("0: DebugView visible"));

    // Closing it leaves the main window and the program running.
    SendMessageA(view, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(DebugViewVisible, 0);
    EXPECT_TRUE(IsWindow(MainWindow));
    EXPECT_TRUE(JournalOf("end process").empty());
}

TEST_F(ShellStart, NoDebugViewByDefault) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(DebugViewWindow, nullptr);
    EXPECT_EQ(DebugViewVisible, 0);
}

TEST_F(ShellStart, StatusTextsAndUnknownMessages) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(SendMessageA(MainWindow, MsgSetItemText, IdcStatus, reinterpret_cast<LPARAM>("Running")), TRUE);
    EXPECT_EQ(ControlText(MainWindow, IdcStatus), "Running");
    EXPECT_EQ(SendMessageA(MainWindow, MsgSetItemText, 4242, reinterpret_cast<LPARAM>("x")), FALSE)
        << "no such control";
}

TEST(InstanceCount, TakesTheWholeExecutableName) {
    ScopedTempDir folder;
    uint32_t before = CountRunningInstances();
    StandInGame similar, program;
    ASSERT_TRUE(similar.Start(folder.path / "vornextra.exe"));
    EXPECT_EQ(CountRunningInstances(), before) << "a name that only begins like the program's";
    ASSERT_TRUE(program.Start(folder.path / "VorNelux.exe"));
    EXPECT_EQ(CountRunningInstances(), before + 1) << "the program's name in any case";
}

TEST_F(ShellStart, ScreenshotOfTheMainWindow) {
    ASSERT_TRUE(Start());
    PumpMessages(300);  // the first paints, which load the logo
    EXPECT_NE(SendDlgItemMessageA(MainWindow, IdcLogo, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    WindowPixels capture = CaptureWindow(MainWindow);
    ASSERT_FALSE(capture.pixels.empty());
    std::set<uint32_t> colours(capture.pixels.begin(), capture.pixels.end());
    EXPECT_GT(colours.size(), 16u) << "the window drew its controls and its logo";
    std::string path = SaveWindowScreenshot(MainWindow, "main_window");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadFileText(path).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
