// Input polling: report sequences on the simulated bus turned into control events at the
// main window.
#include "hardware/hid_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/hardware/hardware_fixture.h"

namespace {

// A game pad: buttons 1 to 16 in bytes 1 and 2, X as two bytes at 3, the hat at byte 5.
constexpr uint16_t HatUsage = 0x39;

struct Event {
    uint32_t message;
    uint32_t parameter;
    uint32_t value;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.message << ", " << e.parameter << ", " << e.value << "}";
}

struct Polling : HardwareTest {
    SimHidId pad = -1;

    SimHidInterface GamePad() {
        SimHidInterface d = Interface(0x045E, 0x028E, 0x0100, 5);
        d.serial = "PAD1";
        d.product = "Game Pad";
        d.buttons = {{9, 1, 16, 8}};
        d.values = {{1, 0x30, 0x30, false, 3, 2}, {1, HatUsage, HatUsage, false, 5, 1}};
        return d;
    }
    void Start(const SimHidInterface& d) {
        pad = SimHidAdd(d);
        EnumerateDevices(false);
        ClearReceivedMessages();
    }
    // One report: the pressed buttons (usages 1 to 16), X and the hat.
    void Report(std::vector<int> buttons, uint16_t x, uint8_t hat) {
        std::vector<uint8_t> report(8, 0);
        for (int b : buttons) report[1 + (b - 1) / 8] |= static_cast<uint8_t>(1 << ((b - 1) % 8));
        report[3] = static_cast<uint8_t>(x);
        report[4] = static_cast<uint8_t>(x >> 8);
        report[5] = hat;
        SimHidQueueInput(pad, report);
    }
    std::vector<Event> PollEvents() {
        ClearReceivedMessages();
        PollHidInputs();
        std::vector<Event> events;
        for (const ReceivedMessage& m : ReceivedMessages())
            events.push_back({m.message, m.command.parameter, m.command.value});
        return events;
    }
};

TEST_F(Polling, FirstReportReportsWhatDiffersFromRest) {
    Start(GamePad());
    EXPECT_TRUE(PollEvents().empty()) << "no report yet";
    Report({2}, 0x1234, 15);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 2, ButtonPressed}, {MsgValueEvent, 0x30, 0x1234}}))
        << "a centred hat sends nothing";
}

TEST_F(Polling, HeldButtonIsOnePressAndOneRelease) {
    Start(GamePad());
    Report({}, 0, 15);
    PollEvents();
    Report({3}, 0, 15);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 3, ButtonPressed}}));
    for (int i = 0; i < 5; ++i) {
        Report({3}, 0, 15);
        EXPECT_TRUE(PollEvents().empty());
    }
    // A device that reports only on change sends nothing while held: no report, no release.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(PollEvents().empty());
    Report({}, 0, 15);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 3, ButtonReleased}}));
}

TEST_F(Polling, HatDirectionIsAPressFollowedByItsRelease) {
    Start(GamePad());
    Report({}, 0, 15);
    PollEvents();
    Report({}, 0, 2);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 131, ButtonPressed}, {MsgButtonEvent, 131, ButtonReleased}}));
    Report({}, 0, 2);
    EXPECT_TRUE(PollEvents().empty());
    Report({}, 0, 15);
    EXPECT_TRUE(PollEvents().empty()) << "back to centre sends nothing";
    Report({}, 0, 6);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 135, ButtonPressed}, {MsgButtonEvent, 135, ButtonReleased}}));
}

TEST_F(Polling, ValuesReportTheirUsageAndRawValue) {
    Start(GamePad());
    Report({}, 100, 15);
    PollEvents();
    Report({}, 0xFFFF, 15);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgValueEvent, 0x30, 0xFFFF}}));
    Report({}, 0xFFFF, 15);
    EXPECT_TRUE(PollEvents().empty());
    Report({1, 16}, 7, 15);
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgButtonEvent, 1, ButtonPressed},
                                                {MsgButtonEvent, 16, ButtonPressed},
                                                {MsgValueEvent, 0x30, 7}}))
        << "buttons by number first, then values";
}

