#include "hardware/lap_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace {

struct LapTraceTest : ::testing::Test {
    TelemetryRecord t{};
    void SetUp() override { ResetLapTraceForTests(); }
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

// The oldest samples leave the trace, and their places may be traced again.
TEST_F(LapTraceTest, ALapThatNeverEndsKeepsOnlyItsNewestSamples) {
    t.Lap = 0;
    for (size_t i = 0; i < MaxLapTraceSamples; ++i) {
        const float f = static_cast<float>(i + 1);
        At(f, f);
        Step();
    }
    ASSERT_EQ(LapTrace.size(), MaxLapTraceSamples);
    for (int i = 0; i < 3; ++i) {
        At(100000.0f + i, -1.0f - i);
        Step();
    }
    ASSERT_EQ(LapTrace.size(), MaxLapTraceSamples);
    EXPECT_EQ(LapTrace.front().x, 4.0f);
    EXPECT_EQ(LapTrace.back().x, -3.0f);
    At(100010.0f, 2.0f);  // dropped a moment ago
    Step();
    EXPECT_EQ(LapTrace.back().x, 2.0f);
    At(100011.0f, 5.0f);  // still in the trace
    Step();
    EXPECT_EQ(LapTrace.back().x, 2.0f);
}

}  // namespace

// ---- The indexed trace against the rules as a scan of every sample ---------------------------

namespace {

// The nearest reference sample by a scan of every sample in order from a best distance of 1e9,
// the first of equal distances winning; `shared` counts the samples at that distance.
template <typename Samples>
const TraceSample* ScanForNearest(const Samples& reference, const TraceSample& car, float& best,
                                  int* shared = nullptr) {
    const TraceSample* nearest = nullptr;
    best = 1e9f;
    int same = 0;
    for (const TraceSample& r : reference) {
        const float dx = r.x - car.x, dy = r.y - car.y, dz = r.z - car.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < best) {
            best = distance;
            nearest = &r;
            same = 1;
        } else if (distance == best) {
            ++same;
        }
    }
    if (shared) *shared = same;
    return nearest;
}

// The rules with a scan of every sample in order: the duplicate test over the whole lap, the
// nearest reference sample from a best distance of 1e9, the first of equal distances winning.
struct LinearTrace {
    std::deque<TraceSample> lap;
    std::vector<TraceSample> reference;
    float referenceTime = 0, lapDistance = 0, timeSeen = 0, delta = 0;
    int32_t lapSeen = 0;
    uint64_t session = 0;
    int ties = 0;  // delta computations whose nearest distance several samples shared

    void Reset() {
        lap.clear();
        reference.clear();
        delta = 0;
        referenceTime = 0;
    }
    void Complete(float lastLapTime) {
        if (referenceTime <= 0 || referenceTime > lastLapTime) {
            referenceTime = lastLapTime;
            reference.assign(lap.begin(), lap.end());
        }
        lap.clear();
    }
    void Step(const TelemetryRecord& t, bool f1) {
        if (f1) {
            if (t.SessionId != session) {
                Reset();
                session = t.SessionId;
            } else if (lapDistance > F1LineDistance && t.LapDistance < F1LineDistance) {
                Complete(t.LastLapTime);
            }
            lapDistance = t.LapDistance;
        } else {
            if (t.Lap < lapSeen) {
                Reset();
                lapDistance = 0;
                Complete(t.LastLapTime);
            } else if (t.Lap > lapSeen) {
                Complete(t.LastLapTime);
            }
        }
        lapSeen = t.Lap;
        const TraceSample s{t.CurrentLapTime, t.PositionX, t.PositionY, t.PositionZ};
        const bool place = !(s.x == 0 && s.y == 0 && s.z == 0);
        const bool held = std::any_of(lap.begin(), lap.end(),
                                      [&](const TraceSample& h) { return h.x == s.x && h.y == s.y && h.z == s.z; });
        if (place && t.CurrentLapTime != 0 && t.CurrentLapTime != timeSeen && !held) {
            if (lap.size() >= MaxLapTraceSamples) lap.pop_front();
            lap.push_back(s);
        }
        if (lap.empty() || reference.empty() || t.CurrentLapTime == timeSeen) return;
        float best = 0;
        int shared = 0;
        const TraceSample* nearest = ScanForNearest(reference, lap.back(), best, &shared);
        if (nearest) {
            const float candidate = t.CurrentLapTime - nearest->lapTime;
            if (best < LapDeltaMaxDistance && candidate > -LapDeltaLimit && candidate < LapDeltaLimit) {
                delta = candidate;
                ties += shared > 1;
            }
        }
        timeSeen = t.CurrentLapTime;
    }
};

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// A car going round a loop of about 200 m, on a lattice of quarter metres so that equal
// distances are common, with the odd sample that real sources also send: a place already
// passed, the origin, a repeated lap time, NaN and infinite coordinates, negative zeros,
// coordinates far out or next to a cell's edge. Laps end faster or slower than the
// reference, and now and then the lap count falls back or the F1 session changes.
struct RandomDrive {
    std::mt19937 random;
    TelemetryRecord t{};
    bool f1;
    float lapClock = 0;
    int sampleInLap = 0, lapLength = 0;

