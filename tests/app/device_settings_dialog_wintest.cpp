// The device settings dialog under Wine, opened for devices registered on the simulated bus and
// driven with the messages of a user's clicks: the switches, the page counts, the digit and LED
// buttons with their function lists, the brightness, the colour, the preview, both close paths
// and the learn buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/device_functions.h"
#include "app/device_settings_dialog_win.h"
#include "tests/app/dialog_window_fixture.h"

namespace {

using DeviceSettingsDialog = DialogWindowTest;

// The preview runs at once: the opening selects LED 0, the timer blinks it, closing darkens it.
TEST_F(DeviceSettingsDialog, PreviewTimerAndTheClosePaths) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    EXPECT_EQ(ActiveDialog, dialog);
    EXPECT_EQ(WindowText(Item(dialog, 1158)), "Left Blue");
    EXPECT_EQ(SelectedItems(dialog, 1100), (std::vector<std::string>{"Signal Left", "Upshift", "Warning ABS"}));
    SendMessageA(dialog, WM_TIMER, DeviceDialogTimer, 0);
    SendMessageA(dialog, WM_TIMER, DeviceDialogTimer, 0);
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 0", "command 7", "command 0", "command 7"}));

    ClearJournal();
    {
        DestroyWatch watch(dialog);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(mainEnabledAtDestroy, 1) << "the dialog's end activates the main window, no other program's";
    }
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetActiveWindow(), MainWindow);
    EXPECT_EQ(ActiveDialog, MainWindow);
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 0", "command 7"}));
    EXPECT_FALSE(std::filesystem::exists("global.xml")) << "the title bar's close saves nothing";

    dialog = OpenDevice("SLIPRO");
    EXPECT_EQ(ActiveDialog, dialog);
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_EQ(GetActiveWindow(), MainWindow);
    ASSERT_TRUE(std::filesystem::exists("global.xml")) << "Close saves";
    EXPECT_NE(ReadFileText("global.xml").find("SLIPRO"), std::string::npos);
}

TEST_F(DeviceSettingsDialog, ClearingTheOutputSwitchSendsTheDeviceOffOnce) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    ASSERT_EQ(SendDlgItemMessageA(dialog, 1144, BM_GETCHECK, 0, 0), BST_CHECKED);
    SimHidClearWrites();
    Click(dialog, 1144);
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 3"}));
    EXPECT_EQ(Edited().outputOff, 1);
    EXPECT_EQ(SimHidWrites().size(), 1u) << "its off report";
    Click(dialog, 1144);
    EXPECT_EQ(JournalOf("command").size(), 1u) << "ticking sends nothing";
    EXPECT_EQ(Edited().outputOff, 0);
    Click(dialog, 1147);
    EXPECT_EQ(Edited().clockOff, 1);
    EXPECT_EQ(JournalOf("command").size(), 2u);
}

TEST_F(DeviceSettingsDialog, SetStoresThePageCountAndRefillsTheLists) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    struct Case {
        const char* typed;
        uint32_t count;
    } cases[] = {{"", 1}, {"7", 7}, {"25", 20}, {"abc", 1}};
    for (const Case& c : cases) {
        SetDlgItemTextA(dialog, 1155, c.typed);
        Click(dialog, 1157);
        EXPECT_EQ(Edited().slotCount[GroupSwitchRight], c.count) << c.typed;
        EXPECT_EQ(ControlText(dialog, 1155), std::to_string(c.count));
        EXPECT_EQ(ListItems(dialog, 1122).size(), c.count);
    }
    EXPECT_EQ(ListItems(dialog, 1122).back(), "Profile 01");
    SetDlgItemTextA(dialog, 1141, "3");
    Click(dialog, 1152);
    EXPECT_EQ(ListItems(dialog, 1119), (std::vector<std::string>{"Profile 01", "Profile 02", "Profile 03"}));
    EXPECT_EQ(SelectedItem(dialog, 1119), "Profile 01");
}

