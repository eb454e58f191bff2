#include "games/game_udp_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "games/f1_packets.h"
#include "games/game_table.h"
#include "tests/games/packet_bytes.h"

namespace {

// Dispatch by game id ---------------------------------------------------------------------------

enum class Family { Codemasters, Forza, F1 };

Family FamilyOf(uint32_t id) {
    if (id == GameIdForzaHorizon4 || id == GameIdForzaMotorsport7) return Family::Forza;
    if (id == GameIdF12019 || id == GameIdF12020 || id == GameIdF12021) return Family::F1;
    return Family::Codemasters;
}

// One datagram that each family reads differently: an F1 header (session id, frame 1, a packet
// kind that is not read), Forza car ordinals and a Codemasters fuel value.
PacketBytes AmbiguousDatagram() {
    PacketBytes p(324);
    p.Put<uint8_t>(5, 3).Put<uint64_t>(6, 0xABCDEF12ull).Put<uint32_t>(18, 1);
    p.Put<int32_t>(212, 77).Put<int32_t>(216, 3);
    p.Put<float>(180, 30.0f).Put<float>(184, 50.0f);
    return p;
}

TEST(GameUdpDispatch, EveryUdpGameIsDecodedByTheIdItWasStartedFor) {
    BuildGameTable();
    std::vector<uint32_t> ids;
    for (const GameRecord* game : GameTable)
        if (game->Kind == GameKindOutSim) ids.push_back(game->Id);
    FreeGameTable();
    ASSERT_EQ(ids.size(), 25u);
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        LastF1Frame = 0;
        PacketBytes datagram = AmbiguousDatagram();
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(DecodeGameUdpPacket(id, datagram.data(), datagram.size(), record), GameUdpDecoded);
        Family family = FamilyOf(id);
        EXPECT_EQ(record.SessionId == 0xABCDEF12ull, family == Family::F1);
        EXPECT_EQ(std::string(record.VehicleName) == "car_3_77", family == Family::Forza);
        EXPECT_EQ(record.FuelCapacity == 50.0f, family == Family::Codemasters);

        TelemetryRecord before = record;
        EXPECT_EQ(DecodeGameUdpPacket(id, datagram.data(), 0, record), GameUdpRejected);
        EXPECT_EQ(DecodeGameUdpPacket(id, nullptr, 0, record), GameUdpRejected);
        EXPECT_TRUE(SameBytes(record, before)) << "an empty datagram changes nothing";
    }
}

// Forza ------------------------------------------------------------------------------------------

PacketBytes ForzaDatagram(size_t length, size_t dashStart) {
    PacketBytes p(length);
    p.Put<int32_t>(0, 1).Put<float>(8, 8500.0f).Put<float>(16, 6200.0f);
    p.Put<int32_t>(212, 1234).Put<int32_t>(216, 5);
    if (dashStart != 0) {
        p.Put<float>(dashStart + 12, 45.0f).Put<float>(dashStart + 44, 0.75f);
        p.Put<float>(dashStart + 52, 80.5f).Put<float>(dashStart + 56, 81.25f);
        p.Put<float>(dashStart + 60, 12.5f).Put<uint16_t>(dashStart + 68, 3);
        p.Put<uint8_t>(dashStart + 70, 2).Put<uint8_t>(dashStart + 75, 4);
    }
    return p;
}

