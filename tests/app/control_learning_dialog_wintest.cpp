// The control-learning dialog under Wine: opened by the main window and by the device settings
// dialog, fed the events the main window hands it while it is visible, its rows, and what
// "Assign" stores in the device's record.
#include <gtest/gtest.h>

#include "app/device_settings_dialog_win.h"
#include "hardware/learned_controls.h"
#include "tests/app/control_events.h"
#include "settings/settings_state.h"
#include "tests/app/dialog_window_fixture.h"

namespace {

struct ControlLearningDialog : DialogWindowTest {
    HWND device = nullptr;

    void TearDown() override {
        InitSettingsDefaults();
        DialogWindowTest::TearDown();
    }
    void OpenFor(uint32_t learnButton) {
        StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
        device = OpenDevice("SLIPRO");
        Click(device, learnButton);
        ASSERT_TRUE(LearnDialogWindow && IsWindowVisible(LearnDialogWindow));
    }
    static bool Press(uint32_t button, const char* box = "BOX1") {
        const bool down = RouteLearningEvent(ControlEvent(box, "Button box", button, ButtonPressed), ControlKindButton);
        const bool up = RouteLearningEvent(ControlEvent(box, "Button box", button, ButtonReleased), ControlKindButton);
        return down && up;
    }
    static void Move(uint32_t usage, uint32_t value) {
        RouteLearningEvent(ControlEvent("WHEEL", "Wheel base", usage, value), ControlKindAxis);
    }
    static HWND Rows() { return Item(LearnDialogWindow, IdcLearnedControls); }
    static int RowCount() { return static_cast<int>(SendMessageA(Rows(), LVM_GETITEMCOUNT, 0, 0)); }
    static void Assign() { Notify(LearnDialogWindow, IdcAssign, BN_CLICKED); }
};

TEST_F(ControlLearningDialog, ButtonsFiveThreeFiveMakeOneRowAndTwoSlots) {
    OpenFor(1128);
    EXPECT_TRUE(Press(5));
    EXPECT_TRUE(Press(3));
    EXPECT_TRUE(Press(5));
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(ListViewRow(Rows(), 0, 6), (std::vector<std::string>{"Button box", "0", "3", "5", "5", "2"}));
    EXPECT_FALSE(SaveWindowScreenshot(LearnDialogWindow, "control_learning").empty());

    SelectListViewRow(Rows(), 0);
    HWND learning = LearnDialogWindow;
    Assign();
    EXPECT_FALSE(IsWindow(learning));
    EXPECT_EQ(Edited().slotCount[GroupSwitchRight], 2u);
    EXPECT_EQ(Edited().slots[GroupSwitchRight][0].index, 3u) << "button 3 first";
    EXPECT_EQ(Edited().slots[GroupSwitchRight][1].index, 5u);
    EXPECT_STREQ(Edited().slots[GroupSwitchRight][1].joyname, "Button box");
    EXPECT_EQ(ListItems(device, 1122).size(), 2u) << "the device dialog's lists refreshed";
    EXPECT_FALSE(RouteLearningEvent(ControlEvent("BOX1", "Button box", 1, ButtonPressed), ControlKindButton))
        << "no learning dialog: the main window handles the event";
}

TEST_F(ControlLearningDialog, AxesAndDevicesMakeRowsOfTheirOwn) {
    OpenFor(1125);
    for (uint32_t v = 0; v < 40; ++v) Move(0x30, 500 + v);
    Move(0x31, 9);
    Press(1, "BOX1");
    Press(1, "BOX2");
    ASSERT_EQ(RowCount(), 4);
    EXPECT_EQ(ListViewRow(Rows(), 0, 6), (std::vector<std::string>{"Wheel base", "48", "500", "539", "539", "40"}));
    EXPECT_EQ(ListViewRow(Rows(), 1, 2)[1], "49");
    SelectListViewRow(Rows(), 0);
    Assign();
    EXPECT_EQ(Edited().slotCount[GroupSwitchLeft], 40u);
    EXPECT_EQ(Edited().slots[GroupSwitchLeft][39].value, 539u);
}

TEST_F(ControlLearningDialog, ButtonListsTakeNoAxesAndAssignWithoutASelectionStoresNothing) {
    OpenFor(1127);
    Move(0x30, 12);
    EXPECT_EQ(RowCount(), 0) << "\"Learn buttons\" takes no axes";
    Press(2);
    const uint32_t before = Edited().slotCount[GroupPeekRight];
    HWND learning = LearnDialogWindow;
    Assign();
    EXPECT_FALSE(IsWindow(learning));
    EXPECT_EQ(Edited().slotCount[GroupPeekRight], before);
}

TEST_F(ControlLearningDialog, TheBrightnessAxisKeepsItsLargestValue) {
    OpenFor(1081);
    Press(4);
    for (uint32_t v : {200u, 900u, 40u}) Move(0x32, v);
    ASSERT_EQ(RowCount(), 1) << "buttons are no brightness control";
    SelectListViewRow(Rows(), 0);
    Assign();
    EXPECT_STREQ(Edited().br_joy, "WHEEL");
    EXPECT_EQ(Edited().br_axel, 0x32);
    EXPECT_EQ(Edited().br_max, 900);
}

TEST_F(ControlLearningDialog, PageStepsAndTheCarSwitchAreStoredAtOnceAndHideTheDialog) {
    OpenFor(1154);
    HWND learning = LearnDialogWindow;
    Move(0x30, 100);
    EXPECT_TRUE(IsWindowVisible(learning)) << "an axis is no page step";
    EXPECT_FALSE(Press(7, "BOX9")) << "the press is stored, its release finds the dialog hidden";
    EXPECT_STREQ(Edited().swrn_joy, "BOX9");
    EXPECT_EQ(Edited().swrn_index, 7);
    EXPECT_TRUE(IsWindow(learning) && !IsWindowVisible(learning)) << "hidden, not destroyed";

    OpenControlLearningDialog(MainWindow, 1065);
    EXPECT_EQ(GetWindow(LearnDialogWindow, GW_OWNER), MainWindow);
    EXPECT_TRUE(RouteLearningEvent(ControlEvent("WHEEL7", "Wheel base", 11, ButtonPressed), ControlKindButton));
    EXPECT_STREQ(CarSwitchControlName, "WHEEL7");
    EXPECT_EQ(CarSwitchControlId, 11u);
    EXPECT_FALSE(IsWindowVisible(LearnDialogWindow));
}

// After a deactivation the list keeps its rows while the moved controls start again; a selected
// row that no moved control stands behind stores nothing.
TEST_F(ControlLearningDialog, ARowBeyondTheMovedControlsStoresNothing) {
    OpenFor(1129);
    Press(1, "BOX1");
    Press(2, "BOX2");
    ASSERT_EQ(RowCount(), 2);
    SendMessageA(LearnDialogWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(MovedControls.empty());
    Press(6, "BOX3");
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(ListViewRow(Rows(), 0, 6), (std::vector<std::string>{"Button box", "0", "6", "6", "6", "1"}))
        << "the new control's numbers in the old row";
    const uint32_t before = Edited().slotCount[GroupSwitchLcd];
    SelectListViewRow(Rows(), 1);
    Assign();
    EXPECT_EQ(Edited().slotCount[GroupSwitchLcd], before);
}

}  // namespace
