// The send and switch-off rules of every device kind that the output pass drives, on the
// virtual clock and at the simulated bus: a report is written only when it changed (except on
// the PROSHIFT) and the kind's interval has passed, a change inside the interval is held for a
// later send, the switch-off writes at once, a disabled output gets nothing, and a failed
// write is logged and not retried while the report stays the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/hardware/kind_fixture.h"

namespace {

struct SendRules : KindTest, ::testing::WithParamInterface<size_t> {
    SimHidId id = -1;
    const KindCase& kind = AllKinds()[GetParam()];
    void SetUp() override {
        KindTest::SetUp();
        id = Add(kind.vendorId, kind.productId, kind.release, kind.outputLength);
        Enumerate();
        ASSERT_EQ(DeviceCount, 1u) << kind.name;
    }
    std::span<uint8_t> Report() const { return kind.report(); }
    void Change(uint8_t value) const { Report()[kind.contentByte] = value; }
    std::vector<Bytes> Writes() const { return SimHidWritesTo(id); }
    size_t WriteCount() const { return Writes().size(); }
};

TEST_P(SendRules, ReportsAtCreation) {
    EXPECT_EQ(BytesOf(Report()), kind.createdReport) << Hex(BytesOf(Report()));
    kind.shutOff(false);
    EXPECT_EQ(BytesOf(Report()), kind.offReport) << Hex(BytesOf(Report()));
    EXPECT_EQ(WriteCount(), 0u) << "clearing alone writes nothing";
}

TEST_P(SendRules, WritesOnlyChangedReportsOncePerInterval) {
    ASSERT_TRUE(kind.send());
    ASSERT_EQ(Writes(), std::vector<Bytes>{kind.createdReport}) << "the first report differs from the zeroed copy";

    AdvanceVirtualClock(1);
    Change(1);
    EXPECT_TRUE(kind.send());
    EXPECT_EQ(WriteCount(), 1u) << "a change within the interval is held";
    AdvanceVirtualClock(kind.intervalMs - 2);
    EXPECT_TRUE(kind.send());
    EXPECT_EQ(WriteCount(), 1u) << "one millisecond short of the interval";
    AdvanceVirtualClock(1);
    EXPECT_TRUE(kind.send());
    ASSERT_EQ(WriteCount(), 2u) << "the held change goes out once the interval has passed";
    EXPECT_EQ(Writes()[1], BytesOf(Report()));
    EXPECT_EQ(Writes()[1][kind.contentByte], 1);

    AdvanceVirtualClock(kind.intervalMs);
    EXPECT_TRUE(kind.send());
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 2u : 3u) << "an identical report is rewritten only without a copy";
}

TEST_P(SendRules, IntervalsSurviveTheTickWrap) {
    SetVirtualTick(0xFFFFFFFFu - kind.intervalMs / 2);
    ASSERT_TRUE(kind.send());
    Change(1);
    SetVirtualTick(0xFFFFFFFFu - kind.intervalMs / 2 + kind.intervalMs - 1);  // wrapped past 0
    kind.send();
    EXPECT_EQ(WriteCount(), 1u) << "less than the interval across the wrap";
    AdvanceVirtualClock(1);
    kind.send();
    EXPECT_EQ(WriteCount(), 2u);
}

// After a switch-off the device shows the off report, so the next data report goes out even
// when it equals the one written before the switch-off.
TEST_P(SendRules, SwitchOffWritesAtOnceAndTheNextReportFollows) {
    Change(1);
    ASSERT_TRUE(kind.send());
    const Bytes shown = BytesOf(Report());
    SimHidClearWrites();

    EXPECT_TRUE(kind.shutOff(true));
    ASSERT_EQ(WriteCount(), 1u) << "no comparison, no interval";
    EXPECT_EQ(Writes()[0], kind.offReport) << Hex(Writes()[0]);

    std::copy(shown.begin(), shown.end(), Report().begin());
    AdvanceVirtualClock(kind.intervalMs);
    kind.send();
    ASSERT_EQ(WriteCount(), 2u) << "the same content as before the switch-off";
    EXPECT_EQ(Writes()[1], shown);
}

TEST_P(SendRules, DisabledOutputGetsNothing) {
    SettingsOf(0).outputOff = 1;
    Change(1);
    EXPECT_TRUE(kind.send());
    EXPECT_TRUE(kind.shutOff(true));
    EXPECT_EQ(WriteCount(), 0u);
    EXPECT_EQ(BytesOf(Report()), kind.offReport) << "the buffer is still cleared";
}

TEST_P(SendRules, FailedWriteIsLoggedAndNotRetriedWhileUnchanged) {
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_FALSE(kind.send());
    EXPECT_TRUE(Logged(kind.sendFailure));
    SimHidSetFailures(id, 0);

    AdvanceVirtualClock(kind.intervalMs);
    kind.send();
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 0u : 1u) << "with a copy the failed content is not written again";

    Change(1);
    AdvanceVirtualClock(kind.intervalMs);
    EXPECT_TRUE(kind.send());
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 1u : 2u) << "a changed report is written";

    SimHidSetFailures(id, SimFailWrite);
    EXPECT_TRUE(kind.shutOff(true)) << "a switch-off reports no failure";
    EXPECT_TRUE(Logged(kind.offFailure));
}

// An interface whose output reports are shorter than the kind's (another firmware) takes none
// of them, as the class driver refuses a report of the wrong length: each failure is logged
// and nothing reaches the device.
TEST_P(SendRules, ReportsLongerThanTheDeviceTakesAreRefused) {
    Reset();
    id = Add(kind.vendorId, kind.productId, kind.release, static_cast<uint16_t>(kind.outputLength - 1));
    Enumerate();
    ASSERT_EQ(DeviceCount, 1u);
    Change(1);
    EXPECT_FALSE(kind.send());
    EXPECT_TRUE(Logged(kind.sendFailure));
    EXPECT_TRUE(kind.shutOff(true));
    EXPECT_TRUE(Logged(kind.offFailure));
    EXPECT_EQ(WriteCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SendRules, ::testing::Range<size_t>(0, AllKinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = AllKinds()[info.param].name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
