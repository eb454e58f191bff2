#include "hardware/lap_trace.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct LapTraceTest : ::testing::Test {
    TelemetryRecord t{};
    void SetUp() override {
        LapTrace.clear();
        ReferenceLapTrace.clear();
        ReferenceLapTime = TraceLapDistance = TraceLapTimeSeen = ComputedLapDelta = 0;
        TraceLap = 0;
        TraceSessionId = 0;
    }
    void At(float lapTime, float x, float y = 0, float z = 0) {
        t.CurrentLapTime = lapTime;
        t.PositionX = x;
        t.PositionY = y;
        t.PositionZ = z;
    }
    void Step(bool f1 = false) { UpdateLapTrace(t, f1); }
    // One lap along the x axis: a sample every 10 m, `secondsPer10m` apart, from lap time 1.
    void DriveLap(int32_t lap, float lastLapTime, float secondsPer10m, int samples = 10) {
        t.Lap = lap;
        t.LastLapTime = lastLapTime;
        for (int s = 1; s <= samples; ++s) {
            At(s * secondsPer10m, 10.0f * s, 2);
            Step();
        }
    }
};

TEST_F(LapTraceTest, TheFirstLapBecomesTheReferenceAndGivesTheDelta) {
    DriveLap(1, 0, 1.0f);
    EXPECT_EQ(LapTrace.size(), 10u);
    EXPECT_TRUE(ReferenceLapTrace.empty());
    t.Lap = 2;
    t.LastLapTime = 10;
    At(1.3f, 10, 2);
    Step();
    EXPECT_FLOAT_EQ(ReferenceLapTime, 10);
    ASSERT_EQ(ReferenceLapTrace.size(), 10u);
    EXPECT_EQ(LapTrace.size(), 1u);
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.3f);
    At(1.9f, 21, 2);  // nearest is the sample at 20 m, driven at 2.0 s
    Step();
    EXPECT_FLOAT_EQ(ComputedLapDelta, -0.1f);
}

TEST_F(LapTraceTest, ASlowerLapKeepsTheReferenceAndAFasterOneReplacesIt) {
    DriveLap(1, 0, 1.0f);
    DriveLap(2, 10, 1.0f);  // completes lap 1 in 10 s
    const auto reference = ReferenceLapTrace;
    DriveLap(3, 12, 1.5f, 4);  // lap 2 took 12 s: slower
    EXPECT_FLOAT_EQ(ReferenceLapTime, 10);
    ASSERT_EQ(ReferenceLapTrace.size(), reference.size());
    EXPECT_EQ(ReferenceLapTrace.back().lapTime, reference.back().lapTime);
    EXPECT_EQ(LapTrace.size(), 4u);  // a new trace for lap 3

    DriveLap(4, 9, 0.9f, 2);  // lap 3 took 9 s: faster, its 4 samples are the reference now
    EXPECT_FLOAT_EQ(ReferenceLapTime, 9);
    ASSERT_EQ(ReferenceLapTrace.size(), 4u);
    EXPECT_FLOAT_EQ(ReferenceLapTrace[1].lapTime, 3.0f);
}

TEST_F(LapTraceTest, AFarReferenceSampleOrAHugeDeltaLeavesTheDeltaAlone) {
    DriveLap(1, 0, 1.0f);
    DriveLap(2, 10, 1.2f, 1);
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.2f);
    At(2.5f, 20, 9);  // 7 m beside the sample at 20 m
    Step();
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.2f);
    At(27, 30, 2);  // 24 s behind
    Step();
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.2f);
    At(3.5f, 30.5f, 2);
    Step();
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.5f);
}

TEST_F(LapTraceTest, SamplesNeedAPositionALapTimeAndANewPlace) {
    t.Lap = 1;
    At(1, 0, 0, 0);  // no position
    Step();
    At(0, 5, 5, 5);  // no lap time
    Step();
    EXPECT_TRUE(LapTrace.empty());
    At(1, 5, 5, 5);
    Step();
    At(2, 6, 5, 5);
    Step();
    At(3, 5, 5, 5);  // back at a place already traced
    Step();
    Step();
    EXPECT_EQ(LapTrace.size(), 2u);
}

TEST_F(LapTraceTest, ALapCountGoingBackwardsStartsAfresh) {
    DriveLap(3, 0, 1.0f);
    DriveLap(4, 10, 1.1f, 3);
    EXPECT_NE(ComputedLapDelta, 0);
    t.Lap = 1;  // a new session
    t.LastLapTime = 0;
    At(0.5f, 10, 2);
    Step();
    EXPECT_EQ(ComputedLapDelta, 0);
    EXPECT_EQ(ReferenceLapTime, 0);
    EXPECT_TRUE(ReferenceLapTrace.empty());
    EXPECT_EQ(LapTrace.size(), 1u);
    EXPECT_EQ(TraceLap, 1);
}

TEST_F(LapTraceTest, F1LapsEndAtTheLineAndANewSessionStartsAfresh) {
    t.SessionId = 77;
    t.Lap = 1;
    for (int s = 1; s <= 5; ++s) {
        t.LapDistance = 200.0f * s;
        At(float(s), 200.0f * s, 1);
        Step(true);
    }
    EXPECT_EQ(TraceSessionId, 77u);
    EXPECT_EQ(LapTrace.size(), 5u);
    t.LapDistance = 20;  // across the line; the lap count the game gives plays no part
    t.LastLapTime = 6;
    At(0.1f, 1020, 1);
    Step(true);
    EXPECT_FLOAT_EQ(ReferenceLapTime, 6);
    EXPECT_EQ(ReferenceLapTrace.size(), 5u);
    EXPECT_EQ(LapTrace.size(), 1u);

    t.SessionId = 78;
    At(0.2f, 1030, 1);
    Step(true);
    EXPECT_TRUE(ReferenceLapTrace.empty());
    EXPECT_EQ(ReferenceLapTime, 0);
    EXPECT_EQ(TraceSessionId, 78u);
}

TEST_F(LapTraceTest, ALapThatNeverEndsKeepsOnlyItsNewestSamples) {
    for (size_t i = 0; i < MaxLapTraceSamples; ++i) {
        const float f = static_cast<float>(i + 1);
        LapTrace.push_back({f, f, 0, 0});
    }
    t.Lap = 0;
    for (int i = 0; i < 3; ++i) {
        At(100000.0f + i, -1.0f - i);
        Step();
    }
    ASSERT_EQ(LapTrace.size(), MaxLapTraceSamples);
    EXPECT_EQ(LapTrace.front().x, 4.0f);
    EXPECT_EQ(LapTrace.back().x, -3.0f);
}

}  // namespace
