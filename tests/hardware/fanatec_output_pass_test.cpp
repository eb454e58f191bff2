// The Fanatec devices behind the output pass: send (code 7), device off (3), blank (4), all
// off (1) and the rim check (8), each through ExecuteDeviceCommand on the simulated bus.
#include <gtest/gtest.h>

#include "hardware/device_command.h"
#include "hardware/output_pass.h"
#include "tests/hardware/fanatec_fixture.h"

namespace {

constexpr uint8_t CslReportId = 1;

// A CSL Elite base (device 0, rim 1), a wheel that is no base (1) and a pedal set (2), each
// showing what its record holds and with content waiting to be sent.
struct FanatecPass : HardwareTest {
    SimHidId base = -1, wheel = -1, pedals = -1;
    FanatecDevice* baseRecord = nullptr;
    FanatecDevice* wheelRecord = nullptr;
    FanatecDevice* pedalRecord = nullptr;

    void SetUp() override {
        HardwareTest::SetUp();
        base = SimHidAdd(FanatecBase(0x0E04, "BASE", 1));
        wheel = SimHidAdd(FanatecInterface(0x0011, "RIM"));
        pedals = SimHidAdd(FanatecInterface(0x183B, "PED"));
        EnumerateDevices(false);
        ASSERT_EQ(DevicesReady, 1);
        baseRecord = FanatecRecordOf(base);
        wheelRecord = FanatecRecordOf(wheel);
        pedalRecord = FanatecRecordOf(pedals);
        ASSERT_TRUE(baseRecord && wheelRecord && pedalRecord);
        AdvanceVirtualClock(FanatecSendIntervalMs);
        for (uint32_t index = 0; index < 3; ++index) Execute(DevCmdSend, index);
        SimHidClearWrites();
        ClearReceivedMessages();

        for (FanatecDevice* record : {baseRecord, wheelRecord}) {
            record->wheelRumbleOn = 1;
            ShowFanatecGear(record, 4);
            ComputeFanatecRevLeds(record, 50, 99, 0, 0);
            record->rumbleA = {0x01, 0x03, 0x50, 0x50, 0x01};
        }
        pedalRecord->pedalRumbleOn = 1;
        ShowFanatecGear(pedalRecord, 4);
        ComputeFanatecRevLeds(pedalRecord, 50, 99, 0, 0);
        pedalRecord->rumbleA = {0x01, 0x04, 0x00, 0x3C, 0x00};
        pedalRecord->rumbleB = {0x00, 0x04, 0x00, 0x3C, 0x01};
        AdvanceVirtualClock(FanatecSendIntervalMs);
    }

    static void Execute(uint32_t code, uint32_t deviceIndex = 0) {
        ExecuteDeviceCommand(MakeDeviceCommand(code, deviceIndex));
    }
    Packets Written(SimHidId id) { return SimHidWritesTo(id); }
};

TEST_F(FanatecPass, SendWritesTheChangedBlocksOncePerInterval) {
    Execute(DevCmdSend, 0);
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x4F, 0x00}),
                                      Packet(CslReportId, {0x08, 0x01, 0xF0, 0x00, 0x00}),
                                      Packet(CslReportId, {0x01, 0x03, 0x50, 0x50, 0x01})}));
    EXPECT_TRUE(Written(wheel).empty() && Written(pedals).empty()) << "only the addressed device";
    SimHidClearWrites();

    ShowFanatecGear(baseRecord, 5);
    AdvanceVirtualClock(FanatecSendIntervalMs - 1);
    Execute(DevCmdSend, 0);
    EXPECT_TRUE(Written(base).empty()) << "39 ms after the last pass";
    AdvanceVirtualClock(1);
    Execute(DevCmdSend, 0);
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {0x01, 0x02, 0x00, 0x66, 0x00}), Packet(CslReportId, {})}))
        << "the changed display, and the rumble block zeroed after it went out";
}