TEST_F(DeviceSettingsDialog, ChoosingAPageShowsItAndItsControl) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    EXPECT_EQ(ControlText(dialog, 1160), "Left switch - Profile 01");
    EXPECT_EQ(ControlText(dialog, 1161), "none");
    ControlMapping& slot = Edited().slots[GroupSwitchRight][0];
    std::strcpy(slot.joy, "BOX");
    std::strcpy(slot.joyname, "Button box");
    slot.type = 1;
    slot.index = 12;
    ChooseItem(dialog, 1122, "Profile 01");
    EXPECT_EQ(SelectedGroup, GroupSwitchRight);
    EXPECT_EQ(Edited().shownGroup[OutputRight], GroupSwitchRight);
    EXPECT_EQ(ControlText(dialog, 1160), "Right switch - Profile 01");
    EXPECT_EQ(ControlText(dialog, 1161), "B-12 - Button box");
    EXPECT_EQ(SelectedItem(dialog, 1119), "") << "the other lists lose their selection";
    EXPECT_EQ(JournalOf("command").front(), "command 4");
    // The right display's first digit: the stored lap time there is selected.
    EXPECT_EQ(SelectedDigit, 6u);
    EXPECT_EQ(SelectedItem(dialog, 1084), "[6] Laptime");

    // A page list of a group without slots has no selection: page 0, not an error value.
    Notify(dialog, 1121, LBN_SELCHANGE);
    EXPECT_EQ(SelectedGroup, GroupPeekRight);
    EXPECT_EQ(SelectedPage, 0u);
    EXPECT_EQ(Edited().shownSlot[OutputRight], 0u);
}

TEST_F(DeviceSettingsDialog, DigitClicksOfferAtMostTheFreeDigits) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    // The SLI-PRO's first page: fuel at digit 0 and speed at digit 3, each taking the next two.
    Click(dialog, 5003);
    EXPECT_EQ(SelectedDigit, 3u);
    EXPECT_EQ(SelectedItem(dialog, 1084), "[3] Speed") << "the whole name, not \"[3] Speed (no zeros)\"";
    for (const std::string& item : ListItems(dialog, 1084)) {
        if (item == "(none)") continue;
        EXPECT_LE(FindDisplayModeByName(item.c_str())->digits, 3u) << item;
    }
    Click(dialog, 5006);
    EXPECT_EQ(SelectedDigit, 3u) << "a digit of the other display is ignored";
    Click(dialog, 5004);
    EXPECT_EQ(SelectedDigit, 3u) << "a taken digit is not selected";
    EXPECT_GT(ListItems(dialog, 1084).size(), 1u) << "its list is filled all the same";

    Click(dialog, 5003);
    ChooseItem(dialog, 1084, "(none)");
    Click(dialog, 5004);
    EXPECT_EQ(SelectedDigit, 4u) << "free once the speed is gone";
    EXPECT_EQ(SelectedItem(dialog, 1084), "(none)");
    std::vector<std::string> items = ListItems(dialog, 1084);
    EXPECT_NE(std::find(items.begin(), items.end(), "[2] Sector"), items.end());
    EXPECT_EQ(std::find(items.begin(), items.end(), "[3] Speed"), items.end()) << "two digits are free from digit 4";
    EXPECT_FALSE(SaveWindowScreenshot(dialog, "device_settings_digit_selected").empty());
}

TEST_F(DeviceSettingsDialog, SpeedOnAFanatecWheelBlocksTheNextTwoDigits) {
    StartWith({FanatecBase(0x0E03, "BASE", 2)});
    HWND dialog = OpenDevice("BASE");
    Click(dialog, 5000);
    ChooseItem(dialog, 1084, "[3] Speed");
    ControlMapping& slot = Edited().slots[GroupSwitchLeft][0];
    EXPECT_EQ(slot.functions[0].type, 10u);
    EXPECT_EQ(Edited().digitUsed[1], 1);
    EXPECT_EQ(Edited().digitUsed[2], 1);
    EXPECT_EQ(SelectedItem(dialog, 1084), "[3] Speed") << "the list refilled and reselected";
    Click(dialog, 5001);
    EXPECT_EQ(SelectedDigit, 0u) << "digit 1 can't be selected";
    Click(dialog, 5000);
    ChooseItem(dialog, 1084, "(none)");
    EXPECT_EQ(Edited().digitUsed[1], 0);
    Click(dialog, 5001);
    EXPECT_EQ(SelectedDigit, 1u);
    EXPECT_EQ(ListItems(dialog, 1084), (std::vector<std::string>{"(none)", "[2] Gear", "[2] Sector"}));
}

TEST_F(DeviceSettingsDialog, AFullPageRefusesTheSixtyFifthFunction) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    ControlMapping& slot = Edited().slots[GroupSwitchLeft][0];
    while (slot.functionCount < FunctionsPerSlot) slot.functions[slot.functionCount++] = {NoDigitPosition, 4};
    Click(dialog, 5000);
    ChooseItem(dialog, 1084, "[2] Sector");
    ASSERT_EQ(askedBoxes.size(), 1u);
    EXPECT_EQ(askedBoxes[0].text, "Max functions reached for device");
    EXPECT_EQ(askedBoxes[0].caption, "Maxed out");
    EXPECT_EQ(askedBoxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(slot.functionCount, 64u);
    EXPECT_EQ(slot.functions[3].type, 22u) << "not even the function at the digit is replaced";
    EXPECT_EQ(SelectedItem(dialog, 1084), "[3] Fuel %");
}

