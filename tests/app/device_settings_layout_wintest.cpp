// The device settings dialog's per-model layout under Wine, for devices registered on the
// simulated bus: caption, the controls each layout shows, the width it is cut to, the digit and
// LED buttons over the picture; and the close that a rim change posts from inside the output pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/device_settings_dialog_win.h"
#include "tests/app/dialog_window_fixture.h"

namespace {

using DeviceSettingsLayout = DialogWindowTest;

enum Fit { FullWidth, SegmentColumn, RightColumn };

// What the layout shows of these controls: the segment functions, the three page lists of the
// left and right columns, the left column's label, the brightness, the LCD colour and the
// external LEDs' label.
constexpr uint32_t LayoutControls[] = {1084, 1119, 1120, 1121, 1133, 1108, 1149, 1164};

struct LayoutCase {
    const char* serial;
    const char* caption;
    Fit fit;
    const char* shown;  // per control of LayoutControls, '1' shown
    const char* leftGroupTitle;
    bool styleEnabled;
    int digitButtons;
    int ledButtons;
    bool picture;
};

void CheckLayout(HWND dialog, const LayoutCase& c) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(WindowText(dialog), c.caption);
    for (size_t k = 0; k < std::size(LayoutControls); ++k)
        EXPECT_EQ(Shown(dialog, LayoutControls[k]), c.shown[k] == '1') << LayoutControls[k];
    EXPECT_EQ(WindowText(Item(dialog, 1132)), c.leftGroupTitle);
    EXPECT_EQ(IsWindowEnabled(Item(dialog, 1103)) != FALSE, c.styleEnabled);
    int digits = 0, leds = 0;
    for (uint32_t d = 0; d < 44; ++d) digits += Item(dialog, 5000 + d) != nullptr;
    for (uint32_t i = 0; i < 32; ++i) leds += Item(dialog, 6000 + i) != nullptr;
    EXPECT_EQ(digits, c.digitButtons);
    EXPECT_EQ(leds, c.ledButtons);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 1148, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0, c.picture);

    const RECT frame = WindowRect(dialog);
    const int m = static_cast<int>(ScreenDpi * 0.104166664f);
    if (c.fit == FullWidth) {
        EXPECT_GE(frame.right, WindowRect(Item(dialog, 1173)).right) << "all four columns";
        return;
    }
    const RECT group = WindowRect(Item(dialog, c.fit == SegmentColumn ? 1131 : 1138));
    const RECT settings = WindowRect(Item(dialog, 1172));
    EXPECT_EQ(frame.right - frame.left, group.right - frame.left + m);
    EXPECT_EQ(frame.bottom - frame.top, settings.bottom - frame.top + 4 * m);
    // Close sits under the cut's right edge, at window-relative values taken as client ones.
    const RECT close = WindowRect(Item(dialog, IDCANCEL));
    POINT at{close.left, close.top};
    ScreenToClient(dialog, &at);
    EXPECT_EQ(at.x, group.right - frame.left - (close.right - close.left));
    EXPECT_EQ(at.y, settings.bottom - 2 * m - frame.top);
}