TEST(ForzaPacket, TheLengthSaysWhereTheDashStarts) {
    const struct {
        size_t Length;
        size_t DashStart;  // 0: sled only
    } rows[] = {{232, 0}, {311, 232}, {324, 244}, {300, 0}, {400, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Length);
        // Dash values are written where a 311-byte datagram would have them too, so that a dash
        // read at the wrong start is seen.
        PacketBytes datagram = ForzaDatagram(row.Length, row.DashStart);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        ASSERT_EQ(DecodeForzaPacket(datagram.data(), datagram.size(), record), GameUdpDecoded);
        EXPECT_EQ(record.DataValid, 1);
        EXPECT_FLOAT_EQ(record.Rpm, 6200.0f);
        EXPECT_FLOAT_EQ(record.MaxRpm, 8500.0f);
        EXPECT_STREQ(record.VehicleName, "car_5_1234");
        if (row.DashStart == 0) {
            EXPECT_EQ(record.Speed, before.Speed);
            EXPECT_EQ(record.GearCode, before.GearCode);
            EXPECT_EQ(record.Lap, before.Lap);
            continue;
        }
        EXPECT_FLOAT_EQ(record.Speed, 45.0f);
        EXPECT_FLOAT_EQ(record.Fuel, 0.75f);
        EXPECT_FLOAT_EQ(record.BestLapTime, 80.5f);
        EXPECT_FLOAT_EQ(record.LastLapTime, 81.25f);
        EXPECT_FLOAT_EQ(record.CurrentLapTime, 12.5f);
        EXPECT_EQ(record.Lap, 3);
        EXPECT_EQ(record.Position, 2);
        EXPECT_EQ(record.GearCode, 5);
        EXPECT_EQ(record.FlagBits, before.FlagBits) << "Forza sets no light bits";
        EXPECT_EQ(record.DashLightBits, before.DashLightBits);
    }
}

TEST(ForzaPacket, NotRacingIsNoLiveData) {
    PacketBytes datagram = ForzaDatagram(324, 244);
    datagram.Put<int32_t>(0, 0);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_EQ(DecodeForzaPacket(datagram.data(), datagram.size(), record), GameUdpDecoded);
    EXPECT_EQ(record.DataValid, 0);
}

// A stray short datagram is no time-out: the game stays live, the record as it was.
TEST(ForzaPacket, ADatagramShorterThanTheSledIsIgnored) {
    for (size_t length : {1u, 100u, 231u}) {
        PacketBytes datagram = ForzaDatagram(324, 244).Truncated(length);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        EXPECT_EQ(DecodeGameUdpPacket(GameIdForzaHorizon4, datagram.data(), datagram.size(), record),
                  GameUdpDecoded);
        EXPECT_TRUE(SameBytes(record, before)) << length;
    }
}

// Codemasters ------------------------------------------------------------------------------------

// Every float at byte x holds 1000 + x, except the few whose meaning needs other values.
PacketBytes CodemastersDatagram(size_t length) {
    PacketBytes p(length);
    for (size_t x = 0; x + 4 <= length; x += 4) p.Put<float>(x, 1000.0f + static_cast<float>(x));
    auto put = [&](size_t x, float value) {
        if (x + 4 <= length) p.Put<float>(x, value);
    };
    put(132, 3.0f);                         // gear
    put(160, 100000.0f);                    // stored energy
    put(164, 400000.0f);                    // its maximum
    put(168, 1.0f);                         // DRS
    put(180, 40.0f);                        // fuel
    put(184, 60.0f);                        // capacity
    put(188, 1.0f);                         // in the pits
    put(192, 2.0f);                         // sector
    put(196, 25.5f);                        // first sector time
    put(200, 31.25f);                       // second sector time
    if (length > 313) p.Put<uint8_t>(313, 55);  // brake bias
    return p;
}

struct Field {
    const char* Name;
    std::function<double(const TelemetryRecord&)> Get;
};