TEST_F(DeviceSettingsDialog, LedFunctionsOfTheSelectedLed) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    Click(dialog, 6007);
    EXPECT_EQ(SelectedLed, 7u);
    EXPECT_EQ(ControlText(dialog, 1158), "External 2");
    EXPECT_EQ(SelectedItems(dialog, 1100), (std::vector<std::string>{"(none)"}));
    ToggleItem(dialog, 1100, "Warning ABS");
    EXPECT_EQ(Edited().ledlight[7], 0x8u);
    EXPECT_EQ(SelectedItems(dialog, 1100), (std::vector<std::string>{"Warning ABS"}));
    ToggleItem(dialog, 1100, "Revleds 100%");
    EXPECT_EQ(Edited().ledlight2[7], 0x100u);
    ToggleItem(dialog, 1100, "(none)");
    EXPECT_EQ(Edited().ledlight[7] | Edited().ledlight2[7], 0u);
    EXPECT_EQ(SelectedItems(dialog, 1100), (std::vector<std::string>{"(none)"}));
    ClearJournal();
    SendMessageA(dialog, WM_TIMER, DeviceDialogTimer, 0);
    EXPECT_EQ(JournalOf("command").size(), 2u) << "the preview blinks the selected LED";
    Notify(dialog, 6040, BN_CLICKED);
    EXPECT_EQ(SelectedLed, 7u) << "no LED 40";
}

