// The main window's controls under Wine with the real settings code: the settings they show,
// what each switch, list, slider and spinner writes, Save into the profile file and global.xml
// (with the UDP proxy's socket replaced; typed ports too long; a profile file that can't be
// written), the factory restore, a profile chosen by hand, the window's width, and a
// screenshot with the connection panel shown.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/connection_switch.h"
#include "app/resource_ids.h"
#include "app/spinners.h"
#include "games/udp_proxy.h"
#include "settings/car_profiles.h"
#include "settings/global_config.h"
#include "tests/app/shell_fixture.h"
#include "tests/games/udp_loopback.h"
#include "tests/support/window_screenshot.h"

namespace {

HWND Item(uint32_t id) { return GetDlgItem(MainWindow, static_cast<int>(id)); }

void SelectRow(uint32_t listId, int row) {
    SendMessageA(Item(listId), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(listId)));
}

void Click(uint32_t id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }

void SetAddress(uint32_t id, BYTE a, BYTE b, BYTE c, BYTE d) {
    SendMessageA(Item(id), IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

std::string Address(uint32_t id) {
    DWORD address = 0;
    SendMessageA(Item(id), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return std::to_string(FIRST_IPADDRESS(address)) + "." + std::to_string(SECOND_IPADDRESS(address)) + "." +
           std::to_string(THIRD_IPADDRESS(address)) + "." + std::to_string(FOURTH_IPADDRESS(address));
}

bool Checked(uint32_t id) { return IsDlgButtonChecked(MainWindow, static_cast<int>(id)) == BST_CHECKED; }

int Row(uint32_t listId) { return static_cast<int>(SendMessageA(Item(listId), CB_GETCURSEL, 0, 0)); }

std::string Attribute(XmlElement* element, const char* name) {
    const char* text = XmlAttributeText(element, name);
    return text ? text : "(none)";
}

// An attribute of the file's element at the path of element names below the root.
std::string FileAttribute(const char* file, std::vector<const char*> path, const char* name) {
    XmlDocument document;
    if (!XmlLoadFile(document, file, nullptr, 0)) return "(no file)";
    XmlElement* element = XmlFirstChild(document);
    for (const char* step : path) element = XmlFirstChild(element, step);
    return element ? Attribute(element, name) : "(no element)";
}

int RowOfKind(uint32_t kind) {
    for (size_t row = 0; row < GameTable.size(); ++row)
        if (GameTable[row]->Kind == kind && !GameTable[row]->CarFromGame) return static_cast<int>(row);
    return -1;
}

LONG WindowWidth() {
    RECT rect{};
    GetWindowRect(MainWindow, &rect);
    return rect.right - rect.left;
}

LONG RightOf(uint32_t id) {
    RECT window{}, control{};
    GetWindowRect(MainWindow, &window);
    GetWindowRect(Item(id), &control);
    return control.right - window.left;
}

// Where the width animation stops: the last two-pixel step short of the far width.
LONG AnimatedWidth(LONG from, LONG to) {
    LONG last = from;
    if (from < to)
        for (LONG w = from; w < to; w += 2) last = w;
    else
        for (LONG w = from; w > to; w -= 2) last = w;
    return last;
}

const char* const RichProfile = R"(<config>
  <settings mode="default" joyIDCar="wheel-1" buttonIDCar="5">
    <insim ip="10.0.0.7" port="29998" pass="secret" enabled="true"/>
    <outgauge ip="127.0.0.2" port="31000"/>
    <outsim ip="127.0.0.3" port="30501"/>
  </settings>
  <rumble><brakepedals on="yes" threshold="42"/><brakewheel on="no"/><shift on="no"/><engine on="yes"/></rumble>
  <cars><car type="Bravo"/><car type="Alfa"/><car type="Charlie"/></cars>
  <lights><shiftlights frequency="250" flashbrackets="no" rpmperc="77"/><pitlights frequency="300"/>
    <fuelempty percentage="9" frequency="400"/></lights>
</config>)";

using MainWindowControls = ShellTest;

TEST_F(MainWindowControls, ShowTheLoadedSettings) {
    WriteFileText("default.xml", RichProfile);
    WriteFileText(GlobalConfigFileName,
                  R"(<global><devices/><settings version="1" units="imperial" temps="fahrenheit"/></global>)");
    FlashPhaseBytes[0] = 1;
    ASSERT_TRUE(Start());
    struct TextCase {
        uint32_t id;
        const char* text;
    } texts[] = {{IdcShiftPeriod, "250"}, {IdcPitPeriod, "300"}, {IdcFuelPeriod, "400"},     {IdcFuelPercent, "9"},
                 {IdcRpmPercent, "77"},   {IdcInSimPort, "29998"}, {IdcOutGaugePort, "31000"}, {IdcOutSimPort, "30501"},
                 {IdcInSimPassword, "secret"}, {IdcCar, "none"}};
    for (const TextCase& c : texts) EXPECT_EQ(ControlText(MainWindow, c.id), c.text) << c.id;
    EXPECT_EQ(Address(IdcInSimAddress), "10.0.0.7");
    EXPECT_EQ(Address(IdcOutGaugeAddress), "127.0.0.2");
    EXPECT_EQ(Address(IdcOutSimAddress), "127.0.0.3");
    for (uint32_t id : {IdcRumbleBrakePedals, IdcRumbleEngine, IdcInSimEnabled}) EXPECT_TRUE(Checked(id)) << id;
    for (uint32_t id : {IdcRumbleBrakeWheel, IdcRumbleShift, IdcFlashBrackets}) EXPECT_FALSE(Checked(id)) << id;
    EXPECT_TRUE(GetWindowLongA(Item(IdcInSimPassword), GWL_STYLE) & ES_PASSWORD) << "the password shows no clear text";
    EXPECT_EQ(SendMessageA(Item(IdcBrakeThreshold), TBM_GETPOS, 0, 0), 42);
    EXPECT_EQ(Row(IdcUnits), 0);
    EXPECT_EQ(Row(IdcTemps), 1);
    EXPECT_EQ(ImperialUnits, 1);
    EXPECT_EQ(FahrenheitTemps, 1);
    EXPECT_EQ(FlashPhaseBytes[0], 0) << "phases start again from 0";
    EXPECT_FALSE(ControlEnabled(IdcCarList)) << "disabled and emptied at start";
    EXPECT_EQ(SendMessageA(Item(IdcCarList), CB_GETCOUNT, 0, 0), 0);
    for (uint32_t id : {IdcProxyGroup, IdcProxyLabel, IdcProxyAddress, IdcProxyPort}) EXPECT_FALSE(ControlVisible(id));
}

TEST_F(MainWindowControls, SwitchesAndListsWriteTheirSettings) {
    ASSERT_TRUE(Start());
    struct SwitchCase {
        uint32_t id;
        uint8_t* setting;
        XmlElement** element;
        const char* attribute;
    } switches[] = {
        {IdcRumbleBrakePedals, &RumbleBrakePedals, &ProfileBrakePedalsElement, "on"},
        {IdcRumbleBrakeWheel, &RumbleBrakeWheel, &ProfileBrakeWheelElement, "on"},
        {IdcRumbleShift, &RumbleShift, &ProfileShiftElement, "on"},
        {IdcRumbleEngine, &RumbleEngine, &ProfileEngineElement, "on"},
        {IdcFlashBrackets, &FlashBrackets, &ProfileShiftLightsElement, "flashbrackets"},
    };
    for (const SwitchCase& c : switches) {
        const uint8_t before = *c.setting;
        Click(c.id);
        EXPECT_NE(*c.setting, before) << c.id;
        EXPECT_EQ(Checked(c.id), *c.setting != 0) << c.id;
        EXPECT_EQ(Attribute(*c.element, c.attribute), *c.setting ? "yes" : "no") << c.id;
        Click(c.id);
        EXPECT_EQ(*c.setting, before) << c.id;
        EXPECT_EQ(Attribute(*c.element, c.attribute), before ? "yes" : "no") << c.id;
    }
    EXPECT_EQ(SettingsChanged, 1);

    SelectRow(IdcUnits, 0);
    SelectRow(IdcTemps, 1);
    char text[32] = "";
    GetGlobalSetting("units", text, sizeof text);
    EXPECT_STREQ(text, "imperial");
    GetGlobalSetting("temps", text, sizeof text);
    EXPECT_STREQ(text, "fahrenheit");
    EXPECT_EQ(ImperialUnits, 1);
    EXPECT_EQ(FahrenheitTemps, 1);
    SelectRow(IdcUnits, 1);
    SelectRow(IdcTemps, 0);
    GetGlobalSetting("units", text, sizeof text);
    EXPECT_STREQ(text, "metric");
    GetGlobalSetting("temps", text, sizeof text);
    EXPECT_STREQ(text, "celsius");
    EXPECT_FALSE(std::filesystem::exists(GlobalConfigFileName)) << "written only by a save";
}

TEST_F(MainWindowControls, TheBrakeThresholdSliderUnderTheSettingsLock) {
    ASSERT_TRUE(Start());
    HWND slider = Item(IdcBrakeThreshold);
    SendMessageA(slider, TBM_SETPOS, TRUE, 55);
    SendMessageA(MainWindow, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 55), reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(BrakeThreshold, 55u);
    EXPECT_EQ(Attribute(ProfileBrakePedalsElement, "threshold"), "55");

    MutexHandle lock = wConfMutex;
    wConfMutex = nullptr;  // every wait fails
    SendMessageA(slider, TBM_SETPOS, TRUE, 70);
    SendMessageA(MainWindow, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    wConfMutex = lock;
    EXPECT_EQ(BrakeThreshold, 55u);
    EXPECT_EQ(Attribute(ProfileBrakePedalsElement, "threshold"), "55");
}

// ---- spinners

struct SpinnerCase {
    const char* name;
    uint32_t spinner;
    uint32_t edit;
    int slot;
    const char* start;  // the edit's text before the press
    bool up;
    const char* after;
    uint32_t* setting;
    XmlElement** element;
    const char* attribute;
    const char* timer;  // the journal entry of the flash timer; null: none
};

// The press the real spinner reports: an up arrow lowers its position, both ends wrap.
void Press(uint32_t spinner, int slot, bool up) {
    const int last = static_cast<int>(SpinnerLastReport[slot] >> 16);
    const int position = up ? (last == 0 ? 100 : last - 1) : (last == 100 ? 0 : last + 1);
    SendMessageA(MainWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(Item(spinner)));
    SendMessageA(MainWindow, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, position), reinterpret_cast<LPARAM>(Item(spinner)));
}

TEST_F(MainWindowControls, SpinnersStepWithinTheirLimitsAndSetTheFlashTimers) {
    ASSERT_TRUE(Start());
    SpinnerCase cases[] = {
        {"upshift up", IdcShiftSpinner, IdcShiftPeriod, 0, "100", true, "150", &ShiftLightsFrequency,
         &ProfileShiftLightsElement, "frequency", "timer 1000 150"},
        {"upshift at the top", IdcShiftSpinner, IdcShiftPeriod, 0, "5000", true, "5000", &ShiftLightsFrequency,
         &ProfileShiftLightsElement, "frequency", "timer 1000 5000"},
        {"upshift down to 0", IdcShiftSpinner, IdcShiftPeriod, 0, "50", false, "0", &ShiftLightsFrequency,
         &ProfileShiftLightsElement, "frequency", "timer 1000 0"},
        {"upshift at 0", IdcShiftSpinner, IdcShiftPeriod, 0, "0", false, "0", &ShiftLightsFrequency,
         &ProfileShiftLightsElement, "frequency", nullptr},
        {"pit limiter up", IdcPitSpinner, IdcPitPeriod, 1, "150", true, "200", &PitLightsFrequency,
         &ProfilePitLightsElement, "frequency", "timer 1001 200"},
        {"pit limiter down to 0", IdcPitSpinner, IdcPitPeriod, 1, "50", false, "0", &PitLightsFrequency,
         &ProfilePitLightsElement, "frequency", "timer 1001 0"},
        {"fuel flash down", IdcFuelSpinner, IdcFuelPeriod, 2, "250", false, "200", &FuelEmptyFrequency,
         &ProfileFuelEmptyElement, "frequency", "timer 1002 200"},
        {"fuel percent up", IdcFuelPercentSpinner, IdcFuelPercent, 3, "5", true, "6", &FuelEmptyPercentage,
         &ProfileFuelEmptyElement, "percentage", nullptr},
        {"fuel percent at 100", IdcFuelPercentSpinner, IdcFuelPercent, 3, "100", true, "100", &FuelEmptyPercentage,
         &ProfileFuelEmptyElement, "percentage", nullptr},
        {"fuel percent at 0", IdcFuelPercentSpinner, IdcFuelPercent, 3, "0", false, "0", &FuelEmptyPercentage,
         &ProfileFuelEmptyElement, "percentage", nullptr},
        {"rpm percent at 1", IdcRpmPercentSpinner, IdcRpmPercent, 4, "1", false, "1", &RpmPercent,
         &ProfileShiftLightsElement, "rpmperc", nullptr},
        {"rpm percent at 100", IdcRpmPercentSpinner, IdcRpmPercent, 4, "100", true, "100", &RpmPercent,
         &ProfileShiftLightsElement, "rpmperc", nullptr},
        {"rpm percent down", IdcRpmPercentSpinner, IdcRpmPercent, 4, "84", false, "83", &RpmPercent,
         &ProfileShiftLightsElement, "rpmperc", nullptr},
    };
    for (const SpinnerCase& c : cases) {
        SetDlgItemTextA(MainWindow, static_cast<int>(c.edit), c.start);
        ClearJournal();
        Press(c.spinner, c.slot, c.up);
        EXPECT_EQ(ControlText(MainWindow, c.edit), c.after) << c.name;
        EXPECT_EQ(std::to_string(*c.setting), c.after) << c.name;
        EXPECT_EQ(Attribute(*c.element, c.attribute), c.after) << c.name;
        EXPECT_EQ(Journal(), c.timer ? std::vector<std::string>{c.timer} : std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(ShiftLightBlink, 1) << "the shift lights steady once their timer stopped";
    EXPECT_EQ(PitLightBlink, 0) << "the pit-limiter lights steady off";
    EXPECT_EQ(SettingsChanged, 0) << "the spinners are no switch or list";
}

TEST_F(MainWindowControls, SpinnerWrapsAtBothEndsOfItsRange) {
    ASSERT_TRUE(Start());
    auto report = [](int position) {
        SendMessageA(MainWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                     reinterpret_cast<LPARAM>(Item(IdcShiftSpinner)));
        return ControlText(MainWindow, IdcShiftPeriod);
    };
    EXPECT_EQ(report(100), "150") << "from 0 to 100: up";
    EXPECT_EQ(report(0), "100") << "from 100 to 0: down";
    EXPECT_EQ(report(1), "50") << "a rising position: down";
    EXPECT_EQ(report(0), "100") << "a falling position: up";
}

TEST_F(MainWindowControls, TheRealSpinnerArrowKeys) {
    ASSERT_TRUE(Start());
    HWND edit = Item(IdcShiftPeriod);
    SetFocus(edit);
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(edit, WM_KEYUP, VK_UP, 0);
    EXPECT_EQ(ControlText(MainWindow, IdcShiftPeriod), "150");
    SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(edit, WM_KEYUP, VK_DOWN, 0);
    SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(edit, WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(ControlText(MainWindow, IdcShiftPeriod), "50");
    EXPECT_EQ(ShiftLightsFrequency, 50u);
}

// ---- save

TEST_F(MainWindowControls, SaveWritesTheProfileAndGlobalXml) {
    ASSERT_TRUE(Start());
    SetAddress(IdcInSimAddress, 192, 168, 1, 20);
    SetDlgItemTextA(MainWindow, IdcInSimPort, "29990");
    SetDlgItemTextA(MainWindow, IdcInSimPassword, "hunter2");
    CheckDlgButton(MainWindow, IdcInSimEnabled, BST_CHECKED);
    SetAddress(IdcOutGaugeAddress, 10, 0, 0, 2);
    SetDlgItemTextA(MainWindow, IdcOutGaugePort, "30001");
    SetAddress(IdcOutSimAddress, 10, 0, 0, 3);
    SetDlgItemTextA(MainWindow, IdcOutSimPort, "30502");
    SelectRow(IdcUnits, 0);
    Press(IdcShiftSpinner, SpinnerShiftPeriod, true);
    Click(IdcSave);

    struct FileCase {
        std::vector<const char*> path;
        const char* attribute;
        const char* value;
    } profile[] = {
        {{"settings", "insim"}, "ip", "192.168.1.20"}, {{"settings", "insim"}, "port", "29990"},
        {{"settings", "insim"}, "enabled", "true"},    {{"settings", "outgauge"}, "ip", "10.0.0.2"},
        {{"settings", "outgauge"}, "port", "30001"},   {{"settings", "outsim"}, "ip", "10.0.0.3"},
        {{"settings", "outsim"}, "port", "30502"},     {{"lights", "shiftlights"}, "frequency", "150"},
    };
    for (const FileCase& c : profile)
        EXPECT_EQ(FileAttribute("default.xml", c.path, c.attribute), c.value) << c.path.back() << " " << c.attribute;
    EXPECT_EQ(ReadFileText("default.xml").find("hunter2"), std::string::npos) << "the password never in clear";
    EXPECT_EQ(FileAttribute(GlobalConfigFileName, {"settings"}, "units"), "imperial");
    EXPECT_EQ(InSimAddress, "192.168.1.20");
    EXPECT_EQ(InSimPort, 29990);
    EXPECT_EQ(InSimPassword, "hunter2");
    EXPECT_EQ(InSimEnabled, 1);
    EXPECT_EQ(OutGaugeAddress, "10.0.0.2");
    EXPECT_EQ(OutGaugePort, 30001);
    EXPECT_EQ(OutSimAddress, "10.0.0.3");
    EXPECT_EQ(OutSimPort, 30502);

    // What was saved comes back into the controls.
    SetAddress(IdcInSimAddress, 1, 1, 1, 1);
    SetDlgItemTextA(MainWindow, IdcInSimPassword, "");
    ASSERT_TRUE(LoadProfileSettings("default.xml"));
    SettingsToControls();
    EXPECT_EQ(Address(IdcInSimAddress), "192.168.1.20");
    EXPECT_EQ(Address(IdcOutSimAddress), "10.0.0.3");
    EXPECT_EQ(ControlText(MainWindow, IdcInSimPassword), "hunter2");
    EXPECT_EQ(ControlText(MainWindow, IdcShiftPeriod), "150");

    CheckDlgButton(MainWindow, IdcInSimEnabled, BST_UNCHECKED);
    Click(IdcSave);
    EXPECT_EQ(FileAttribute("default.xml", {"settings", "insim"}, "enabled"), "false");
    EXPECT_EQ(InSimEnabled, 0);
}

TEST_F(MainWindowControls, SaveWritesTheFileOfTheSelectedProfile) {
    ASSERT_TRUE(Start());
    const int row = RowOfKind(GameKindOutSim);
    ASSERT_GE(row, 0);
    SendMessageA(Item(IdcProfileList), CB_SETCURSEL, static_cast<WPARAM>(row), 0);  // as detection selects it
    const std::string before = ReadFileText("default.xml");
    Click(IdcSave);
    const std::string file = std::string(GameTable[static_cast<size_t>(row)]->ProfileKey) + ".xml";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(ReadFileText("default.xml"), before);
}

TEST_F(MainWindowControls, APortBeyondItsTypeAndAProfileThatCannotBeWritten) {
    ASSERT_TRUE(Start());
    // A number too long for the setting stops at the end of its type (and so fails the port
    // check of the next connection start); the attribute keeps what was typed.
    SetDlgItemTextA(MainWindow, IdcOutGaugePort, "99999999999");
    SetDlgItemTextA(MainWindow, IdcOutSimPort, "4294967297");
    Click(IdcSave);
    EXPECT_EQ(OutGaugePort, INT32_MAX);
    EXPECT_EQ(OutSimPort, INT32_MAX);
    EXPECT_EQ(FileAttribute("default.xml", {"settings", "outgauge"}, "port"), "99999999999");

    // The selected profile's file is a folder: the failure is logged, the folder stays, and
    // global.xml is still written.
    const int row = RowOfKind(GameKindOutSim);
    ASSERT_GE(row, 0);
    const std::string file = std::string(GameTable[static_cast<size_t>(row)]->ProfileKey) + ".xml";
    ASSERT_TRUE(std::filesystem::create_directory(file));
    std::filesystem::remove(GlobalConfigFileName);
    SendMessageA(Item(IdcProfileList), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    Click(IdcSave);
    EXPECT_TRUE(LogMentions("0: Unable to write profile " + file + ": ")) << file;
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(std::filesystem::exists(GlobalConfigFileName));
}

struct ProxyWindow : ShellTest {
    void TearDown() override {
        CloseProxySocket();
        UdpProxyEnabled = 0;
        UdpProxyPort = 8085;
        std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "0.0.0.0");
        ShellTest::TearDown();
    }
    bool StartWithProxy(const char* port, const char* address) {
        WriteFileText(GlobalConfigFileName, std::string(R"(<global><devices/><settings version="1" )") +
                                                R"(EnableUDPProxyOutput="1" UDPProxyPort=")" + port +
                                                R"(" UDPProxyAddr=")" + address + R"("/></global>)");
        return Start();
    }
};

TEST_F(ProxyWindow, SaveReplacesTheProxyTarget) {
    ASSERT_TRUE(StartWithProxy("9", "127.0.0.9"));
    for (uint32_t id : {IdcProxyGroup, IdcProxyLabel, IdcProxyAddress, IdcProxyPort}) EXPECT_TRUE(ControlVisible(id));
    EXPECT_EQ(Address(IdcProxyAddress), "127.0.0.9");
    EXPECT_EQ(ControlText(MainWindow, IdcProxyPort), "9");

    // The receiver holds the process's only other use of the socket library: a save that
    // ended a use it never began would end the library for the receiver's socket too.
    LoopbackReceiver target;
    SetAddress(IdcProxyAddress, 127, 0, 0, 1);
    SetDlgItemTextA(MainWindow, IdcProxyPort, std::to_string(target.Port).c_str());
    ASSERT_EQ(ProxySocketReady, 0) << "no game: the socket is closed";
    Click(IdcSave);
    EXPECT_EQ(ProxySocketReady, 1);
    EXPECT_STREQ(UdpProxyAddress, "127.0.0.1");
    EXPECT_EQ(UdpProxyPort, target.Port);
    EXPECT_EQ(FileAttribute(GlobalConfigFileName, {"settings"}, "UDPProxyAddr"), "127.0.0.1");
    EXPECT_EQ(FileAttribute(GlobalConfigFileName, {"settings"}, "UDPProxyPort"), std::to_string(target.Port));
    auto datagramArrives = [&] {
        SendUdpProxyPacket();
        std::optional<std::vector<uint8_t>> datagram = target.Receive(2000);
        return datagram && datagram->size() == UdpProxyPacketSize;
    };
    EXPECT_TRUE(datagramArrives()) << "the new target, and the receiver's socket still works";

    Click(IdcSave);  // with the socket open: replaced
    EXPECT_EQ(ProxySocketReady, 1);
    EXPECT_TRUE(datagramArrives());

    MutexHandle lock = wConfMutex;
    wConfMutex = nullptr;
    SetDlgItemTextA(MainWindow, IdcProxyPort, "7777");
    Click(IdcSave);
    wConfMutex = lock;
    EXPECT_EQ(UdpProxyPort, target.Port) << "without the lock the socket is left as it was";
    EXPECT_EQ(FileAttribute(GlobalConfigFileName, {"settings"}, "UDPProxyPort"), "7777");
}

TEST_F(ProxyWindow, ATargetThatIsNoAddressShowsTheBuiltInOne) {
    ASSERT_TRUE(StartWithProxy("0", "localhost"));
    EXPECT_EQ(Address(IdcProxyAddress), "127.0.0.1");
    EXPECT_EQ(ControlText(MainWindow, IdcProxyPort), "8085");
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcSave) + 16, RightOf(IdcInSimGroup) + 16))
        << "the panel is shown whatever the game";
}

// ---- restore, a profile chosen by hand, the width

TEST_F(MainWindowControls, RestoreLoadsTheFactoryProfileAndSavesNothing) {
    WriteFileText("default.xml", RichProfile);
    ASSERT_TRUE(Start());
    LoadedProfileIndex = 0;
    ClearJournal();
    Click(IdcRestoreDefaults);
    EXPECT_EQ(ShiftLightsFrequency, 100u);
    EXPECT_EQ(ControlText(MainWindow, IdcShiftPeriod), "100");
    EXPECT_EQ(Address(IdcInSimAddress), "127.0.0.1");
    EXPECT_EQ(ReadFileText("default.xml"), RichProfile);
    EXPECT_EQ(LoadedProfileIndex, 0u);
    EXPECT_TRUE(JournalOf("timer 100").empty()) << "the flash timers keep their periods";
}

TEST_F(MainWindowControls, AProfileChosenByHand) {
    ASSERT_TRUE(Start());
    const int row = RowOfKind(GameKindOutSim);
    ASSERT_GT(row, 0);
    const std::string file = std::string(GameTable[static_cast<size_t>(row)]->ProfileKey) + ".xml";
    WriteFileText(file, RichProfile);
    const LONG narrow = WindowWidth();

    MutexHandle lock = wConfMutex;
    wConfMutex = nullptr;
    SelectRow(IdcProfileList, row);
    wConfMutex = lock;
    EXPECT_EQ(ShiftLightsFrequency, 100u) << "without the lock nothing changes";
    EXPECT_EQ(LoadedProfileIndex, 0u);
    EXPECT_EQ(WindowWidth(), narrow);

    ClearJournal();
    SelectRow(IdcProfileList, row);
    EXPECT_EQ(ShiftLightsFrequency, 250u);
    EXPECT_EQ(ControlText(MainWindow, IdcShiftPeriod), "250");
    EXPECT_EQ(LoadedProfileIndex, static_cast<uint32_t>(row));
    EXPECT_TRUE(ControlEnabled(IdcCarList)) << "a game whose cars are chosen here";
    EXPECT_STREQ(CurrentCarName, "Alfa");
    EXPECT_TRUE(JournalOf("timer 100").empty()) << "the flash timers keep their periods";
    EXPECT_EQ(WindowWidth(), AnimatedWidth(narrow, RightOf(IdcInSimGroup) + 16)) << "its connection panel";

    SelectRow(IdcProfileList, 0);
    EXPECT_EQ(LoadedProfileIndex, 0u);
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcInSimGroup) + 16, narrow));
}

