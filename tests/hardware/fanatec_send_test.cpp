// What reaches a Fanatec device on the simulated bus: the send pass on the virtual clock, the
// switch-off packets and the start-up animation steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/hardware/fanatec_fixture.h"

namespace {

constexpr uint8_t CslReportId = 1;  // 0E04 numbers its reports

struct FanatecBus : HardwareTest {
    // Registers the declared interfaces; then one pass writes the fresh blocks, so that each
    // device shows what its record holds, and the writes are forgotten.
    void Enumerate() {
        EnumerateDevices(false);
        AdvanceVirtualClock(FanatecSendIntervalMs);
        for (FanatecDevice* record : FanatecDevices) SendFanatecBlocks(record);
        SimHidClearWrites();
    }
    Packets Written(SimHidId id) {
        Packets written = SimHidWritesTo(id);
        SimHidClearWrites();
        return written;
    }
    void DisableOutput(const FanatecDevice* record) { DeviceSettingsTable[record->deviceIndex]->outputOff = 1; }
};

struct FanatecSend : FanatecBus {
    SimHidId base = -1, wheel = -1, pedals = -1;
    FanatecDevice* baseRecord = nullptr;
    FanatecDevice* wheelRecord = nullptr;
    FanatecDevice* pedalRecord = nullptr;

    void SetUp() override {
        FanatecBus::SetUp();
        base = SimHidAdd(FanatecInterface(0x0E04, "BASE"));
        wheel = SimHidAdd(FanatecInterface(0x0011, "RIM"));
        pedals = SimHidAdd(FanatecInterface(0x1839, "PED"));
        Enumerate();
        baseRecord = FanatecRecordOf(base);
        wheelRecord = FanatecRecordOf(wheel);
        pedalRecord = FanatecRecordOf(pedals);
        ASSERT_TRUE(baseRecord && wheelRecord && pedalRecord);
    }

    void NextPass(uint32_t afterMs = FanatecSendIntervalMs) {
        AdvanceVirtualClock(afterMs);
        SendFanatecBlocks(baseRecord);
        SendFanatecBlocks(wheelRecord);
        SendFanatecBlocks(pedalRecord);
    }
};

TEST_F(FanatecBus, FreshRecordWritesDisplayAndLedBlocksOnce) {
    SimHidId base = SimHidAdd(FanatecInterface(0x0E04, "BASE"));
    EnumerateDevices(false);
    FanatecDevice* record = FanatecRecordOf(base);
    AdvanceVirtualClock(FanatecSendIntervalMs);
    SendFanatecBlocks(record);
    EXPECT_EQ(Written(base),
              (Packets{Packet(CslReportId, {0x01, 0x02, 0, 0, 0}), Packet(CslReportId, {0x08, 0, 0, 0, 0})}));
    AdvanceVirtualClock(FanatecSendIntervalMs);
    SendFanatecBlocks(record);
    EXPECT_TRUE(Written(base).empty());
}

TEST_F(FanatecSend, UnchangedBlocksAreNotRewritten) {
    ShowFanatecGear(baseRecord, 4);
    ComputeFanatecRevLeds(baseRecord, 50, 99, 0, 0);
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x4F, 0x00}),
                                      Packet(CslReportId, {0x08, 0x01, 0xF0, 0x00, 0x00})}));
    // The same content again, as the next update builds it: nothing goes out.
    ShowFanatecGear(baseRecord, 4);
    ComputeFanatecRevLeds(baseRecord, 50, 99, 0, 0);
    NextPass();
    EXPECT_TRUE(Written(base).empty());
    // Only the block that changed.
    ComputeFanatecRevLeds(baseRecord, 100, 99, 0, 0);
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x08, 0x01, 0xFF, 0x00, 0x00})}));
}

// A change inside the 40 ms is held and written by the first pass after it.
TEST_F(FanatecSend, ChangeInsideTheIntervalWaitsForTheNextPass) {
    ShowFanatecGear(baseRecord, 2);
    NextPass();
    Written(base);
    ShowFanatecGear(baseRecord, 3);
    NextPass(FanatecSendIntervalMs - 1);
    EXPECT_TRUE(Written(base).empty());
    NextPass(1);  // the skipped pass did not move the reference
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x5B, 0x00})}));
}