const Field Lateral{"LateralAccel", [](const TelemetryRecord& r) { return r.LateralAccel; }};
const Field Vertical{"VerticalAccel", [](const TelemetryRecord& r) { return r.VerticalAccel; }};
const Field Longitudinal{"LongitudinalAccel", [](const TelemetryRecord& r) { return r.LongitudinalAccel; }};
const Field Throttle{"Throttle", [](const TelemetryRecord& r) { return r.Throttle; }};
const Field Clutch{"Clutch", [](const TelemetryRecord& r) { return r.Clutch; }};
const Field Gear{"GearCode", [](const TelemetryRecord& r) { return r.GearCode; }};
const Field Speed{"Speed", [](const TelemetryRecord& r) { return r.Speed; }};
const Field SpeedFL{"WheelSpeed FL", [](const TelemetryRecord& r) { return r.Wheels[0].WheelSpeed; }};
const Field SpeedFR{"WheelSpeed FR", [](const TelemetryRecord& r) { return r.Wheels[1].WheelSpeed; }};
const Field SpeedRL{"WheelSpeed RL", [](const TelemetryRecord& r) { return r.Wheels[2].WheelSpeed; }};
const Field SpeedRR{"WheelSpeed RR", [](const TelemetryRecord& r) { return r.Wheels[3].WheelSpeed; }};
const Field Lap{"Lap", [](const TelemetryRecord& r) { return r.Lap; }};
const Field TrackLength{"TrackLength", [](const TelemetryRecord& r) { return r.TrackLength; }};
const Field LapTime{"CurrentLapTime", [](const TelemetryRecord& r) { return r.CurrentLapTime; }};
const Field Rpm{"Rpm", [](const TelemetryRecord& r) { return r.Rpm; }};
const Field Position{"Position", [](const TelemetryRecord& r) { return r.Position; }};
const Field TotalLaps{"TotalLaps", [](const TelemetryRecord& r) { return r.TotalLaps; }};
const Field LastLap{"LastLapTime", [](const TelemetryRecord& r) { return r.LastLapTime; }};
const Field LapDistance{"LapDistance", [](const TelemetryRecord& r) { return r.LapDistance; }};
const Field Sector{"Sector", [](const TelemetryRecord& r) { return r.Sector; }};
const Field Fuel{"Fuel", [](const TelemetryRecord& r) { return r.Fuel; }};
const Field Capacity{"FuelCapacity", [](const TelemetryRecord& r) { return r.FuelCapacity; }};
const Field Ers{"ErsPercent", [](const TelemetryRecord& r) { return r.ErsPercent; }};
const Field ErsMax{"ErsMax", [](const TelemetryRecord& r) { return r.ErsMax; }};
const Field Dash{"DashLightBits", [](const TelemetryRecord& r) { return r.DashLightBits; }};
const Field SectorTime{"LastSectorTime", [](const TelemetryRecord& r) { return r.LastSectorTime; }};
const Field BrakeFL{"BrakeTemp FL", [](const TelemetryRecord& r) { return r.Wheels[0].BrakeTemp; }};
const Field BrakeFR{"BrakeTemp FR", [](const TelemetryRecord& r) { return r.Wheels[1].BrakeTemp; }};
const Field BrakeRL{"BrakeTemp RL", [](const TelemetryRecord& r) { return r.Wheels[2].BrakeTemp; }};
const Field BrakeRR{"BrakeTemp RR", [](const TelemetryRecord& r) { return r.Wheels[3].BrakeTemp; }};
const Field GearCount{"GearCount", [](const TelemetryRecord& r) { return r.GearCount; }};
const Field MaxRpm{"MaxRpm", [](const TelemetryRecord& r) { return r.MaxRpm; }};
const Field BrakeBias{"BrakeBias", [](const TelemetryRecord& r) { return r.BrakeBias; }};

constexpr double Unchanged = -1e300;

struct Expect {
    const Field* Of;
    double Value;  // Unchanged: the field keeps what the record held
};

struct CodemastersRow {
    size_t Length;
    std::vector<Expect> Expects;
};

// The fields read up to the first "done" step of the shorter layouts.
std::vector<Expect> FirstFields(double gear) {
    return {{&Lateral, 1136}, {&Longitudinal, 1140}, {&Throttle, 1116}, {&Clutch, 1128},
            {&Gear, gear},    {&Speed, 1028},        {&SpeedFL, 1108},  {&SpeedFR, 1112},
            {&SpeedRL, 1100}, {&SpeedRR, 1104},      {&LapTime, 1004}};
}