TEST_F(MainWindowControls, WidthFollowsTheGameAtEachScreenDensity) {
    ASSERT_TRUE(Start());
    const int panelRow = RowOfKind(GameKindOutSim);
    const int sharedMemoryRow = RowOfKind(GameKindSharedMemory);
    RECT window{};
    GetWindowRect(MainWindow, &window);
    RECT version{};
    GetWindowRect(Item(IdcVersion), &version);
    EXPECT_EQ(WindowWidth(), RightOf(IdcSave) + 16) << "96 DPI at start: a margin of 16";
    EXPECT_EQ(window.bottom - window.top, version.bottom - window.top + 16);
    auto lineWidth = [] {
        RECT line{};
        GetWindowRect(Item(IdcVersionLine), &line);
        return line.right - line.left;
    };
    EXPECT_EQ(lineWidth(), WindowWidth() - RightOf(IdcVersion) - 16);

    FitMainWindow(static_cast<size_t>(panelRow));
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcSave) + 16, RightOf(IdcInSimGroup) + 16));
    FitMainWindow(static_cast<size_t>(panelRow));
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcSave) + 16, RightOf(IdcInSimGroup) + 16)) << "already wide";

    ScreenDpi = 144.0f;  // a margin of 21
    FitMainWindow(static_cast<size_t>(sharedMemoryRow));
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcInSimGroup) + 21, RightOf(IdcSave) + 21));
    EXPECT_EQ(lineWidth(), WindowWidth() - RightOf(IdcVersion) - 21);
    FitMainWindow(static_cast<size_t>(panelRow));
    EXPECT_EQ(WindowWidth(), AnimatedWidth(RightOf(IdcSave) + 21, RightOf(IdcInSimGroup) + 21));
    GetWindowRect(MainWindow, &window);
    EXPECT_EQ(window.bottom - window.top, version.bottom - window.top + 21);
}

