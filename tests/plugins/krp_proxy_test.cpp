// The Kart Racing Pro exports against a block of our own in place of the mapping: which bytes
// each record reaches, and that no record is read past the size the game passed.
#include "plugins/krp/krp_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/plugins/byte_record.h"

namespace {

constexpr size_t BlockSize = 1052;

// A record of `size` bytes whose byte i is (seed + i), so every byte is traceable.
ByteRecord Pattern(size_t size, unsigned char seed) {
    ByteRecord record(size);
    for (size_t i = 0; i < size; ++i) record.bytes[i] = static_cast<unsigned char>(seed + i);
    return record;
}

struct KartTest : ::testing::Test {
    std::vector<unsigned char> block = std::vector<unsigned char>(BlockSize, 0xEE);
    void SetUp() override {
        KartStartImage();
        KartView = block.data();
        KartWriteImage();
    }
    void TearDown() override { KartView = nullptr; }
    std::vector<unsigned char> At(size_t offset, size_t count) const { return BytesAt(block.data(), offset, count); }
};

TEST_F(KartTest, StartedImageIsMarkerAndZeros) {
    std::vector<unsigned char> expected(BlockSize, 0);
    expected[0] = 1;
    EXPECT_EQ(block, expected);
}

// The game's record sizes, shorter ones and longer ones: min(size, the block's part) bytes
// are copied and the rest of the part is zero.
struct RecordCase {
    const char* what;
    void (*deliver)(void* data, int size);
    size_t offset;
    size_t part;
    int size;
};

void DeliverRunInit(void* data, int size) {
    EXPECT_EQ(RunInit(data, size), 0);
}
void DeliverTelemetry(void* data, int size) {
    RunTelemetry(data, size, 12.5f, 0.25f);
}

const RecordCase RecordCases[] = {
    {"event", EventInit, 8, 740, 740},          {"event short", EventInit, 8, 740, 100},
    {"event long", EventInit, 8, 740, 2000},    {"event empty", EventInit, 8, 740, 0},
    {"event negative", EventInit, 8, 740, -5},  {"run", DeliverRunInit, 748, 116, 116},
    {"run short", DeliverRunInit, 748, 116, 3}, {"run long", DeliverRunInit, 748, 116, 400},
    {"lap", RunLap, 864, 12, 12},               {"lap short", RunLap, 864, 12, 8},
    {"lap long", RunLap, 864, 12, 16},          {"split", RunSplit, 880, 12, 12},
    {"split short", RunSplit, 880, 12, 4},      {"split long", RunSplit, 880, 12, 20},
    {"telemetry", DeliverTelemetry, 892, 160, 160},
    {"telemetry short", DeliverTelemetry, 892, 160, 64},
    {"telemetry long", DeliverTelemetry, 892, 160, 300},
};

TEST_F(KartTest, RecordsAreCopiedUpToTheirSizeAndZeroFilled) {
    for (const RecordCase& c : RecordCases) {
        SetUp();
        // The previous content of the part must not survive a shorter record.
        ByteRecord full = Pattern(c.part, 0x80);
        c.deliver(full.data(), static_cast<int>(c.part));

        size_t given = c.size > 0 ? static_cast<size_t>(c.size) : 0;
        ByteRecord record = Pattern(given, 1);  // exactly the size passed: ASan sees any over-read
        c.deliver(given ? record.data() : nullptr, c.size);

        std::vector<unsigned char> expected(c.part, 0);
        for (size_t i = 0; i < std::min(given, c.part); ++i) expected[i] = record.bytes[i];
        EXPECT_EQ(At(c.offset, c.part), expected) << c.what;
    }
}

TEST_F(KartTest, StateWordFollowsTheCalls) {
    struct Step {
        const char* call;
        void (*run)();
        int32_t state;
    } steps[] = {
        {"telemetry", [] { RunTelemetry(nullptr, 0, 0, 0); }, 2},
        {"stop", RunStop, 1},
        {"telemetry again", [] { RunTelemetry(nullptr, 0, 0, 0); }, 2},
        {"deinit", RunDeinit, 0},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(At(4, 4), BytesOf(s.state)) << s.call;
        EXPECT_EQ(block[0], 1);
    }
}

TEST_F(KartTest, LapAfterSplitKeepsTheSplitValues) {
    int32_t split[3] = {2, 34567, -120};
    int32_t lap[3] = {61234, 60999, 4};
    RunSplit(split, sizeof split);
    EXPECT_EQ(At(876, 4), BytesOf(int32_t{1}));
    RunLap(lap, sizeof lap);
    EXPECT_EQ(At(864, 12), BytesAt(lap, 0, 12));
    EXPECT_EQ(At(876, 4), BytesOf(int32_t{0}));
    EXPECT_EQ(At(880, 12), BytesAt(split, 0, 12));
}

TEST_F(KartTest, RunInitZeroesTheLapValuesOnly) {
    int32_t split[3] = {1, 2, 3};
    int32_t lap[3] = {4, 5, 6};
    RunLap(lap, sizeof lap);
    RunSplit(split, sizeof split);
    ByteRecord run = Pattern(116, 9);
    RunInit(run.data(), 116);
    EXPECT_EQ(At(864, 12), std::vector<unsigned char>(12, 0));
    EXPECT_EQ(At(876, 4), BytesOf(int32_t{1})) << "the last record was still a split";
    EXPECT_EQ(At(880, 12), BytesAt(split, 0, 12));
}

TEST_F(KartTest, RunStartLeavesTheBlockAlone) {
    std::fill(block.begin(), block.end(), 0x5A);  // as if someone else had written it
    RunStart();
    EXPECT_EQ(block, std::vector<unsigned char>(BlockSize, 0x5A));
}

TEST_F(KartTest, WithoutAViewOnlyTheImageChanges) {
    KartView = nullptr;
    std::vector<unsigned char> before = block;
    int32_t lap[3] = {7, 8, 9};
    RunLap(lap, sizeof lap);
    RunStop();
    EXPECT_EQ(block, before);
    EXPECT_EQ(BytesAt(&KartImage, 864, 12), BytesAt(lap, 0, 12));
    EXPECT_EQ(KartImage.State, KartStateRunStopped);
}

TEST(KartConstants, ExportsAndRateCodes) {
    EXPECT_STREQ(GetModID(), "krp");
    EXPECT_EQ(GetModDataVersion(), 1);
    EXPECT_EQ(GetInterfaceVersion(), 7);
    struct Case {
        int rate, code;
    } cases[] = {{10, 3}, {20, 2}, {50, 1}, {30, 0}, {100, 0}, {0, 0}, {-10, 0}};
    for (const Case& c : cases) EXPECT_EQ(KartRateCode(c.rate), c.code) << c.rate;
}

}  // namespace