TEST_F(FanatecSend, IntervalAcrossTheTickWrap) {
    SetVirtualTick(0xFFFFFFF0u);
    SendFanatecBlocks(baseRecord);  // a pass with nothing to write sets the reference
    EXPECT_EQ(baseRecord->lastSendTime, 0xFFFFFFF0u);
    ShowFanatecGear(baseRecord, 5);
    NextPass(FanatecSendIntervalMs - 1);
    EXPECT_TRUE(Written(base).empty());
    NextPass(1);
    EXPECT_EQ(Written(base).size(), 1u);
    EXPECT_EQ(baseRecord->lastSendTime, 0x18u);
}

TEST_F(FanatecSend, RumbleIsWrittenOnceThenZero) {
    baseRecord->wheelRumbleOn = 1;
    baseRecord->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
    baseRecord->rumbleB = {0x00, 0x04, 0x00, 0x28, 0x01};
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x00, 0x04, 0x00, 0x28, 0x01}),
                                      Packet(CslReportId, {0x01, 0x03, 0x50, 0x50, 0x01})}));
    EXPECT_EQ(baseRecord->rumbleA, FanatecBlock{});
    EXPECT_EQ(baseRecord->rumbleB, FanatecBlock{});
    // Not set again by an update: the zeroed blocks go out once, then nothing.
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {}), Packet(CslReportId, {})}));
    NextPass();
    EXPECT_TRUE(Written(base).empty());
}

TEST_F(FanatecSend, RumbleWaitsForARumbleFunction) {
    baseRecord->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
    NextPass();
    EXPECT_TRUE(Written(base).empty());
    EXPECT_EQ(baseRecord->rumbleA, (FanatecBlock{0x01, 0x03, 0x50, 0x50, 0x01})) << "kept for later";
    baseRecord->pedalRumbleOn = 1;
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x03, 0x50, 0x50, 0x01})}));
}

// Pedals have one motor and neither display nor LEDs: at most the rumble A block.
TEST_F(FanatecSend, PedalsGetRumbleAOnly) {
    pedalRecord->pedalRumbleOn = 1;
    ShowFanatecGear(pedalRecord, 6);
    ComputeFanatecRevLeds(pedalRecord, 100, 99, 0, 0);
    pedalRecord->rumbleA = {0x01, 0x04, 0x00, 0x64, 0x00};
    pedalRecord->rumbleB = {0x00, 0x04, 0x00, 0x64, 0x01};
    NextPass();
    EXPECT_EQ(Written(pedals), (Packets{Packet(0, {0x01, 0x04, 0x00, 0x64, 0x00})}));
    EXPECT_TRUE(SendFanatecDisplayPacket(pedalRecord));
    EXPECT_TRUE(Written(pedals).empty()) << "no display packet for pedals";
}

// A wheel that is not a base has no rev LEDs; its display and motors work.
TEST_F(FanatecSend, WheelWithoutBaseGetsNoLedBlock) {
    wheelRecord->wheelRumbleOn = 1;
    ShowFanatecGear(wheelRecord, 1);
    ComputeFanatecRevLeds(wheelRecord, 100, 99, 0, 0);
    wheelRecord->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
    NextPass();
    EXPECT_EQ(Written(wheel),
              (Packets{Packet(0, {0x01, 0x02, 0x00, 0x54, 0x00}), Packet(0, {0x01, 0x03, 0x50, 0x50, 0x01})}));
}

TEST_F(FanatecSend, DisabledOutputWritesNothing) {
    for (FanatecDevice* record : FanatecDevices) {
        DisableOutput(record);
        record->wheelRumbleOn = 1;
        ShowFanatecGear(record, 7);
        ComputeFanatecRevLeds(record, 100, 99, 0, 0);
        record->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
        record->rumbleB = {0x00, 0x04, 0x00, 0x50, 0x01};
    }
    NextPass();
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_TRUE(SendFanatecDisplayPacket(baseRecord));
    EXPECT_TRUE(SimHidWrites().empty());
}

// A failed write is logged; the content that failed is not retried, a change is written.
TEST_F(FanatecSend, FailedWriteIsLoggedAndNotRetriedUntilTheBlockChanges) {
    SimHidSetFailures(base, SimFailWrite);
    ShowFanatecGear(baseRecord, 8);
    AdvanceVirtualClock(FanatecSendIntervalMs);
    EXPECT_FALSE(SendFanatecDisplayPacket(baseRecord));
    EXPECT_TRUE(Logged("1: Error sending Fanatec DataPacket"));
    SimHidSetFailures(base, 0);
    NextPass();
    EXPECT_TRUE(Written(base).empty());
    ShowFanatecGear(baseRecord, 9);
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x7F, 0x00})}));
}

