// The InSim client's packets into the player table: lap, split and multi-car packets as the game
// sends them, under the settings lock, and bounded by each packet's own size.
#include "games/insim_player_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "games/insim_packets.h"
#include "tests/support/test_mutexes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes TimedPacket(uint8_t type, uint8_t player, uint32_t ms, uint8_t size) {
    Bytes p(size);
    p[0] = size;
    p[1] = type;
    p[3] = player;
    for (size_t i = 4; i < 8 && i < size; ++i) p[i] = static_cast<uint8_t>(ms >> (8 * (i - 4)));
    return p;
}

Bytes Lap(uint8_t player, uint32_t ms) { return TimedPacket(InSimTypeLap, player, ms, 20); }
Bytes Split(uint8_t player, uint32_t ms) { return TimedPacket(InSimTypeSplit, player, ms, 16); }

struct Car {
    uint16_t Lap;
    uint8_t Player, Position, Info;
};

// A multi-car packet holding the cars; the count byte says `count` (the cars' number unless
// given) and the size byte is the packet's real length.
Bytes MultiCar(const std::vector<Car>& cars, int count = -1) {
    Bytes p(4 + 28 * cars.size());
    p[0] = static_cast<uint8_t>(p.size());
    p[1] = InSimTypeMultiCar;
    p[3] = static_cast<uint8_t>(count < 0 ? cars.size() : count);
    for (size_t i = 0; i < cars.size(); ++i) {
        uint8_t* entry = p.data() + 4 + 28 * i;
        entry[0] = 0x77;  // node: not read
        entry[2] = static_cast<uint8_t>(cars[i].Lap);
        entry[3] = static_cast<uint8_t>(cars[i].Lap >> 8);
        entry[4] = cars[i].Player;
        entry[5] = cars[i].Position;
        entry[6] = cars[i].Info;
    }
    return p;
}

bool SameEntry(const InSimPlayerTime& a, const InSimPlayerTime& b) {
    return a.LastLapMs == b.LastLapMs && a.LastSplitMs == b.LastSplitMs && a.LapNumber == b.LapNumber &&
           a.RacePosition == b.RacePosition && a.CarFlags == b.CarFlags;
}

struct InSimPlayerTableTest : ::testing::Test {
    InSimPlayerTable players;
    InSimSharedState shared{&wConfMutex, &players};

    void SetUp() override { UseTestMutexes(); }

    bool Handle(const Bytes& packet) { return InSimHandlePacket(shared, packet.data()); }
    InSimPlayerTime Entry(uint8_t player) { return players.at(player); }
};

