// The UI-command bridge: registrations with their labels and Hardware-menu entries, the end
// marker, rim changes, check boxes, shown controls and forwarding to the main window. Under
// Wine the window is a real hidden one with a real menu.
#include "hardware/ui_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardware/hardware_fixture.h"

namespace {

struct UiCommands : HardwareTest {};

UiCommand Registration(uint32_t productId, const char* text, uint32_t value = 0) {
    UiCommand command{};
    command.code = UiCmdRegisterDevice;
    command.parameter = productId;
    command.value = value;
    std::snprintf(command.text, sizeof command.text, "%s", text);
    return command;
}

void SendRegistration(uint32_t productId, const char* text, uint32_t value = 0) {
    UiCommand command = Registration(productId, text, value);
    HandleUiCommand(command);
}

TEST_F(UiCommands, EveryRegisteredProductIdGetsItsLabel) {
    struct Case {
        uint32_t productId;
        const char* label;  // null: no menu entry
    } cases[] = {
        {0x0001, "0 | Fanatec CSW v2 (X)"},
        {0x0004, "0 | Fanatec CSW v2 (X)"},
        {0x0006, "0 | Fanatec DD1 (X)"},
        {0x0007, "0 | Fanatec DD2 (X)"},
        {0x0102, "0 | SLI-M (X)"},
        {0x0103, "0 | SLI-PRO (X)"},
        {0x0202, "0 | SimPrecision Formula Rim (X)"},
        {0x2011, "0 | SimPrecision Formula Rim (X)"},
        {0x038E, "0 | Fanatec CSW (X)"},
        {0x06C4, "0 | SimDash (X)"},
        {0x0C17, "0 | SimPrecision Wheel Display (X)"},
        {0x0E03, "0 | Fanatec CSL E WB (X)"},
        {0x0E04, "0 | Fanatec CSL Elite PS4 (X)"},
        {0x1110, "0 | SLI-F1 (X)"},
        {0x1410, "0 | Steelseries SRW-S1 (X)"},
        {0x1839, nullptr},
        {0x183B, nullptr},
        {0x2010, "0 | Steering Wheel Display (X)"},
        {0x2012, "0 | Steering Wheel Display (X)"},
        {0x6909, "0 | Hardcore Simracing 8 Segment (X)"},
        {0x8AB1, "0 | SymProjects PROSHIFT (X)"},
        {0x9999, "0 | Fanatec Wheel (X)"},
        {0xB689, "0 | Thrustmaster PC-Racer (X)"},
        {0xB696, "0 | Thrustmaster PC-Racer Advanced (X)"},
        {0xC24F, "0 | Logitech G29 (X)"},
        {0xC266, nullptr},
        {0xC26E, nullptr},
        {0xC29B, "0 | Logitech G27 (X)"},
        {0xCA03, nullptr},  // no label at all: registered without an entry
        {0x1234, nullptr},
    };
    for (const Case& c : cases) {
        CloseTestMainWindow();
        OpenTestMainWindow();
        FreeDeviceSettings();
        DeviceCount = 0;
        SendRegistration(c.productId, "X");
        std::vector<std::string> expected;
        if (c.label) expected.push_back(c.label);
        EXPECT_EQ(HardwareMenuLabels(), expected) << std::hex << c.productId;
        EXPECT_EQ(DeviceCount, 1u) << std::hex << c.productId;
        ASSERT_NE(DeviceSettingsTable[0], nullptr);
        EXPECT_EQ(DeviceSettingsTable[0]->productId, c.productId);
    }
}

TEST_F(UiCommands, EntriesAreInsertedAtTheDeviceIndex) {
    SendRegistration(0x0103, "S1");
    SendRegistration(0x1839, "P1");  // index 1, no entry
    SendRegistration(0x06C4, "D1");
    EXPECT_EQ(HardwareMenuLabels(), (std::vector<std::string>{"0 | SLI-PRO (S1)", "2 | SimDash (D1)"}));
    EXPECT_EQ(HardwareMenuIds(), (std::vector<uint32_t>{CmdDeviceEntry, CmdDeviceEntry}));
    EXPECT_EQ(DeviceCount, 3u);
    EXPECT_STREQ(DeviceSettingsTable[1]->serial, "P1");
}

TEST_F(UiCommands, LongRegistrationTextIsCutToTheLabel) {
    std::string serial(1000, 'S');
    SendRegistration(0x0103, serial.c_str());
    std::vector<std::string> labels = HardwareMenuLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].size(), 255u);
    EXPECT_EQ(labels[0].rfind("0 | SLI-PRO (SSS", 0), 0u);
}

TEST_F(UiCommands, WheelBasesKeepTheirRimId) {
    struct Case {
        uint32_t productId;
        uint32_t rimId;
    } cases[] = {{0x0001, 5}, {0x0004, 5}, {0x0006, 5}, {0x0007, 5}, {0x038E, 5},
                 {0x0E03, 5}, {0x0E04, 5}, {0x9999, 0}, {0x1839, 0}, {0x0103, 0}};
    for (const Case& c : cases) {
        FreeDeviceSettings();
        DeviceCount = 0;
        SendRegistration(c.productId, "F1", 5);
        ASSERT_NE(DeviceSettingsTable[0], nullptr);
        EXPECT_EQ(DeviceSettingsTable[0]->rimId, c.rimId) << std::hex << c.productId;
    }
}