std::vector<Expect> Join(std::vector<Expect> a, const std::vector<Expect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fields of the layouts of 252 bytes and more (Lap, Sector and the sector times at the game's
// offsets: 236 is the team, 188 the in-pits flag, 192 the sector index).
const std::vector<Expect> RaceFields = {
    {&Position, 1156}, {&Lap, 1145},   {&TotalLaps, 1240}, {&LastLap, 1248},   {&TrackLength, 1244},
    {&LapDistance, 1008}, {&Sector, 2}, {&Fuel, 40},       {&Capacity, 60},    {&Ers, 25},
    {&ErsMax, 400},    {&Dash, 0x40000000}, {&SectorTime, 31.25}, {&BrakeFL, 1212}, {&BrakeFR, 1216},
    {&BrakeRL, 1204},  {&BrakeRR, 1208}};

const CodemastersRow CodemastersRows[] = {
    // Byte 8 of the short layouts is the distance into the lap, as in the longer ones.
    {148, Join(FirstFields(4), {{&Lap, 1144}, {&LapDistance, 1008}, {&TrackLength, Unchanged},
                                {&Fuel, 100}, {&Vertical, Unchanged},
                                {&Rpm, Unchanged}, {&Position, Unchanged}, {&Capacity, Unchanged},
                                {&Sector, Unchanged}, {&Ers, Unchanged}, {&Dash, Unchanged},
                                {&BrakeFL, Unchanged}, {&GearCount, Unchanged}})},
    {152, Join(FirstFields(4), {{&Lap, 1144}, {&Rpm, 11480}, {&LapDistance, 1008},
                                {&TrackLength, Unchanged}, {&Fuel, 100}, {&Position, Unchanged},
                                {&Sector, Unchanged}})},
    {252, Join(Join(FirstFields(4), RaceFields), {{&Rpm, 11480}, {&GearCount, Unchanged},
                                                  {&MaxRpm, Unchanged}, {&Vertical, Unchanged}})},
    {264, Join(Join(FirstFields(4), RaceFields), {{&Rpm, 11480}, {&GearCount, 1260}, {&MaxRpm, 12520},
                                                  {&Vertical, Unchanged}, {&BrakeBias, Unchanged}})},
    {280, Join(Join(FirstFields(3), RaceFields), {{&Rpm, 1148}, {&GearCount, 1260}, {&MaxRpm, 1252}})},
    {292, Join(Join(FirstFields(4), RaceFields), {{&Rpm, 11480}, {&MaxRpm, 12520}, {&Vertical, 1288}})},
    {2048, Join(Join(FirstFields(4), RaceFields), {{&Vertical, 1288}, {&BrakeBias, Unchanged}})},
    {1289, {{&Lateral, 1136}, {&Vertical, 1288}, {&Longitudinal, 1140}, {&Throttle, 1116}, {&Clutch, 1128},
            {&Gear, 3}, {&Speed, 1028}, {&BrakeBias, 5500}, {&LapTime, 1004}, {&Rpm, 1148},
            {&Position, 1156}, {&Lap, 1145}, {&TotalLaps, 1240}, {&LastLap, 1248}, {&TrackLength, 1244},
            {&LapDistance, 1008}, {&Sector, 2}, {&Fuel, 40}, {&Capacity, 60}, {&Ers, 25}, {&ErsMax, 400},
            {&Dash, 0x40000000}, {&SectorTime, 31.25}, {&GearCount, 1260}, {&MaxRpm, 1252},
            {&SpeedFL, Unchanged}, {&BrakeFL, Unchanged}}},
    // Lengths of no known layout: whatever lies within the datagram is read.
    {100, {{&Speed, 1028}, {&LapTime, 1004}, {&LapDistance, 1008}, {&TrackLength, Unchanged}, {&Fuel, 100}, {&Lateral, Unchanged},
           {&Throttle, Unchanged}, {&Gear, Unchanged}, {&SpeedRL, Unchanged}, {&Lap, Unchanged}}},
    {150, Join(FirstFields(4), {{&Lap, 1145}, {&Rpm, Unchanged}, {&Position, Unchanged}})},
};

TEST(CodemastersPacket, EachLengthReadsItsLayout) {
    for (const CodemastersRow& row : CodemastersRows) {
        SCOPED_TRACE(row.Length);
        PacketBytes datagram = CodemastersDatagram(row.Length);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
        EXPECT_EQ(record.DataValid, 1);
        EXPECT_EQ(record.ExtraLightBits, 0u);
        for (const Expect& expect : row.Expects) {
            double expected = expect.Value == Unchanged ? expect.Of->Get(before) : expect.Value;
            EXPECT_FLOAT_EQ(static_cast<float>(expect.Of->Get(record)), static_cast<float>(expected))
                << expect.Of->Name;
        }
    }
}

TEST(CodemastersPacket, GearTenIsReverseExceptInUnscaledDatagrams) {
    for (size_t length : {148u, 264u, 280u, 1289u}) {
        PacketBytes datagram = CodemastersDatagram(length);
        datagram.Put<float>(132, 10.0f);
        TelemetryRecord record = PrefilledRecord();
        DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
        EXPECT_EQ(record.GearCode, length == 280 || length == 1289 ? 10 : 0) << length;
    }
}

TEST(CodemastersPacket, TwoOfTenLitresReadsAsAFullTank) {
    for (size_t length : {264u, 1289u}) {
        PacketBytes datagram = CodemastersDatagram(length);
        datagram.Put<float>(180, 2.0f).Put<float>(184, 10.0f);
        TelemetryRecord record = PrefilledRecord();
        DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
        EXPECT_FLOAT_EQ(record.Fuel, 100.0f) << length;
        EXPECT_FLOAT_EQ(record.FuelCapacity, 100.0f) << length;
    }
}

TEST(CodemastersPacket, ErsPercentIsZeroWithoutAPositiveMaximum) {
    const struct {
        float Stored, Maximum, Percent;
    } rows[] = {
        {100000.0f, 400000.0f, 25.0f}, {100000.0f, 0.0f, 0.0f},  {100000.0f, -5.0f, 0.0f},
        {100000.0f, NAN, 0.0f},        {1e30f, 1e-30f, 0.0f},    {0.0f, 0.0f, 0.0f},
        {INFINITY, 400000.0f, 0.0f},
    };
    for (size_t length : {264u, 1289u}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << length << ": " << row.Stored << " of " << row.Maximum);
            PacketBytes datagram = CodemastersDatagram(length);
            datagram.Put<float>(160, row.Stored).Put<float>(164, row.Maximum);
            TelemetryRecord record = PrefilledRecord();
            DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
            EXPECT_TRUE(std::isfinite(record.ErsPercent));
            EXPECT_FLOAT_EQ(record.ErsPercent, row.Percent);
        }
    }
}