TEST_F(FanatecPass, SendToPedalsWritesTheirMotorOnly) {
    Execute(DevCmdSend, 2);
    EXPECT_EQ(Written(pedals), (Packets{Packet(0, {0x01, 0x04, 0x00, 0x3C, 0x00})}));
}

TEST_F(FanatecPass, SendToWheelWritesNoLeds) {
    Execute(DevCmdSend, 1);
    EXPECT_EQ(Written(wheel),
              (Packets{Packet(0, {0x01, 0x02, 0x00, 0x4F, 0x00}), Packet(0, {0x01, 0x03, 0x50, 0x50, 0x01})}));
}

TEST_F(FanatecPass, DeviceOffWritesAtOnceAndOnlyToTheAddressedDevice) {
    Execute(DevCmdSend, 0);
    SimHidClearWrites();
    Execute(DevCmdDeviceOff, 0);  // no interval for switching off
    EXPECT_EQ(Written(base),
              (Packets{Packet(CslReportId, {0x01, 0x04, 0, 0, 0}), Packet(CslReportId, {0x01, 0x03, 0, 0, 0}),
                       Packet(CslReportId, {0x01, 0x02, 0, 0, 0}), Packet(CslReportId, {0x08, 0, 0, 0, 0})}));
    EXPECT_EQ(baseRecord->display, FanatecBlock{});
    EXPECT_EQ(wheelRecord->display, (FanatecBlock{0x01, 0x02, 0x00, 0x4F, 0x00}));
    EXPECT_TRUE(Written(wheel).empty());

    Execute(DevCmdDeviceOff, 2);
    EXPECT_EQ(Written(pedals), (Packets{Packet(0, {0x01, 0x04, 0, 0, 0})}));
}

TEST_F(FanatecPass, DeviceOffWithOutputDisabledOnlyClears) {
    DeviceSettingsTable[0]->outputOff = 1;
    Execute(DevCmdDeviceOff, 0);
    EXPECT_TRUE(SimHidWrites().empty());
    for (const FanatecBlock& block : {baseRecord->display, baseRecord->leds, baseRecord->rumbleA, baseRecord->rumbleB})
        EXPECT_EQ(block, FanatecBlock{});
}

// Blanking writes nothing; the next send writes the blanked blocks that differ from the ones
// last sent.
TEST_F(FanatecPass, BlankThenSend) {
    Execute(DevCmdSend, 0);
    SimHidClearWrites();
    Execute(DevCmdBlankDevice, 0);
    EXPECT_TRUE(SimHidWrites().empty());
    for (const FanatecBlock& block : {baseRecord->display, baseRecord->leds, baseRecord->rumbleA, baseRecord->rumbleB})
        EXPECT_EQ(block, FanatecBlock{});
    AdvanceVirtualClock(FanatecSendIntervalMs);
    Execute(DevCmdSend, 0);
    EXPECT_EQ(Written(base), (Packets{Packet(CslReportId, {}), Packet(CslReportId, {}), Packet(CslReportId, {})}))
        << "display, LEDs and rumble A blank";
}

TEST_F(FanatecPass, AllOffSwitchesEveryFanatecDeviceOff) {
    Execute(DevCmdAllOff, 5);  // the device index does not matter
    EXPECT_EQ(Written(base).size(), 4u);
    EXPECT_EQ(Written(wheel), (Packets{Packet(0, {0x01, 0x04, 0, 0, 0}), Packet(0, {0x01, 0x03, 0, 0, 0}),
                                       Packet(0, {0x01, 0x02, 0, 0, 0})}));
    EXPECT_EQ(Written(pedals), (Packets{Packet(0, {0x01, 0x04, 0, 0, 0})}));
    for (const FanatecDevice* record : FanatecDevices) EXPECT_EQ(record->display, FanatecBlock{});
}

TEST_F(FanatecPass, NothingRunsWhileDevicesAreNotReady) {
    DevicesReady = 0;
    SimHidQueueInput(base, RimReport(3));
    for (uint32_t code : {DevCmdSend, DevCmdDeviceOff, DevCmdBlankDevice, DevCmdAllOff, DevCmdCheckRims})
        Execute(code, 0);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(baseRecord->display, (FanatecBlock{0x01, 0x02, 0x00, 0x4F, 0x00}));
    EXPECT_EQ(baseRecord->rimId, 1u);
    DevicesReady = 1;
}