    RandomDrive(uint32_t seed, bool f1Game) : random(seed), f1(f1Game) { NewLap(); }
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random); }
    static float Lattice(float v) { return std::round(v * 4.0f) / 4.0f; }

    void NewLap() {
        lapLength = std::uniform_int_distribution<int>(30, 300)(random);
        sampleInLap = 0;
        lapClock = 0;
    }
    void EndLap() {
        t.LastLapTime = Chance(0.1) ? 0.0f : Uniform(5.0f, 30.0f);
        if (f1) {
            t.LapDistance = Uniform(0.0f, 99.0f);
        } else if (Chance(0.05)) {
            t.Lap = std::max(0, t.Lap - std::uniform_int_distribution<int>(1, 3)(random));
        } else {
            ++t.Lap;
        }
        NewLap();
    }
    void Position() {
        const float angle = 6.2831853f * static_cast<float>(sampleInLap) / static_cast<float>(lapLength);
        const float wobble = Uniform(-2.0f, 2.0f);
        t.PositionX = Lattice((32.0f + wobble) * std::cos(angle));
        t.PositionY = Lattice(Uniform(-1.0f, 1.0f));
        t.PositionZ = Lattice((32.0f + wobble) * std::sin(angle));
        const float odd = Uniform(0.0f, 1.0f);
        if (odd < 0.02f) t.PositionX = t.PositionY = t.PositionZ = 0;
        else if (odd < 0.03f) t.PositionY = std::numeric_limits<float>::quiet_NaN();
        else if (odd < 0.04f) t.PositionX = std::numeric_limits<float>::infinity();
        else if (odd < 0.06f) t.PositionY = -0.0f;
        else if (odd < 0.07f) t.PositionZ = 1e12f;
        else if (odd < 0.08f) t.PositionX = 8.0f * std::round(t.PositionX / 8.0f) + (Chance(0.5) ? 1e-30f : -1e-30f);
        else if (odd < 0.09f) t.PositionX = Chance(0.5) ? 1e-30f : -1e-30f;
    }
    void Next() {
        if (++sampleInLap >= lapLength) EndLap();
        if (f1 && Chance(0.003)) t.SessionId = random() % 3;
        if (f1) t.LapDistance = 1000.0f * static_cast<float>(sampleInLap) / static_cast<float>(lapLength);
        if (!Chance(0.05)) {
            const float dt = Chance(0.02) ? 0.0f : Uniform(0.01f, 0.2f);
            lapClock += dt;
            t.CurrentLapTime = Chance(0.01) ? 0.0f : lapClock;
        }
        if (!Chance(0.03)) Position();
    }
};