TEST_F(Polling, EventsCarryTheDeviceTextAndProduct) {
    Start(GamePad());
    Report({5}, 0, 15);
    PollHidInputs();
    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_STREQ(messages[0].command.text, "PAD1");
    EXPECT_STREQ(messages[0].command.text + UiEventTextLength, "Game Pad");
    EXPECT_EQ(messages[0].command.code, UiCmdButtonEvent);
}

TEST_F(Polling, OnlyTheFirstSixteenValuesAreRead) {
    SimHidInterface d = GamePad();
    d.inputReportLength = 24;
    d.values.clear();
    for (uint16_t u = 0; u < 20; ++u) {  // usages 0x40 and on: none is the hat switch
        auto usage = static_cast<uint16_t>(0x40 + u);
        d.values.push_back({1, usage, usage, false, 3u + u, 1});
    }
    Start(d);
    std::vector<uint8_t> report(24, 0);
    for (int i = 0; i < 20; ++i) report[3 + i] = static_cast<uint8_t>(i + 1);
    SimHidQueueInput(pad, report);
    std::vector<Event> events = PollEvents();
    ASSERT_EQ(events.size(), 16u) << ::testing::PrintToString(events);
    EXPECT_EQ(events.back(), (Event{MsgValueEvent, 0x4F, 16}));
}

TEST_F(Polling, RangeValueCapabilitiesTakeOneEntryPerUsage) {
    SimHidInterface d = GamePad();
    d.values = {{1, 0x31, 0x30, true, 3, 1},   // minimum above maximum: skipped, takes no entry
                {1, 0x30, 0x32, true, 3, 1}};  // X, Y, Z
    Start(d);
    SimHidQueueInput(pad, {0, 0, 0, 10, 20, 30, 0, 0});
    EXPECT_EQ(PollEvents(), (std::vector<Event>{{MsgValueEvent, 0x30, 10}, {MsgValueEvent, 0x31, 20}, {MsgValueEvent, 0x32, 30}}));
    ASSERT_EQ(HidInputStates[0].previousUsages[2], 0x32u);
}

TEST_F(Polling, FailedReadKeepsTheState) {
    Start(GamePad());
    Report({4}, 0, 15);
    PollEvents();
    SimHidSetFailures(pad, SimFailRead);
    EXPECT_TRUE(PollEvents().empty());
    SimHidSetFailures(pad, 0);
    SimHidUnplug(pad);
    EXPECT_TRUE(PollEvents().empty());
    EXPECT_EQ(HidInputStates[0].previousButtons[4], 1);
}

TEST_F(Polling, SlotsArePolledInOrderAndStatesSurviveAReenumeration) {
    SimHidInterface first = GamePad();
    SimHidInterface second = GamePad();
    second.serial = "PAD2";
    SimHidId firstId = SimHidAdd(first);
    SimHidId secondId = SimHidAdd(second);
    EnumerateDevices(false);
    SimHidQueueInput(secondId, {0, 1, 0, 0, 0, 15, 0, 0});
    SimHidQueueInput(firstId, {0, 2, 0, 0, 0, 15, 0, 0});
    ClearReceivedMessages();
    PollHidInputs();
    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_STREQ(messages[0].command.text, "PAD1");
    EXPECT_EQ(messages[0].command.parameter, 2u);

    // The button is still held across a hot-plug re-enumeration: no second press.
    CloseAllDevices();
    FreeDeviceSettings();
    EnumerateDevices(false);
    SimHidQueueInput(firstId, {0, 2, 0, 0, 0, 15, 0, 0});
    ClearReceivedMessages();
    PollHidInputs();
    for (const ReceivedMessage& m : ReceivedMessages()) EXPECT_NE(m.command.parameter, 2u) << m.command.text;
}

TEST_F(Polling, ReadHidInputStateWithoutReportLeavesTheArrays) {
    Start(GamePad());
    uint8_t buttons[InputButtonCount];
    uint32_t values[InputValueCount];
    uint32_t usages[InputValueCount];
    std::fill(std::begin(buttons), std::end(buttons), 7);
    EXPECT_FALSE(ReadHidInputState(0, buttons, values, usages));
    EXPECT_EQ(buttons[0], 7);
    EXPECT_FALSE(ReadHidInputState(MaxHidSlots, buttons, values, usages));
    EXPECT_FALSE(ReadHidInputState(5, buttons, values, usages)) << "a slot that is not present";
}

}  // namespace