TEST_F(FanatecPass, CommandForAnAbsentDeviceIndexDoesNothing) {
    for (uint32_t code : {DevCmdSend, DevCmdDeviceOff, DevCmdBlankDevice}) Execute(code, 7);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(baseRecord->display, (FanatecBlock{0x01, 0x02, 0x00, 0x4F, 0x00}));
}

// The rim check. The bases' DeviceSettings hold a rim id no base reports, which a rim command
// would overwrite.
constexpr uint32_t NoCommandRim = 77;

struct FanatecRimCheck : HardwareTest {
    SimHidId base = -1, otherBase = -1, wheel = -1;
    void SetUp() override {
        HardwareTest::SetUp();
        base = SimHidAdd(FanatecBase(0x0E03, "B1", 1));
        otherBase = SimHidAdd(FanatecBase(0x0001, "B2", 2));
        wheel = SimHidAdd(FanatecInterface(0x0011, "W"));
        EnumerateDevices(false);
        ClearReceivedMessages();
        DeviceSettingsTable[0]->rimId = NoCommandRim;
        DeviceSettingsTable[1]->rimId = NoCommandRim;
    }
    FanatecDevice& Record(SimHidId id) { return *FanatecRecordOf(id); }
    static void CheckRims() { ExecuteDeviceCommand(MakeDeviceCommand(DevCmdCheckRims, 0)); }
};

TEST_F(FanatecRimCheck, UnchangedRimSendsNoCommand) {
    SimHidQueueInput(base, RimReport(1));
    SimHidQueueInput(otherBase, RimReport(2));
    CheckRims();
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, NoCommandRim);
    EXPECT_EQ(DeviceSettingsTable[1]->rimId, NoCommandRim);
    EXPECT_EQ(Record(base).rimId, 1u);
    EXPECT_EQ(MainWindowControlText(IdcWheel), "ClubSport Formula") << "the name is shown at every check";
}

TEST_F(FanatecRimCheck, ChangedRimSendsOneCommandForThatBase) {
    OpenTestDeviceDialog();
    SimHidQueueInput(base, RimReport(4));
    SimHidQueueInput(otherBase, RimReport(2));
    CheckRims();
    EXPECT_FALSE(TestDeviceDialogClosed()) << "not from inside the pass";
    DeliverPostedMessages();
    EXPECT_TRUE(TestDeviceDialogClosed()) << "the rim command closes the device dialog";
    EXPECT_EQ(Record(base).rimId, 4u);
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, 4u);
    EXPECT_EQ(DeviceSettingsTable[1]->rimId, NoCommandRim) << "no command for the unchanged base";

    // The new rim is the one compared next time.
    DeviceSettingsTable[0]->rimId = NoCommandRim;
    SimHidQueueInput(base, RimReport(4));
    CheckRims();
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, NoCommandRim);
}

// A base that delivers no report keeps its rim: "no report" is not the rim id 0.
TEST_F(FanatecRimCheck, NoReportComparesNothing) {
    CheckRims();
    SimHidSetFailures(base, SimFailRead);
    CheckRims();
    EXPECT_EQ(Record(base).rimId, 1u);
    EXPECT_EQ(Record(otherBase).rimId, 2u);
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, NoCommandRim);
    EXPECT_EQ(DeviceSettingsTable[1]->rimId, NoCommandRim);
    EXPECT_TRUE(ReceivedMessages().empty()) << "no rim name shown";
}

TEST_F(FanatecRimCheck, OnlyWheelBasesAreRead) {
    SimHidQueueInput(wheel, RimReport(9));
    CheckRims();
    EXPECT_EQ(Record(wheel).rimId, 0u);
    EXPECT_EQ(DetectFanatecRim(&Record(wheel)), 9u) << "the wheel's report is still unread";
}

}  // namespace