TEST_F(DeviceSettingsDialog, BrightnessRestoreAndClearing) {
    StartWith({BusDevice(0x16D0, 0x06C4, "DASH")});
    HWND dialog = OpenDevice("DASH");
    HWND trackbar = Item(dialog, 1108);
    SendMessageA(trackbar, TBM_SETPOS, TRUE, 1);
    SendMessageA(dialog, WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(trackbar));
    EXPECT_EQ(Edited().brightness, 1);
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 0", "command 7"}));
    ClearJournal();
    SetDeviceBrightness(Edited(), 1);
    SetDeviceBrightness(Edited(), 256);
    EXPECT_TRUE(JournalOf("command").empty());
    SetDeviceBrightness(Edited(), 2);
    EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 2) << "the dialog's trackbar follows";

    Edited().br_max = 1023;
    Click(dialog, 1144);  // output off: the restore leaves the check box as it is
    Click(dialog, 1106);
    EXPECT_EQ(Edited().brightness, 150);
    EXPECT_EQ(Edited().br_max, 0);
    EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 2) << "150 shown within the SimDash's range";
    EXPECT_EQ(SendDlgItemMessageA(dialog, 1144, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    std::strcpy(Edited().swlb_joy, "BOX");
    boxAnswer = IDNO;
    Click(dialog, 1170);
    ASSERT_EQ(askedBoxes.size(), 1u);
    EXPECT_EQ(askedBoxes[0].caption, "Clear assigned controls");
    EXPECT_EQ(askedBoxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_STREQ(Edited().swlb_joy, "BOX");
    boxAnswer = IDYES;
    Click(dialog, 1170);
    EXPECT_STREQ(Edited().swlb_joy, "");
}

TEST_F(DeviceSettingsDialog, TheLcdColourIsPickedAndSent) {
    StartWith({BusDevice(0x16D0, 0x06C4, "DASH")});
    HWND dialog = OpenDevice("DASH");
    Edited().lcdR = 10;
    Edited().lcdG = 20;
    Edited().lcdB = 30;
    Click(dialog, 1149);
    EXPECT_EQ(askedColour.hwndOwner, dialog);
    EXPECT_EQ(askedColour.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(askedColour.Flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
    EXPECT_TRUE(JournalOf("command").empty()) << "cancel changes nothing";
    colourChosen = TRUE;
    pickedColour = RGB(255, 0, 128);
    Click(dialog, 1149);
    EXPECT_EQ(Edited().lcdR, 255u);
    EXPECT_EQ(Edited().lcdG, 0u);
    EXPECT_EQ(Edited().lcdB, 128u);
    EXPECT_EQ(JournalOf("command"), (std::vector<std::string>{"command 0", "command 7"}));
}

TEST_F(DeviceSettingsDialog, LearnButtonsOpenTheLearningDialog) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    Click(dialog, 1128);
    EXPECT_EQ(LearnMode, 1128u);
    EXPECT_EQ(LearnListIndex, 3u);
    EXPECT_EQ(SelectedGroup, 3u);
    ASSERT_TRUE(LearnDialogWindow && IsWindowVisible(LearnDialogWindow));
    EXPECT_EQ(GetWindow(LearnDialogWindow, GW_OWNER), dialog);
    HWND learning = LearnDialogWindow;
    Click(dialog, 1081);
    EXPECT_EQ(LearnMode, 1081u);
    EXPECT_EQ(LearnListIndex, 3u) << "kept";
    EXPECT_NE(LearnDialogWindow, learning) << "a new dialog every time";
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(learning)) << "owned by the device settings dialog";
}

// What names no device, no digit, no LED and no choice changes nothing.
TEST_F(DeviceSettingsDialog, WhatNamesNothingIsIgnored) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    OpenDeviceSettingsDialog(7);
    EXPECT_EQ(DeviceDialogWindow, nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_TRUE(Logged("2: GUI: no device with index 7 to configure"));

    HWND dialog = OpenDevice("SLIPRO");
    Click(dialog, 5003);
    const std::vector<std::string> offered = ListItems(dialog, 1084);
    for (uint32_t id : {5044u, 5999u, 6032u, 7000u}) Notify(dialog, id, BN_CLICKED);
    EXPECT_EQ(SelectedDigit, 3u);
    EXPECT_EQ(SelectedLed, 0u);
    EXPECT_EQ(ListItems(dialog, 1084), offered);

    // A selection change without a selection chose neither a function nor "(none)".
    const ControlMapping& slot = Edited().slots[GroupSwitchLeft][0];
    const uint32_t functions = slot.functionCount;
    SendDlgItemMessageA(dialog, 1084, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Notify(dialog, 1084, LBN_SELCHANGE);
    EXPECT_EQ(slot.functionCount, functions);
    EXPECT_EQ(slot.functions[4].index, 3u);
    EXPECT_EQ(slot.functions[4].type, 10u) << "the speed stays at digit 3";

    // The hidden trackbar has ticks; the brightness trackbar has none.
    EXPECT_EQ(GetWindowLongA(Item(dialog, 1109), GWL_STYLE) & TBS_NOTICKS, 0);
    EXPECT_NE(GetWindowLongA(Item(dialog, 1108), GWL_STYLE) & TBS_NOTICKS, 0);
}

// A stored record may count more slots than a group holds: the lists, the clearing and the
// learning stay within the 128.
TEST_F(DeviceSettingsDialog, StoredSlotCountsBeyondAGroupStayWithinIt) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    Edited().slotCount[GroupPeekLeft] = 300;
    FillProfileCombos(dialog);
    const std::vector<std::string> pages = ListItems(dialog, 1120);
    EXPECT_EQ(pages.size(), 128u);
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Profile 128"), pages.end());
    boxAnswer = IDYES;
    Click(dialog, 1170);
    EXPECT_STREQ(Edited().slots[GroupPeekLeft][127].joy, "");

    // The list sorts "Profile 100" before "Profile 11": the item chosen names the page.
    ChooseItem(dialog, 1120, "Profile 100");
    EXPECT_EQ(SelectedPage, 99u);
    EXPECT_EQ(Edited().shownSlot[OutputLeft], 99u);
    EXPECT_EQ(ControlText(dialog, 1160), "Left peek - Profile 100");
}

// A button's image is decoded again only when its state changes.
TEST_F(DeviceSettingsDialog, ButtonImagesChangeOnlyWithTheirState) {
    StartWith({BusDevice(0x1DD2, 0x0103, "SLIPRO")});
    HWND dialog = OpenDevice("SLIPRO");
    const auto image = [&](uint32_t id) {
        return SendDlgItemMessageA(dialog, static_cast<int>(id), BM_GETIMAGE, IMAGE_BITMAP, 0);
    };
    const LRESULT takenDigit = image(5001), otherDisplay = image(5007), led = image(6001);
    ASSERT_NE(takenDigit, 0);
    ChooseItem(dialog, 1119, "Profile 01");
    Click(dialog, 6000);
    EXPECT_EQ(image(5001), takenDigit) << "still taken on the shown display";
    EXPECT_EQ(image(5007), otherDisplay);
    EXPECT_EQ(image(6001), led);
    ChooseItem(dialog, 1122, "Profile 01");
    EXPECT_NE(image(5001), takenDigit) << "now on the other display";
    Click(dialog, 6001);
    EXPECT_NE(image(6001), led) << "now selected";
}

}  // namespace