TEST_F(InSimPlayerTableTest, LapThenSplitThenLap) {
    ASSERT_TRUE(Handle(Lap(5, 83456)));
    EXPECT_TRUE(SameEntry(Entry(5), {83456, 0, 0, 0, 0})) << "a new player's entry holds only the lap";
    ASSERT_TRUE(Handle(Split(5, 30123)));
    EXPECT_EQ(Entry(5).LastLapMs, 83456u);
    EXPECT_EQ(Entry(5).LastSplitMs, 30123u);
    ASSERT_TRUE(Handle(Lap(5, 82999)));
    EXPECT_TRUE(SameEntry(Entry(5), {82999, 0, 0, 0, 0})) << "a completed lap clears the split";

    ASSERT_TRUE(Handle(Split(9, 0xFEDCBA98)));
    EXPECT_TRUE(SameEntry(Entry(9), {0, 0xFEDCBA98, 0, 0, 0}));
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(InSimPlayerTableTest, ANewCarGetsAnEmptyEntryThatTheNextPacketFills) {
    Bytes packet = MultiCar({{12, 3, 2, 0x01}, {4, 7, 1, 0x02}});
    ASSERT_TRUE(Handle(packet));
    EXPECT_TRUE(SameEntry(Entry(3), {}));
    EXPECT_TRUE(SameEntry(Entry(7), {}));
    ASSERT_TRUE(Handle(packet));
    EXPECT_TRUE(SameEntry(Entry(3), {0, 0, 12, 2, InSimFlagBlue}));
    EXPECT_TRUE(SameEntry(Entry(7), {0, 0, 4, 1, InSimFlagYellow}));
}

TEST_F(InSimPlayerTableTest, MultiCarKeepsTheLapTimesAndTheLapNumberIsSixteenBits) {
    ASSERT_TRUE(Handle(Lap(3, 61000)));
    ASSERT_TRUE(Handle(Split(3, 20000)));
    ASSERT_TRUE(Handle(MultiCar({{0x1234, 3, 31, 0}})));
    EXPECT_TRUE(SameEntry(Entry(3), {61000, 20000, 0x1234, 31, 0}));
}

TEST_F(InSimPlayerTableTest, OnlyTheBlueAndYellowBitsOfTheInfoByteAreKept) {
    const struct {
        uint8_t Info, Flags;
    } rows[] = {{0xC3, 0x3}, {0x40, 0x0}, {0x01, InSimFlagBlue}, {0xFE, InSimFlagYellow}};
    players[4] = {};
    for (const auto& row : rows) {
        ASSERT_TRUE(Handle(MultiCar({{1, 4, 1, row.Info}})));
        EXPECT_EQ(Entry(4).CarFlags, row.Flags) << int(row.Info);
    }
}

TEST_F(InSimPlayerTableTest, NoCarsChangeNothing) {
    players[1] = {100, 50, 2, 3, InSimFlagBlue};
    ASSERT_TRUE(Handle(MultiCar({})));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_TRUE(SameEntry(Entry(1), {100, 50, 2, 3, InSimFlagBlue}));
}

// The count byte says more cars than the packet holds: only the entries within its size apply.
TEST_F(InSimPlayerTableTest, ACarCountBeyondThePacketIsBoundedByItsSize) {
    players[1] = {};
    players[2] = {};
    ASSERT_TRUE(Handle(MultiCar({{5, 1, 1, 0}, {6, 2, 2, 0}}, 200)));
    EXPECT_EQ(Entry(1).LapNumber, 5u);
    EXPECT_EQ(Entry(2).LapNumber, 6u);
    EXPECT_EQ(players.size(), 2u) << "an entry was read from beyond the packet";

    Bytes cut = MultiCar({{5, 1, 1, 0}, {9, 2, 2, 0}});
    cut.resize(4 + 28 + 27);  // the second entry is one byte short
    cut[0] = static_cast<uint8_t>(cut.size());
    ASSERT_TRUE(Handle(cut));
    EXPECT_EQ(Entry(2).LapNumber, 6u);
}

TEST_F(InSimPlayerTableTest, TimedPacketsTooShortForTheirTimeAreIgnored) {
    ASSERT_TRUE(Handle(TimedPacket(InSimTypeLap, 5, 1000, 7)));
    ASSERT_TRUE(Handle(TimedPacket(InSimTypeSplit, 5, 1000, 4)));
    EXPECT_TRUE(players.empty());
    ASSERT_TRUE(Handle(TimedPacket(InSimTypeLap, 5, 1000, 8)));
    EXPECT_EQ(Entry(5).LastLapMs, 1000u);
}

TEST_F(InSimPlayerTableTest, OtherTypesAreIgnored) {
    for (uint8_t type : {0, 2, 3, 23, 26, 37, 39, 255}) {
        Bytes packet = TimedPacket(type, 5, 1000, 20);
        EXPECT_TRUE(Handle(packet)) << int(type);
    }
    EXPECT_TRUE(players.empty());
}

// A lock that can't be claimed fails the handler at once and applies nothing of the packet.
TEST_F(InSimPlayerTableTest, WithoutTheLockNothingIsApplied) {
    MutexHandle none = nullptr;
    InSimSharedState unlocked{&none, &players};
    players[1] = {};
    EXPECT_FALSE(InSimHandlePacket(unlocked, Lap(1, 500).data()));
    EXPECT_FALSE(InSimHandlePacket(unlocked, Split(1, 500).data()));
    EXPECT_FALSE(InSimHandlePacket(unlocked, MultiCar({{3, 1, 1, 3}, {4, 2, 2, 0}}).data()));
    EXPECT_EQ(players.size(), 1u);
    EXPECT_TRUE(SameEntry(Entry(1), {}));
}

}  // namespace