TEST_F(FanatecSend, SwitchOffPacketsByKind) {
    struct Case {
        SimHidId FanatecSend::*id;
        Packets packets;
    } cases[] = {
        {&FanatecSend::base,
         {Packet(CslReportId, {0x01, 0x04, 0, 0, 0}), Packet(CslReportId, {0x01, 0x03, 0, 0, 0}),
          Packet(CslReportId, {0x01, 0x02, 0, 0, 0}), Packet(CslReportId, {0x08, 0, 0, 0, 0})}},
        {&FanatecSend::wheel,
         {Packet(0, {0x01, 0x04, 0, 0, 0}), Packet(0, {0x01, 0x03, 0, 0, 0}), Packet(0, {0x01, 0x02, 0, 0, 0})}},
        {&FanatecSend::pedals, {Packet(0, {0x01, 0x04, 0, 0, 0})}},
    };
    for (const Case& c : cases) {
        FanatecDevice* record = FanatecRecordOf(this->*c.id);
        ShowFanatecGear(record, 3);
        record->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
        EXPECT_TRUE(ClearFanatecOutputs(record, true));
        EXPECT_EQ(Written(this->*c.id), c.packets) << record->serial;
        for (const FanatecBlock& block : {record->display, record->leds, record->rumbleA, record->rumbleB})
            EXPECT_EQ(block, FanatecBlock{}) << record->serial;
    }
}

TEST_F(FanatecSend, SwitchOffWithoutWriteOrWithOutputDisabledOnlyClears) {
    ShowFanatecGear(baseRecord, 3);
    EXPECT_TRUE(ClearFanatecOutputs(baseRecord, false));
    EXPECT_EQ(baseRecord->display, FanatecBlock{});
    ShowFanatecGear(wheelRecord, 3);
    DisableOutput(wheelRecord);
    EXPECT_TRUE(ClearFanatecOutputs(wheelRecord, true));
    EXPECT_EQ(wheelRecord->display, FanatecBlock{});
    EXPECT_TRUE(SimHidWrites().empty());
}

// After a switch-off the device shows nothing and its motors stand: the same data as before
// the switch-off is written again.
TEST_F(FanatecSend, DataAfterSwitchOffIsWrittenEvenWhenUnchanged) {
    auto update = [&] {
        ShowFanatecGear(baseRecord, 4);
        ComputeFanatecRevLeds(baseRecord, 50, 99, 0, 0);
        baseRecord->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
        baseRecord->rumbleB = {0x01, 0x04, 0x00, 0x00, 0x00};  // the second motor stands
    };
    baseRecord->wheelRumbleOn = 1;
    update();
    NextPass();
    Written(base);
    ClearFanatecOutputs(baseRecord, true);
    Written(base);
    update();
    NextPass();
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x4F, 0x00}),
                                      Packet(CslReportId, {0x08, 0x01, 0xF0, 0x00, 0x00}),
                                      Packet(CslReportId, {0x01, 0x03, 0x50, 0x50, 0x01})}));
}

TEST_F(FanatecSend, FailedSwitchOffIsLoggedPerPacket) {
    SimHidSetFailures(base, SimFailWrite);
    ClearFanatecOutputs(baseRecord, true);
    std::vector<std::string> lines = LoggedSinceOpen();
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("1: Error shutting off Fanatec rumble"), 2);
    EXPECT_EQ(count("1: Error shutting off Fanatec segments"), 1);
    EXPECT_EQ(count("1: Error shutting off Fanatec LEDs"), 1);
}