BOOL CALLBACK CountTooltip(HWND window, LPARAM counter) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == TOOLTIPS_CLASSA) ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

int CountTooltips() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTooltip, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST_F(MainWindowControls, ReadOnlyEditsShowWhiteAndAddressMessagesAreLeftOut) {
    ASSERT_TRUE(Start());
    HDC context = GetDC(MainWindow);
    for (uint32_t id : {IdcShiftPeriod, IdcPitPeriod, IdcFuelPeriod, IdcFuelPercent, IdcRpmPercent}) {
        SetBkColor(context, RGB(1, 2, 3));
        LRESULT brush = SendMessageA(MainWindow, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                                     reinterpret_cast<LPARAM>(Item(id)));
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH))) << id;
        EXPECT_EQ(GetBkColor(context), RGB(255, 255, 255)) << id;
    }
    ReleaseDC(MainWindow, context);

    // Messages whose lParam is an address to write to or read from: whoever sent them, they
    // change nothing.
    constexpr UINT GetItemText = 0x402;
    char buffer[256] = "untouched";
    EXPECT_EQ(SendMessageA(MainWindow, GetItemText, IdcStatus, reinterpret_cast<LPARAM>(buffer)), FALSE);
    EXPECT_STREQ(buffer, "untouched");
    const int before = CountTooltips();
    EXPECT_EQ(SendMessageA(MainWindow, MsgSetToolTip, IdcStatus, reinterpret_cast<LPARAM>("a tip")), FALSE);
    EXPECT_EQ(CountTooltips(), before);
}

TEST_F(MainWindowControls, ScreenshotWithTheConnectionPanel) {
    WriteFileText("default.xml", RichProfile);
    ASSERT_TRUE(Start());
    FitMainWindow(static_cast<size_t>(RowOfKind(GameKindOutSim)));
    PumpMessages(300);
    std::string path = SaveWindowScreenshot(MainWindow, "main_window_connection_panel");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadFileText(path).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