TEST(CodemastersPacket, DrsReplacesTheDashWord) {
    for (float drs : {1.0f, 0.0f, 0.5f}) {
        PacketBytes datagram = CodemastersDatagram(264);
        datagram.Put<float>(168, drs);
        TelemetryRecord record = PrefilledRecord();
        DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
        EXPECT_EQ(record.DashLightBits, drs == 1.0f ? DashDrsActive : 0u) << drs;
    }
}

TEST(CodemastersPacket, TheLastKnownSectorTimeIsKept) {
    const struct {
        float First, Second, Expected;
    } rows[] = {{25.5f, 31.25f, 31.25f}, {25.5f, 0.0f, 25.5f}, {0.0f, 31.25f, 31.25f},
                {0.0f, -1.0f, -7.0f}};
    for (size_t length : {264u, 1289u}) {
        for (const auto& row : rows) {
            PacketBytes datagram = CodemastersDatagram(length);
            datagram.Put<float>(196, row.First).Put<float>(200, row.Second);
            TelemetryRecord record = PrefilledRecord();
            record.LastSectorTime = -7.0f;
            DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
            EXPECT_FLOAT_EQ(record.LastSectorTime, row.Expected) << length << " " << row.First;
        }
    }
}

TEST(CodemastersPacket, NumbersOutOfRangeAreClampedBeforeTheyBecomeIntegers) {
    const struct {
        float Value;
        int32_t Position;  // unsigned truncation
        int32_t Lap;       // the same plus 1
        int32_t GearCode;  // signed truncation plus 1
    } rows[] = {
        {NAN, 0, 1, 1},
        {-1.0f, 0, 1, 0},
        {-1e20f, 0, 1, INT32_MIN + 1},
        {1e20f, -1, 0, INT32_MIN},  // the largest values, wrapped by the plus 1 as the game's would
        {INFINITY, -1, 0, INT32_MIN},
        {7.9f, 7, 8, 8},
    };
    for (const auto& row : rows) {
        PacketBytes datagram = CodemastersDatagram(264);
        for (size_t x : {132u, 144u, 156u}) datagram.Put<float>(x, row.Value);
        TelemetryRecord record = PrefilledRecord();
        DecodeCodemastersPacket(datagram.data(), datagram.size(), record);
        EXPECT_EQ(record.Position, row.Position) << row.Value;
        EXPECT_EQ(record.Lap, row.Lap) << row.Value;
        EXPECT_EQ(record.GearCode, row.GearCode) << row.Value;
    }
}

}  // namespace