TEST_F(DeviceSettingsLayout, LayoutOfEachModelFromTheKindTable) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO"), BusDevice(0x1DD2, 0x0102, "SLIM"),
               BusDevice(0x1DD2, 0x1110, "SLIF1"), BusDevice(0x16D0, 0x06C4, "DASH"), FanatecBase(0x0E03, "BASE", 2),
               FanatecInterface(0x0011, "FWHEEL"), BusDevice(0x046D, 0xC29B, ""), BusDevice(0x044F, 0xB689, "TM"),
               BusDevice(0x04D8, 0x8AB1, "PS"), BusDevice(0x04D8, 0x6909, "HC")});
    const LayoutCase cases[] = {
        {"SLIPRO", "Bralvik - SLI-PRO - SLIPRO", RightColumn, "11111101", "Left segment profiles", true, 12, 11, true},
        {"SLIM", "Bralvik - SLI-M - SLIM", SegmentColumn, "00000101", "Left segment profiles", true, 0, 11, true},
        {"SLIF1", "Bralvik - SLI-F1 - SLIF1", RightColumn, "11111101", "Left segment profiles", true, 8, 11, true},
        {"DASH", "Siminstruments - The Dash - DASH", FullWidth, "11111110", "Left segment profiles", true, 44, 13,
         true},
        {"BASE", "Fanatec - CSL E WB - BASE", SegmentColumn, "11100000", "Profiles", true, 3, 9, true},
        {"FWHEEL", "Fanatec - Wheel - FWHEEL", SegmentColumn, "11100000", "Profiles", true, 3, 0, true},
        {"G27", "Logitech - G27 - G27", SegmentColumn, "00000000", "Profiles", true, 0, 5, true},
        {"TM", "Thrustmaster - PC-Racer - TM", SegmentColumn, "00000101", "Left segment profiles", true, 0, 15, true},
        {"PS", "SymProjects - ProShift - PS", SegmentColumn, "00000000", "Profiles", false, 0, 16, false},
        {"HC", "Hardcore Simracing - 8 Segment - HC", RightColumn, "11111101", "Left segment profiles", true, 8, 5,
         false},
    };
    for (const LayoutCase& c : cases) {
        HWND dialog = OpenDevice(c.serial);
        ASSERT_NE(dialog, nullptr) << c.serial;
        EXPECT_FALSE(IsWindowEnabled(MainWindow)) << "the main window waits for the dialog";
        CheckLayout(dialog, c);
        EXPECT_FALSE(SaveWindowScreenshot(dialog, std::string("device_settings_") + c.serial).empty()) << c.serial;
        SendMessageA(dialog, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(dialog)) << c.serial;
        EXPECT_TRUE(IsWindowEnabled(MainWindow));
    }
    // The SimDash picture moved, the LCD colour controls shown.
    HWND dash = OpenDevice("DASH");
    POINT picture{WindowRect(Item(dash, 1148)).left, WindowRect(Item(dash, 1148)).top};
    ScreenToClient(dash, &picture);
    EXPECT_EQ(picture.x, 171);
    EXPECT_EQ(picture.y, 43);
    EXPECT_TRUE(Shown(dash, 1166));
    EXPECT_EQ(SendDlgItemMessageA(dash, 1108, TBM_GETRANGEMAX, 0, 0), 2);
}

TEST_F(DeviceSettingsLayout, LayoutOfModelsWithoutOneAndOfRimAndWheelDisplays) {
    StartWith({FanatecBase(0x0004, "RIMONE", 1), FanatecBase(0x0001, "RIMFOUR", 4), BusDevice(0x046D, 0xCA03, ""),
               BusDevice(0x1DD2, 0x0C17, "GP2"), BusDevice(0x1DD2, 0x2012, "SWD"), BusDevice(0x1038, 0x1410, "")});
    const LayoutCase cases[] = {
        {"RIMONE", "Fanatec - CSW v2.5 - RIMONE", SegmentColumn, "11100000", "Profiles", true, 3, 9, true},
        {"RIMFOUR", "Fanatec - CSW v2 - RIMFOUR", SegmentColumn, "11100000", "Profiles", true, 3, 0, true},
        {"Momo", "Display - Momo", FullWidth, "11111101", "Left segment profiles", true, 0, 0, false},
        {"GP2", "Precision - GP2 - GP2", SegmentColumn, "01000000", "Profiles", false, 0, 12, false},
        {"SWD", "Bralvik - GP2 - SWD", SegmentColumn, "00000000", "Profiles", false, 0, 12, false},
        {"SRW-S1", "Steelseries - SRW-S1 - SRW-S1", SegmentColumn, "00000000", "Profiles", true, 0, 15, true},
    };
    for (const LayoutCase& c : cases) {
        HWND dialog = OpenDevice(c.serial);
        ASSERT_NE(dialog, nullptr) << c.serial;
        CheckLayout(dialog, c);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
    }
    // With rim 1 the Fanatec's digits sit higher and its LEDs lower.
    HWND rimOne = OpenDevice("RIMONE");
    EXPECT_LT(WindowRect(Item(rimOne, 5000)).top, WindowRect(Item(rimOne, 6000)).top);
    EXPECT_EQ(WindowRect(Item(rimOne, 6001)).left - WindowRect(Item(rimOne, 6000)).left, 25);
    EXPECT_EQ(WindowText(Item(rimOne, 6008)), "Blue 9");
}

TEST_F(DeviceSettingsLayout, ARimChangeClosesTheDialogFromTheMessageLoop) {
    const SimHidId base = StartWith({FanatecBase(0x0E03, "BASE", 2)}).front();
    HWND dialog = OpenDevice("BASE");
    SimHidQueueInput(base, RimReport(1));
    Tick(TimerGamePoll);  // the rim check, inside the output pass
    EXPECT_EQ(Edited().rimId, 1u);
    EXPECT_TRUE(IsWindow(dialog)) << "not closed from inside the pass";
    ClearJournal();
    PumpMessages(50);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 0", "command 7"})) << "the closing preview";
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_FALSE(std::filesystem::exists("global.xml"));
}

}  // namespace