TEST_F(LapTraceTest, TheIndexedTraceGivesTheDeltasOfAScanOfEverySample) {
    int deltas = 0, ties = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        ResetLapTraceForTests();
        const bool f1 = seed % 4 == 0;
        RandomDrive drive(seed, f1);
        LinearTrace linear;
        float lastDelta = 0;
        for (int step = 0; step < 3000; ++step) {
            drive.Next();
            const int builds = step % 3 == 0 ? 2 : 1;  // a second build of the same update now and then
            for (int b = 0; b < builds; ++b) {
                UpdateLapTrace(drive.t, f1);
                linear.Step(drive.t, f1);
            }
            ASSERT_EQ(Bits(ComputedLapDelta), Bits(linear.delta)) << "seed " << seed << " step " << step;
            ASSERT_EQ(Bits(TraceLapTimeSeen), Bits(linear.timeSeen)) << "seed " << seed << " step " << step;
            ASSERT_EQ(LapTrace.size(), linear.lap.size()) << "seed " << seed << " step " << step;
            ASSERT_EQ(ReferenceLapTrace.size(), linear.reference.size()) << "seed " << seed << " step " << step;
            ASSERT_EQ(Bits(ReferenceLapTime), Bits(linear.referenceTime));
            deltas += Bits(linear.delta) != Bits(lastDelta);
            lastDelta = linear.delta;
        }
        ties += linear.ties;
    }
    EXPECT_GT(deltas, 20000) << "the drives must give deltas to compare";
    EXPECT_GT(ties, 300) << "and nearest samples that share their distance";
}

// Two reference samples whose squared distances differ in the last place but whose distances
// are the same float: the first one wins, also when the other lies in the car's own cell
// and the first in the next one.
TEST_F(LapTraceTest, EqualDistancesFromUnequalSquaresGoToTheFirstSample) {
    const float carX = 7.5f, carY = 0.5f, carZ = 0.5f;  // cell 0; the next cell starts at x = 8
    const auto square = [&](float x, float y) {
        const float dx = x - carX, dy = y - carY, dz = carZ - carZ;
        return dx * dx + dy * dy + dz * dz;
    };
    const float nearX = 6.1f;  // in the car's cell
    const float nearSquare = square(nearX, carY);
    const float farX = carX + (carX - nearX);  // in the next cell, as far on x as the near one
    float farY = 0;
    for (int k = 1; k < 20000 && farY == 0; ++k) {  // a step aside adds a unit in the last place
        const float y = carY + static_cast<float>(k) * 1e-6f;
        const float s = square(farX, y);
        if (s > nearSquare && std::sqrt(s) == std::sqrt(nearSquare)) farY = y;
    }
    ASSERT_NE(farY, 0) << "no pair of such samples found";
    t.Lap = 1;
    At(1.0f, farX, farY, carZ);
    Step();
    At(2.0f, nearX, carY, carZ);
    Step();
    t.Lap = 2;
    t.LastLapTime = 10;
    At(1.25f, carX, carY, carZ);
    Step();
    ASSERT_EQ(ReferenceLapTrace.size(), 2u);
    EXPECT_FLOAT_EQ(ComputedLapDelta, 0.25f) << "the sample at x " << farX << " comes first";
}

// A reference lap that lost its first samples to the trace's limit: the indexes follow the
// drop, and every delta matches a scan of the reference as it stands.
TEST_F(LapTraceTest, AReferenceCutByTheLimitGivesTheDeltasOfAScan) {
    t.Lap = 1;
    const size_t samples = MaxLapTraceSamples + 500;
    for (size_t i = 0; i < samples; ++i) {  // a slow spiral: the first samples lie near the last
        const float a = static_cast<float>(i) * 0.001f;
        At(0.01f * static_cast<float>(i + 1), 30.0f * std::cos(a), static_cast<float>(i % 7), 30.0f * std::sin(a));
        Step();
    }
    t.Lap = 2;
    t.LastLapTime = 600;
    At(0.5f, 1000, 1000, 1000);
    Step();
    ASSERT_EQ(ReferenceLapTrace.size(), MaxLapTraceSamples);
    std::mt19937 random(7);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const float a = std::uniform_real_distribution<float>(0.0f, 60.5f)(random);
        const float lapTime =
            1.0f + static_cast<float>(i) * 0.01f + std::uniform_real_distribution<float>(0.0f, 600.0f)(random);
        At(lapTime, 30.0f * std::cos(a) + 0.5f, 3.0f, 30.0f * std::sin(a));
        const float before = ComputedLapDelta;
        Step();
        float best = 0;
        const TraceSample* nearest = ScanForNearest(ReferenceLapTrace, LapTrace.back(), best);
        ASSERT_NE(nearest, nullptr);
        const float candidate = lapTime - nearest->lapTime;
        const bool taken = best < LapDeltaMaxDistance && candidate > -LapDeltaLimit && candidate < LapDeltaLimit;
        EXPECT_EQ(Bits(ComputedLapDelta), Bits(taken ? candidate : before)) << i;
        compared += taken;
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
