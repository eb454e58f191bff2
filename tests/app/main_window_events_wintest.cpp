// The main window under Wine with the wheel and button-box events the input polling sends it,
// and the menu bar's commands: the car list and the car switch, page steps, the brightness
// axis, the learning dialog taking the events, and every command reaching its stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/device_settings_dialog_win.h"
#include "app/resource_ids.h"
#include "hardware/ui_command.h"
#include "settings/car_profiles.h"
#include "tests/app/shell_fixture.h"

namespace {

using Entries = std::vector<std::string>;

HWND Item(uint32_t id) { return GetDlgItem(MainWindow, static_cast<int>(id)); }

void SelectRow(uint32_t listId, int row) {
    SendMessageA(Item(listId), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(listId)));
}

// An event as the input polling forwards it.
void SendEvent(uint32_t message, const char* device, uint32_t parameter, uint32_t value) {
    UiCommand event{};
    event.code = message;
    event.parameter = parameter;
    std::snprintf(event.text, UiEventTextLength, "%s", device);
    std::snprintf(event.text + UiEventTextLength, UiEventTextLength, "%s", "Button Box");
    event.value = value;
    SendMessageA(MainWindow, message, 0, reinterpret_cast<LPARAM>(&event));
}

void Press(const char* device, uint32_t button) { SendEvent(MsgButtonEvent, device, button, ButtonPressed); }
void Release(const char* device, uint32_t button) { SendEvent(MsgButtonEvent, device, button, ButtonReleased); }

