// The output pass: the DevicesReady gate, the lookup by device index, switch-off (code 3) by
// kind and disabled output, blanking (code 4) followed by a send, all-off (code 1), the clock
// (code 5), the rim check (code 8) and the calling rule around HardwareMutex.
#include "hardware/output_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "app/sync.h"
#include "hardware/device_command.h"
#include "hardware/fanatec_device.h"
#include "tests/hardware/kind_fixture.h"
#include "tests/support/test_mutexes.h"

namespace {

// One device of every kind, device index i being AllKinds()[i], every report showing content
// that differs from what was last written.
struct OutputPass : KindTest {
    std::vector<SimHidId> ids;
    void SetUp() override {
        KindTest::SetUp();
        ids = DeclareAllKinds(*this);
        Enumerate();
        ASSERT_EQ(DeviceCount, AllKinds().size());
        ASSERT_EQ(DevicesReady, 1) << "set by the end of enumeration";
        for (const KindCase& kind : AllKinds()) kind.report()[kind.contentByte] = 1;
    }
    void TearDown() override {
        HardwareMutex = nullptr;
        KindTest::TearDown();
    }
    static void Execute(uint32_t code, uint32_t deviceIndex = 0) { ExecuteDeviceCommand(MakeDeviceCommand(code, deviceIndex)); }
    std::vector<Bytes> WritesOf(size_t kind) const { return SimHidWritesTo(ids[kind]); }
    static std::vector<Bytes> Reports() {
        std::vector<Bytes> reports;
        for (const KindCase& kind : AllKinds()) reports.push_back(BytesOf(kind.report()));
        return reports;
    }
};

TEST_F(OutputPass, MakeDeviceCommandIsZeroedButForCodeAndIndex) {
    DeviceCommand command = MakeDeviceCommand(DevCmdSend, 7);
    EXPECT_EQ(command.code, 7u);
    EXPECT_EQ(command.deviceIndex, 7u);
    EXPECT_EQ(command.elementCount, 0u);
    DeviceCommand zero{};
    zero.code = 7;
    zero.deviceIndex = 7;
    EXPECT_EQ(std::memcmp(&command, &zero, sizeof command), 0);
}

TEST_F(OutputPass, NothingHappensWhileDevicesAreNotReady) {
    DevicesReady = 0;
    const std::vector<Bytes> before = Reports();
    for (uint32_t code = 0; code <= 10; ++code)
        for (uint32_t index = 0; index < AllKinds().size(); ++index) Execute(code, index);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(Reports(), before);
}

TEST_F(OutputPass, SendWritesOnlyTheAddressedDevice) {
    for (size_t i = 0; i < AllKinds().size(); ++i) {
        SimHidClearWrites();
        Execute(DevCmdSend, static_cast<uint32_t>(i));
        ASSERT_EQ(SimHidWrites().size(), 1u) << AllKinds()[i].name;
        EXPECT_EQ(WritesOf(i), std::vector<Bytes>{BytesOf(AllKinds()[i].report())}) << AllKinds()[i].name;
    }
}

TEST_F(OutputPass, CommandsForAnIndexWithoutARecordDoNothing) {
    Reset();
    for (int i = 0; i < 3; ++i) Add(0x1DD2, 0x2010, 0x0100, Gp2ReportLength);
    Enumerate();
    for (Gp2Device* device : Gp2Devices) device->report[3] = 1;
    const Bytes before(Gp2Devices[2]->report, Gp2Devices[2]->report + Gp2ReportLength);
    for (uint32_t code : {0u, 2u, 3u, 4u, 7u, 9u}) Execute(code, 7);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(Bytes(Gp2Devices[2]->report, Gp2Devices[2]->report + Gp2ReportLength), before);
}

TEST_F(OutputPass, CodesWithoutAnEffectDoNothing) {
    const std::vector<Bytes> before = Reports();
    for (uint32_t code : {0u, 2u, 9u, 1000u})
        for (uint32_t index = 0; index < AllKinds().size(); ++index) Execute(code, index);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(Reports(), before);
}

TEST_F(OutputPass, DeviceOffByKindAndDisabledOutput) {
    for (size_t i = 0; i < AllKinds().size(); ++i) {
        const KindCase& kind = AllKinds()[i];
        for (uint8_t outputOff : {0, 1}) {
            SCOPED_TRACE(testing::Message() << kind.name << " outputOff " << int(outputOff));
            SimHidClearWrites();
            kind.report()[kind.contentByte] = 1;
            SettingsOf(static_cast<uint32_t>(i)).outputOff = outputOff;
            Execute(DevCmdDeviceOff, static_cast<uint32_t>(i));
            EXPECT_EQ(BytesOf(kind.report()), kind.offReport) << "the buffer is cleared either way";
            EXPECT_EQ(SimHidWrites().size(), outputOff ? 0u : 1u);
            if (!outputOff) {
                EXPECT_EQ(WritesOf(i), std::vector<Bytes>{kind.offReport});
            }
        }
    }
}

TEST_F(OutputPass, BlankWritesNothingAndTheNextSendWritesTheBlankedReport) {
    for (size_t i = 0; i < AllKinds().size(); ++i) {
        const KindCase& kind = AllKinds()[i];
        SCOPED_TRACE(kind.name);
        Execute(DevCmdSend, static_cast<uint32_t>(i));
        SimHidClearWrites();
        Execute(DevCmdBlankDevice, static_cast<uint32_t>(i));
        EXPECT_TRUE(SimHidWrites().empty());
        EXPECT_EQ(BytesOf(kind.report()), kind.offReport);

        AdvanceVirtualClock(kind.intervalMs);
        Execute(DevCmdSend, static_cast<uint32_t>(i));
        EXPECT_EQ(WritesOf(i), std::vector<Bytes>{kind.offReport});
    }
}

TEST_F(OutputPass, AllOffWritesEveryKindInItsOrder) {
    SettingsOf(3).outputOff = 1;  // the PROSHIFT
    Execute(DevCmdAllOff, 9);
    std::vector<SimHidId> order;
    for (const SimHidWrite& write : SimHidWrites()) order.push_back(write.interfaceId);
    std::vector<SimHidId> expected = ids;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(order, expected);
    for (size_t i = 0; i < AllKinds().size(); ++i) EXPECT_EQ(BytesOf(AllKinds()[i].report()), AllKinds()[i].offReport);
}

TEST_F(OutputPass, ClockShowsOnTheSliAndHcsimWhoseClockIsOn) {
    SetVirtualLocalTime({2026, 3, 2, 3, 7, 5, 0, 0});
    Execute(DevCmdShowClock, 5);
    std::vector<SimHidId> written;
    for (const SimHidWrite& write : SimHidWrites()) written.push_back(write.interfaceId);
    EXPECT_EQ(written, (std::vector<SimHidId>{ids[0], ids[4]}));
    EXPECT_EQ(WritesOf(4).at(0)[4], '0');
    EXPECT_EQ(WritesOf(4).at(0)[5], '7');

    SimHidClearWrites();
    for (uint32_t i = 0; i < DeviceCount; ++i) SettingsOf(i).clockOff = 1;
    const std::vector<Bytes> before = Reports();
    AdvanceVirtualClock(1000);
    SetVirtualLocalTime({2026, 3, 2, 3, 8, 6, 0, 0});
    Execute(DevCmdShowClock);
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_EQ(Reports(), before);
}

struct RimCheck : KindTest {
    FanatecDevice* base = nullptr;
    void SetUp() override {
        KindTest::SetUp();
        Add(0x0EB7, 0x0E03, 0x0100, 8);
        Enumerate();
        ASSERT_EQ(FanatecDevices.size(), 1u);
        base = FanatecDevices[0];
        ASSERT_TRUE(base->wheelBase);
    }
};

TEST_F(RimCheck, WithoutARimReportNothingIsComparedOrReported) {
    base->rimId = 4;
    SettingsOf(0).rimId = 4;
    OpenTestDeviceDialog();
    ExecuteDeviceCommand(MakeDeviceCommand(DevCmdCheckRims, 0));
    EXPECT_EQ(base->rimId, 4u) << "a missed read is not \"no rim\"";
    EXPECT_EQ(SettingsOf(0).rimId, 4u);
    EXPECT_FALSE(TestDeviceDialogClosed()) << "no rim change was handled";
}

TEST_F(RimCheck, AnUnchangedRimSendsNothing) {
    base->rimId = 2;
    OpenTestDeviceDialog();
    ApplyDetectedRim(base, 2);
    EXPECT_FALSE(TestDeviceDialogClosed());
}

TEST_F(RimCheck, AChangedRimIsStoredAndReportedOnce) {
    base->rimId = 2;
    OpenTestDeviceDialog();
    ApplyDetectedRim(base, 9);
    EXPECT_EQ(base->rimId, 9u);
    EXPECT_EQ(SettingsOf(0).rimId, 9u) << "the UI command updated the settings";
    EXPECT_FALSE(TestDeviceDialogClosed()) << "the dialog's close is posted, not run inside the pass";
    DeliverPostedMessages();
    EXPECT_TRUE(TestDeviceDialogClosed());
}

// The calling rule: a command runs only with HardwareMutex held and DevicesReady set, and the
// mutex is free again afterwards either way.
TEST_F(OutputPass, SendDeviceCommandHoldsTheMutexAroundThePass) {
    auto mutexIsFree = [] {
        bool free = false;
        std::thread other([&] {
            free = AcquireMutex(HardwareMutex, 0);
            if (free) ReleaseMutexHandle(HardwareMutex);
        });
        other.join();
        return free;
    };
    HardwareMutex = nullptr;
    SendDeviceCommand(MakeDeviceCommand(DevCmdSend, 0));
    EXPECT_TRUE(SimHidWrites().empty()) << "a failed wait drops the command";

    static const MutexHandle mutex = CreateTestMutex("VORNHARDWAREMUTEX");  // one for the whole run
    HardwareMutex = mutex;
    DevicesReady = 0;
    SendDeviceCommand(MakeDeviceCommand(DevCmdSend, 0));
    EXPECT_TRUE(SimHidWrites().empty());
    EXPECT_TRUE(mutexIsFree());

    DevicesReady = 1;
    SendDeviceCommand(MakeDeviceCommand(DevCmdSend, 0));
    EXPECT_EQ(WritesOf(0).size(), 1u);
    EXPECT_TRUE(mutexIsFree());
}

}  // namespace