TEST_F(UiCommands, EleventhRegistrationIsRefused) {
    for (int i = 0; i < 10; ++i) SendRegistration(0x0103, "S");
    SendRegistration(0x06C4, "D11");
    EXPECT_EQ(DeviceCount, 10u);
    EXPECT_EQ(DeviceSettingsList.size(), 10u);
    EXPECT_EQ(HardwareMenuLabels().size(), 10u);
    EXPECT_TRUE(Logged("0: Maximum number of supported devices exceeded (10)"));
    EXPECT_FALSE(LogMentions("No room for another device")) << "refused before any settings record";
    SendRegistration(EnumerationEndMarker, "");
    EXPECT_EQ(DevicesReady, 1);
}

TEST_F(UiCommands, EndMarkerSetsReadyWithNoDevices) {
    PostUiText(UiCmdRegisterDevice, EnumerationEndMarker, "");
    EXPECT_EQ(DevicesReady, 1);
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_TRUE(DeviceSettingsList.empty());
    EXPECT_TRUE(HardwareMenuLabels().empty());
}

// The rim change comes from inside the output pass: the dialog's close is posted, so that it
// runs from the message loop, not within the pass.
TEST_F(UiCommands, RimChangePostsTheDeviceDialogsCloseAndStoresTheRim) {
    SendRegistration(0x0E03, "F1", 1);
    OpenTestDeviceDialog();
    UiCommand change{};
    change.code = UiCmdRimChanged;
    change.parameter = 0;
    change.value = 4;
    HandleUiCommand(change);
    EXPECT_FALSE(TestDeviceDialogClosed()) << "not closed from inside the pass";
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, 4u);
    DeliverPostedMessages();
    EXPECT_TRUE(TestDeviceDialogClosed());

    change.parameter = 10;  // beyond the table: ignored
    HandleUiCommand(change);
    change.parameter = 3;   // no device there
    HandleUiCommand(change);
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, 4u);
}

TEST_F(UiCommands, CheckBoxAndShowControlParseTheirText) {
    struct Case {
        const char* text;
        int number;
    } cases[] = {{"1", 1}, {"0", 0}, {"x", 0}, {"", 0}, {"0x1", 1}, {" 1 ", 1}};
    for (const Case& c : cases) {
        PostUiText(UiCmdSetCheck, TestCheckBoxId, "0");
        PostUiText(UiCmdSetCheck, TestCheckBoxId, c.text);
        EXPECT_EQ(MainWindowCheckState(TestCheckBoxId), c.number) << '"' << c.text << '"';
        PostUiText(UiCmdShowControl, IdcPedals, "5");  // SW_SHOW
        PostUiText(UiCmdShowControl, IdcPedals, c.text);
        EXPECT_EQ(MainWindowControlShown(IdcPedals), c.number != 0) << '"' << c.text << '"';
    }
}

TEST_F(UiCommands, TextsAndEventsAreForwardedToTheMainWindow) {
    PostUiText(UiCmdStatusText, IdcDisplay, "SLI-PRO");
    PostUiText(UiCmdSetToolTip, IdcWheel, "a tip");
    PostUiText(1100, 42, "any other");
    UiCommand event{};
    event.code = UiCmdButtonEvent;
    event.parameter = 3;
    event.value = ButtonPressed;
    std::snprintf(event.text, UiEventTextLength, "AB12");
    std::snprintf(event.text + UiEventTextLength, UiEventTextLength, "Wheel");
    HandleUiCommand(event);
    event.code = UiCmdValueEvent;
    event.parameter = 0x30;
    event.value = 0x1234;
    HandleUiCommand(event);

    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].message, MsgSetItemText);
    EXPECT_EQ(messages[0].wParam, IdcDisplay);
    EXPECT_EQ(messages[0].text, "SLI-PRO");
    EXPECT_EQ(MainWindowControlText(IdcDisplay), "SLI-PRO");
    EXPECT_EQ(messages[1].message, MsgSetToolTip);
    EXPECT_EQ(messages[1].text, "a tip");
    EXPECT_EQ(messages[2].message, 1100u);
    EXPECT_EQ(messages[2].wParam, 42u);
    EXPECT_EQ(messages[2].text, "any other");
    EXPECT_EQ(messages[3].message, MsgButtonEvent);
    EXPECT_EQ(messages[3].wParam, 0u);
    EXPECT_EQ(messages[3].command.parameter, 3u);
    EXPECT_EQ(messages[3].command.value, ButtonPressed);
    EXPECT_STREQ(messages[3].command.text + UiEventTextLength, "Wheel");
    EXPECT_EQ(messages[4].message, MsgValueEvent);
    EXPECT_EQ(messages[4].command.value, 0x1234u);
    EXPECT_EQ(messages[4].text, "AB12");
}

TEST_F(UiCommands, PostedTextIsCutToTheRecord) {
    std::string text(2000, 'T');
    PostUiText(UiCmdStatusText, IdcWheel, text.c_str());
    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, std::string(UiCommandTextLength - 1, 'T'));
}

TEST_F(UiCommands, WithoutMainWindowNothingIsSentButDevicesStillRegister) {
    CloseTestMainWindow();
    PostUiText(UiCmdStatusText, IdcWheel, "Logitech G29");
    SendRegistration(0xC24F, "G29");
    EXPECT_EQ(DeviceCount, 1u);
    OpenTestMainWindow();
    EXPECT_TRUE(ReceivedMessages().empty());
}

}  // namespace