std::vector<std::string> CarRows() {
    std::vector<std::string> rows;
    HWND list = Item(IdcCarList);
    for (LRESULT row = 0; row < SendMessageA(list, CB_GETCOUNT, 0, 0); ++row) {
        char text[64] = "";
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

const char* const CarsProfile = R"(<config>
  <settings mode="default" joyIDCar="wheel-1" buttonIDCar="5"/>
  <cars><car type="Bravo"/><car type="Alfa"/><car name="no type"/><car type="Charlie"/></cars>
</config>)";

// The first game whose car is chosen in the window (the default record names its own), with
// the profile file of `profile`.
int CarChoosingRow(const char* profile) {
    for (size_t row = 0; row < GameTable.size(); ++row) {
        if (GameTable[row]->CarFromGame) continue;
        WriteFileText(std::string(GameTable[row]->ProfileKey) + ".xml", profile);
        return static_cast<int>(row);
    }
    return -1;
}

using MainWindowEvents = ShellTest;

TEST_F(MainWindowEvents, TheCarListAndTheCarSwitch) {
    ASSERT_TRUE(Start());
    const int row = CarChoosingRow(CarsProfile);
    ASSERT_GT(row, 0);
    SelectRow(IdcProfileList, row);  // chosen by hand: the car list is filled
    EXPECT_EQ(CarRows(), (std::vector<std::string>{"", "Alfa", "Bravo", "Charlie"})) << "sorted, one row per car";
    EXPECT_TRUE(IsWindowEnabled(Item(IdcCarList)));
    EXPECT_TRUE(IsWindowEnabled(Item(IdcLearnCarSwitch)));
    EXPECT_STREQ(CurrentCarName, "") << "row 0";

    std::vector<std::string> names;
    for (int press = 0; press < 5; ++press) {
        Press("wheel-1", 5);
        Release("wheel-1", 5);
        names.push_back(CurrentCarName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alfa", "Bravo", "Charlie", "", "Alfa"})) << "wraps after the last";
    Press("wheel-1", 6);
    Press("wheel-2", 5);
    EXPECT_STREQ(CurrentCarName, "Alfa") << "another button, another device";

    SelectRow(IdcCarList, 3);
    EXPECT_STREQ(CurrentCarName, "Charlie") << "chosen in the list";

    // A game that names its cars (here the default record): the list is disabled and empty,
    // the switch changes nothing.
    SelectRow(IdcProfileList, 0);
    EXPECT_FALSE(IsWindowEnabled(Item(IdcCarList)));
    EXPECT_FALSE(IsWindowEnabled(Item(IdcLearnCarSwitch)));
    EXPECT_TRUE(CarRows().empty());
    Press("wheel-1", 5);
    EXPECT_STREQ(CurrentCarName, "Charlie");
}

TEST_F(MainWindowEvents, PageStepsBothWaysAndTheirLogLines) {
    ASSERT_TRUE(Start());
    DeviceSettings* d = Register(0x0103, "SLI1");
    ASSERT_NE(d, nullptr);
    d->slotCount[GroupSwitchLeft] = 3;
    std::snprintf(d->swln_joy, DeviceTextLength, "box-1");
    d->swln_index = 7;
    std::snprintf(d->swlb_joy, DeviceTextLength, "box-1");
    d->swlb_index = 8;
    ClearJournal();
    std::vector<uint32_t> pages;
    for (uint32_t button : {7u, 7u, 7u, 8u, 8u, 8u}) {
        Press("box-1", button);
        Release("box-1", button);
        pages.push_back(d->shownSlot[OutputLeft]);
    }
    EXPECT_EQ(pages, (std::vector<uint32_t>{1, 2, 0, 2, 1, 0}));
    EXPECT_EQ(JournalOf("command"), Entries(6, "command 4")) << "a blank per press, none per release";
    EXPECT_TRUE(Logged("6: joystick Button Box:box-1 => button 7 => value 128"));
    EXPECT_TRUE(Logged("6: joystick Button Box:box-1 => button 8 => value 0"));
}

TEST_F(MainWindowEvents, ButtonsApplyTheLearnedSlots) {
    ASSERT_TRUE(Start());
    DeviceSettings* d = Register(0x0103, "SLI1");
    d->slotCount[GroupSwitchLeft] = 2;
    ControlMapping& slot = d->slots[GroupSwitchLeft][1];
    std::snprintf(slot.joy, DeviceTextLength, "box-1");
    slot.type = 1;
    slot.index = 3;
    Press("box-1", 3);
    EXPECT_EQ(d->shownSlot[OutputLeft], 1u);
}

TEST_F(MainWindowEvents, TheBrightnessAxis) {
    ASSERT_TRUE(Start());
    DeviceSettings* sli = Register(0x0103, "SLI1");
    DeviceSettings* dash = Register(SimDashProductId, "DASH");
    for (DeviceSettings* d : {sli, dash}) {
        std::snprintf(d->br_joy, DeviceTextLength, "pedals");
        d->br_axel = 50;
        d->br_max = 1023;
    }
    ClearJournal();
    SendEvent(MsgValueEvent, "pedals", 50, 1023);
    SendEvent(MsgValueEvent, "pedals", 50, 511);
    SendEvent(MsgValueEvent, "pedals", 49, 511);
    EXPECT_EQ(JournalOf("brightness"), (Entries{"brightness 0 255", "brightness 1 2", "brightness 0 127",
                                                "brightness 1 0"}));
    EXPECT_TRUE(Logged("7: joystick Button Box:pedals => axel 50 => value 1023"));
}

TEST_F(MainWindowEvents, AVisibleLearningDialogTakesEveryEvent) {
    ASSERT_TRUE(Start());
    SelectRow(IdcProfileList, CarChoosingRow(CarsProfile));
    DeviceSettings* d = Register(0x0103, "SLI1");
    d->slotCount[GroupSwitchLeft] = 3;
    std::snprintf(d->swln_joy, DeviceTextLength, "wheel-1");
    d->swln_index = 5;
    std::snprintf(d->br_joy, DeviceTextLength, "wheel-1");
    d->br_axel = 50;
    d->br_max = 1023;
    learningDialogTakesEvents = true;
    ClearJournal();
    Press("wheel-1", 5);
    SendEvent(MsgValueEvent, "wheel-1", 50, 1023);
    EXPECT_EQ(Journal(), (Entries{"learning button 5", "learning axis 50"}));
    EXPECT_STREQ(CurrentCarName, "") << "no car switch";
    EXPECT_EQ(d->shownSlot[OutputLeft], 0u) << "no page step";
    EXPECT_TRUE(Logged("6: joystick Button Box:wheel-1 => button 5 => value 128")) << "the log line comes first";
}

// ---- the menu bar

struct MenuCase {
    int menu;  // position in the menu bar
    int position;
    Entries entries;
};

void Pick(int menu, int position) {
    SendMessageA(MainWindow, WM_MENUCOMMAND, static_cast<WPARAM>(position),
                 reinterpret_cast<LPARAM>(GetSubMenu(GetMenu(MainWindow), menu)));
}

TEST_F(MainWindowEvents, EveryCommandReachesItsStandIn) {
    ASSERT_TRUE(Start());
    const std::string userDataFolder = UserDataFolder;
    std::snprintf(UserDataFolder, sizeof UserDataFolder, "C:\\users\\racer\\Vornelux");
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    InsertHardwareMenuEntry(0, "0 | SLI-PRO (A1)");
    InsertHardwareMenuEntry(1, "3 | SimDash (B2)");
    const MenuCase cases[] = {
        {0, 0, {"open C:\\users\\racer\\Vornelux"}},
        {0, 1, {std::string("open ") + folder + "\\additional"}},
        {1, 0, {"cars overview"}},
        {2, 1, {"device settings 3"}},
        {2, 0, {"device settings 0"}},
        {3, 0, {"update check"}},
        {3, 1, {"open https://www.vornelux.example/readme"}},
        {3, 2, {"animation forced"}},
        {3, 3, {"timer 7 1000"}},
        {3, 3, {"timer 7 0"}},
        {3, 5, {"configure games"}},
    };
    for (const MenuCase& c : cases) {
        ClearJournal();
        Pick(c.menu, c.position);
        EXPECT_EQ(Journal(), c.entries) << c.menu << "/" << c.position;
    }
    ClearJournal();
    SendMessageA(Item(IdcLearnCarSwitch), BM_CLICK, 0, 0);
    SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(IdcHyperlink, STN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IdcHyperlink)));
    EXPECT_EQ(Journal(), (Entries{"control learning 1065", "open https://www.vornelux.example"}));

    // The diagnostic run waits for the hardware lock; without it, nothing runs.
    MutexHandle lock = HardwareMutex;
    HardwareMutex = nullptr;
    ClearJournal();
    Pick(3, 2);
    HardwareMutex = lock;
    EXPECT_TRUE(Journal().empty());
    std::snprintf(UserDataFolder, sizeof UserDataFolder, "%s", userDataFolder.c_str());
}

TEST_F(MainWindowEvents, AHardwareEntryOpensOnlyADeviceThatIsThere) {
    ASSERT_TRUE(Start());
    InsertHardwareMenuEntry(0, "SLI-PRO (A1)");  // no leading index
    ClearJournal();
    Pick(2, 0);
    EXPECT_EQ(Journal(), Entries{});

    // The real dialog for an index that no registered device has: no dialog on a record that
    // is not there, and the main window stays usable.
    ShellCalls calls = RecordingShellCalls;
    calls.OpenDeviceSettings = OpenDeviceSettingsDialog;
    SetShellCalls(&calls);
    InsertHardwareMenuEntry(1, "7 | SLI-PRO (A1)");
    Pick(2, 1);
    SetShellCalls(&RecordingShellCalls);
    EXPECT_EQ(DeviceDialogWindow, nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    EXPECT_TRUE(LogMentions("GUI: no device with index 7 to configure"));
}

TEST_F(MainWindowEvents, CommandsWhoseWindowIsNotThereDoNothing) {
    ShellCalls withoutDialogs = RecordingShellCalls;
    withoutDialogs.ConfigureGames = nullptr;
    withoutDialogs.OpenDeviceSettings = nullptr;
    withoutDialogs.OpenCarsOverview = nullptr;
    withoutDialogs.OpenControlLearning = nullptr;
    withoutDialogs.RouteEventToLearning = nullptr;
    withoutDialogs.SetDeviceBrightness = nullptr;
    withoutDialogs.OpenWithShell = nullptr;
    withoutDialogs.CheckForUpdate = nullptr;
    SetShellCalls(&withoutDialogs);
    ASSERT_TRUE(Start());
    InsertHardwareMenuEntry(0, "0 | SLI-PRO (A1)");
    DeviceSettings* d = Register(0x0103, "SLI1");
    std::snprintf(d->br_joy, DeviceTextLength, "pedals");
    d->br_max = 1023;
    ClearJournal();
    for (const MenuCase& c : {MenuCase{0, 0, {}}, MenuCase{1, 0, {}}, MenuCase{2, 0, {}}, MenuCase{3, 0, {}},
                              MenuCase{3, 1, {}}, MenuCase{3, 5, {}}})
        Pick(c.menu, c.position);
    SendMessageA(Item(IdcLearnCarSwitch), BM_CLICK, 0, 0);
    SendEvent(MsgValueEvent, "pedals", 0, 1023);
    EXPECT_EQ(Journal(), Entries{});
    EXPECT_TRUE(IsWindowEnabled(MainWindow));
    SetShellCalls(&RecordingShellCalls);
}

}  // namespace
