// The send and switch-off rules of every device kind and model, through the kinds' table entries
// as the output pass calls them, on the virtual clock and at the simulated bus: a report is
// written only when it changed (except where the kind keeps no copy) and the kind's interval has
// passed, a change inside the interval is held for a later send, the switch-off writes at once,
// a disabled output gets nothing, and a failed write is logged once and not retried while the
// report stays the same (retried where no copy is kept).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/hardware/kind_fixture.h"

namespace {

struct SendRules : KindTest, ::testing::WithParamInterface<size_t> {
    SimHidId id = -1;
    const KindCase& kind = EveryKindAndModel()[GetParam()];
    void SetUp() override {
        KindTest::SetUp();
        id = Add(kind.vendorId, kind.productId, kind.release, kind.outputLength);
        Enumerate();
        ASSERT_EQ(DeviceCount, 1u) << kind.name;
        ASSERT_EQ(KindEntry(kind.kind).records.count(), 1u) << kind.name;
        AdvanceVirtualClock(kind.intervalMs);  // past the interval of a pass that started at creation
    }
    std::span<uint8_t> Report() const { return kind.report(); }
    void Change(uint8_t value) const { Report()[kind.contentByte] = value; }
    std::vector<Bytes> Writes() const { return SimHidWritesTo(id); }
    size_t WriteCount() const { return Writes().size(); }
    long LinesLogged(const char* line) const {
        const std::vector<std::string> lines = LoggedSinceOpen();
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_P(SendRules, ReportsAtCreation) {
    EXPECT_EQ(BytesOf(Report()), kind.createdReport) << Hex(BytesOf(Report()));
    kind.ShutOff(false);
    EXPECT_EQ(BytesOf(Report()), kind.offReport) << Hex(BytesOf(Report()));
    EXPECT_EQ(WriteCount(), 0u) << "clearing alone writes nothing";
}

TEST_P(SendRules, WritesOnlyChangedReportsOncePerInterval) {
    ASSERT_TRUE(kind.Send());
    if (kind.sentAtCreation) {
        EXPECT_EQ(WriteCount(), 0u) << "creation wrote this report already";
        Change(2);
        AdvanceVirtualClock(kind.intervalMs);
        ASSERT_TRUE(kind.Send());
    }
    ASSERT_EQ(WriteCount(), 1u);
    EXPECT_EQ(Writes()[0], kind.OnTheWire(BytesOf(Report())));

    AdvanceVirtualClock(1);
    Change(1);
    EXPECT_TRUE(kind.Send());
    EXPECT_EQ(WriteCount(), 1u) << "a change within the interval is held";
    AdvanceVirtualClock(kind.intervalMs - 2);
    EXPECT_TRUE(kind.Send());
    EXPECT_EQ(WriteCount(), 1u) << "one millisecond short of the interval";
    AdvanceVirtualClock(1);
    EXPECT_TRUE(kind.Send());
    ASSERT_EQ(WriteCount(), 2u) << "the held change goes out once the interval has passed";
    EXPECT_EQ(Writes()[1], kind.OnTheWire(BytesOf(Report())));
    EXPECT_EQ(Writes()[1][kind.header.size() + kind.contentByte], 1);

    AdvanceVirtualClock(kind.intervalMs);
    EXPECT_TRUE(kind.Send());
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 2u : 3u) << "an identical report is rewritten only without a copy";
}

TEST_P(SendRules, IntervalsSurviveTheTickWrap) {
    SetVirtualTick(0xFFFFFFFFu - kind.intervalMs / 2);
    Change(1);
    ASSERT_TRUE(kind.Send());
    ASSERT_EQ(WriteCount(), 1u);
    Change(2);
    SetVirtualTick(0xFFFFFFFFu - kind.intervalMs / 2 + kind.intervalMs - 1);  // wrapped past 0
    kind.Send();
    EXPECT_EQ(WriteCount(), 1u) << "less than the interval across the wrap";
    AdvanceVirtualClock(1);
    kind.Send();
    EXPECT_EQ(WriteCount(), 2u);
}

// After a switch-off the device shows the off report, so the next data report goes out even
// when it equals the one written before the switch-off.
TEST_P(SendRules, SwitchOffWritesAtOnceAndTheNextReportFollows) {
    Change(1);
    ASSERT_TRUE(kind.Send());
    const Bytes shown = BytesOf(Report());
    SimHidClearWrites();

    EXPECT_TRUE(kind.ShutOff(true));
    ASSERT_EQ(WriteCount(), kind.offWrites) << "no comparison, no interval";
    EXPECT_EQ(Writes().back(), kind.OffWritten()) << Hex(Writes().back());
    EXPECT_EQ(BytesOf(Report()), kind.offReport);

    std::copy(shown.begin(), shown.end(), Report().begin());
    AdvanceVirtualClock(kind.intervalMs);
    kind.Send();
    ASSERT_EQ(WriteCount(), kind.offWrites + 1) << "the same content as before the switch-off";
    EXPECT_EQ(Writes().back(), kind.OnTheWire(shown));
}

TEST_P(SendRules, DisabledOutputGetsNothing) {
    SettingsOf(0).outputOff = 1;
    Change(1);
    EXPECT_TRUE(kind.Send());
    EXPECT_EQ(WriteCount(), 0u) << "no data report";
    EXPECT_TRUE(kind.ShutOff(true));
    EXPECT_EQ(WriteCount(), kind.offWrittenWhenDisabled ? 1u : 0u);
    EXPECT_EQ(BytesOf(Report()), kind.offReport) << "the buffer is still cleared";
}

TEST_P(SendRules, FailedWriteIsLoggedOnceAndRetriedOnlyWithoutACopy) {
    Change(1);
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_FALSE(kind.Send());
    AdvanceVirtualClock(kind.intervalMs);
    kind.Send();
    EXPECT_EQ(LinesLogged(kind.sendFailure), 1) << "one log line for the failed content";
    SimHidSetFailures(id, 0);

    AdvanceVirtualClock(kind.intervalMs);
    kind.Send();
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 0u : 1u) << "with a copy the failed content is not written again";