// The display glyphs of "[[VORNELUX[[" from the step on, and the LED bar of (step + 1) x 10 %.
TEST_F(FanatecBus, IntroStepTableOnAWheelBase) {
    SimHidId base = SimHidAdd(FanatecInterface(0x0E04, "BASE"));
    Enumerate();
    ClearFanatecOutputs(FanatecDevices[0], true);  // as the animation begins
    Written(base);
    struct Step {
        uint8_t g0, g1, g2;
        uint8_t ledHigh, ledLow;
    } steps[] = {
        {0x00, 0x00, 0x3E, 0x01, 0x00}, {0x00, 0x3E, 0x3F, 0x01, 0x80}, {0x3E, 0x3F, 0x50, 0x01, 0xC0},
        {0x3F, 0x50, 0x37, 0x01, 0xE0}, {0x50, 0x37, 0x79, 0x01, 0xF0}, {0x37, 0x79, 0x38, 0x01, 0xF8},
        {0x79, 0x38, 0x3E, 0x01, 0xFC}, {0x38, 0x3E, 0x76, 0x01, 0xFE}, {0x3E, 0x76, 0x00, 0x01, 0xFF},
        {0x76, 0x00, 0x00, 0, 0},
    };
    for (uint32_t s = 0; s < std::size(steps); ++s) {
        const Step& step = steps[s];
        const uint32_t sleptBefore = VirtualSleptMilliseconds();
        PlayFanatecIntroStep(s);
        EXPECT_EQ(VirtualSleptMilliseconds() - sleptBefore, 200u) << s;
        Packets expected;
        if (s < 9) expected.push_back(Packet(CslReportId, {0x08, step.ledHigh, step.ledLow, 0, 0}));
        expected.push_back(Packet(CslReportId, {0x01, 0x02, step.g0, step.g1, step.g2}));
        // The motors start at the first step and stop at the last; in between the same
        // command is not repeated.
        if (s == 0) {
            expected.push_back(Packet(CslReportId, {0x01, 0x03, 200, 200, 1}));
            expected.push_back(Packet(CslReportId, {0x00, 0x04, 0x00, 200, 1}));
        } else if (s == 9) {
            expected.push_back(Packet(CslReportId, {0x01, 0x03, 0, 0, 0}));
            expected.push_back(Packet(CslReportId, {0x00, 0x04, 0x00, 0, 0}));
        }
        EXPECT_EQ(Written(base), expected) << "step " << s;
    }
    const uint32_t sleptBefore = VirtualSleptMilliseconds();
    PlayFanatecIntroStep(10);
    EXPECT_EQ(VirtualSleptMilliseconds(), sleptBefore);
    EXPECT_TRUE(Written(base).empty());
}

// Pedal set 1839 drives one byte of its motor block, 183B two.
TEST_F(FanatecBus, IntroStepsOnPedalsDriveTheirMotorOnly) {
    SimHidId oneLevel = SimHidAdd(FanatecInterface(0x1839, "PED1"));
    SimHidId twoLevels = SimHidAdd(FanatecInterface(0x183B, "PED2"));
    Enumerate();
    struct Step {
        uint32_t step;
        Packets oneLevel, twoLevels;
    } steps[] = {
        {0, {Packet(0, {0x01, 0x04, 0x00, 200, 0x00})}, {Packet(0, {0x01, 0x04, 200, 200, 0x00})}},
        {1, {}, {}},
        {8, {}, {}},
        {9, {Packet(0, {0x01, 0x04, 0x00, 0x00, 0x00})}, {Packet(0, {0x01, 0x04, 0x00, 0x00, 0x00})}},
    };
    for (const Step& step : steps) {
        PlayFanatecIntroStep(step.step);
        EXPECT_EQ(SimHidWritesTo(oneLevel), step.oneLevel) << step.step;
        EXPECT_EQ(SimHidWritesTo(twoLevels), step.twoLevels) << step.step;
        SimHidClearWrites();
    }
}

TEST_F(FanatecSend, IntroStepSleepsPerDeviceAndSkipsDisabledOutput) {
    DisableOutput(baseRecord);
    const uint32_t sleptBefore = VirtualSleptMilliseconds();
    PlayFanatecIntroStep(0);
    EXPECT_EQ(VirtualSleptMilliseconds() - sleptBefore, 600u) << "200 ms for each of three devices";
    EXPECT_TRUE(SimHidWritesTo(base).empty());
    EXPECT_FALSE(SimHidWritesTo(wheel).empty());
}

TEST_F(FanatecSend, IntroWriteFailuresAreLogged) {
    SimHidSetFailures(base, SimFailWrite);
    PlayFanatecIntroStep(0);
    EXPECT_TRUE(Logged("0: Error writing Fanatec init led packet"));
    EXPECT_TRUE(Logged("0: Error writing Fanatec init seg packet"));
    EXPECT_TRUE(Logged("0: Error writing Fanatec init rumble packet"));
}

}  // namespace