    Change(2);
    AdvanceVirtualClock(kind.intervalMs);
    EXPECT_TRUE(kind.Send());
    EXPECT_EQ(WriteCount(), kind.keepsCopy ? 1u : 2u) << "a changed report is written";

    SimHidSetFailures(id, SimFailWrite);
    Change(3);
    AdvanceVirtualClock(kind.intervalMs);
    EXPECT_FALSE(kind.Send());
    EXPECT_EQ(LinesLogged(kind.sendFailure), 2) << "a new failure after a success is logged again";

    kind.ShutOff(true);
    EXPECT_EQ(LinesLogged(kind.offFailure), 1);
}

// An interface whose output reports are shorter than the kind's (another firmware) takes none
// of them, as the class driver refuses a report of the wrong length: each failure is logged
// and nothing reaches the device.
TEST_P(SendRules, ReportsLongerThanTheDeviceTakesAreRefused) {
    if (kind.kind == DeviceKind::SimDash) GTEST_SKIP() << "an interface of another length is no SimDash";
    Reset();
    id = Add(kind.vendorId, kind.productId, kind.release, static_cast<uint16_t>(kind.outputLength - 1));
    Enumerate();
    ASSERT_EQ(DeviceCount, 1u);
    AdvanceVirtualClock(kind.intervalMs);
    Change(1);
    EXPECT_FALSE(kind.Send());
    EXPECT_TRUE(Logged(kind.sendFailure));
    kind.ShutOff(true);
    EXPECT_TRUE(Logged(kind.offFailure));
    EXPECT_EQ(WriteCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndModel, SendRules, ::testing::Range<size_t>(0, EveryKindAndModel().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = EveryKindAndModel()[info.param].name;
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

}  // namespace
