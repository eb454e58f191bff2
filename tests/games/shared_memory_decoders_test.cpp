#include "games/shared_memory_decoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "games/game_table.h"
#include "shared/kart_block.h"
#include "shared/scs_block.h"
#include "tests/games/packet_bytes.h"

namespace {

constexpr float Kelvin = 273.15f;

// One live block of each family whose speed decodes to 12.5 m/s.
PacketBytes RecordLayoutBlock(size_t size) {
    TelemetryRecord source{};
    source.DataValid = 1;
    source.Speed = 12.5f;
    PacketBytes block(size);
    std::memcpy(block.Bytes.data(), &source, size < sizeof source ? size : sizeof source);
    return block;
}

PacketBytes LiveSimBinBlock() {
    return std::move(PacketBytes(180).Put<int32_t>(88, 3).Put<float>(56, 12.5f));
}

PacketBytes LiveNetKarBlock() {
    return std::move(PacketBytes(92).Put<float>(68, 12.5f));
}

PacketBytes LiveOmsiBlock() {
    return std::move(PacketBytes(16).Put<float>(0, 45.0f));  // km/h
}

PacketBytes LiveXMotorBlock() {
    return std::move(PacketBytes(624).Put<float>(72, 45.0f));  // km/h
}

PacketBytes LiveScsBlock() {
    return std::move(PacketBytes(sizeof(ScsTelemetryBlock)).Put<float>(48, 12.5f));
}

PacketBytes LiveKartBlock() {
    return std::move(PacketBytes(sizeof(KartProxyBlock))
                         .Put<int32_t>(4, KartStateTelemetry)
                         .Put<float>(KartOffset::Speed, 12.5f));
}

enum class Reader { Here, OwnReader, NoBlock };

struct SharedMemoryGame {
    uint32_t Id;
    const char* Name;
    Reader Path;
    std::function<PacketBytes()> LiveBlock;  // for the games decoded here
    bool ResetsEvent;
};

PacketBytes NoBlock() { return PacketBytes(0); }

const std::function<PacketBytes()> RFactorBlock = [] { return RecordLayoutBlock(TelemetryPublishedSize); };

const SharedMemoryGame SharedMemoryGames[] = {
    {2, "iRacing", Reader::OwnReader, NoBlock, false},
    {3, "SimRaceWay", Reader::Here, RFactorBlock, false},
    {4, "Game Stock Car", Reader::Here, RFactorBlock, false},
    {5, "Copa Petrobras de Marcas", Reader::Here, RFactorBlock, false},
    {6, "rFactor", Reader::Here, RFactorBlock, false},
    {7, "rFactor 2", Reader::Here, RFactorBlock, false},
    {8, "rFactor PRO", Reader::Here, RFactorBlock, false},
    {9, "GT Legends", Reader::Here, LiveSimBinBlock, false},
    {10, "Raceroom Experience", Reader::OwnReader, NoBlock, false},
    {11, "DTM Experience", Reader::Here, LiveSimBinBlock, false},
    {12, "Race 07", Reader::Here, LiveSimBinBlock, false},
    {13, "GTR", Reader::Here, LiveSimBinBlock, false},
    {14, "GTR2", Reader::Here, LiveSimBinBlock, false},
    {43, "Kart Racing Pro", Reader::Here, LiveKartBlock, false},
    {44, "netKar PRO", Reader::Here, LiveNetKarBlock, false},
    {45, "OMSI", Reader::Here, LiveOmsiBlock, true},
    {46, "OMSI 2", Reader::Here, LiveOmsiBlock, true},
    {47, "X-Motor Racing", Reader::Here, LiveXMotorBlock, false},
    {48, "Assetto Corsa", Reader::OwnReader, NoBlock, false},
    {49, "Assetto Corsa Competizione", Reader::OwnReader, NoBlock, false},
    {50, "Formula Truck", Reader::Here, RFactorBlock, false},
    {51, "Project C.A.R.S.", Reader::OwnReader, NoBlock, false},
    {52, "Project C.A.R.S. 2", Reader::OwnReader, NoBlock, false},
    {53, "Euro Truck Simulator 2", Reader::Here, LiveScsBlock, false},
    {54, "NASCAR 2003 Season", Reader::NoBlock, NoBlock, false},
    {56, "Panthera Racer", Reader::Here, [] { return RecordLayoutBlock(sizeof(TelemetryRecord)); }, false},
    {57, "American Truck Simulator", Reader::Here, LiveScsBlock, false},
    {58, "Automobilista", Reader::Here, RFactorBlock, false},
    {59, "Automobilista 2", Reader::OwnReader, NoBlock, false},
};

TEST(SharedMemoryDispatch, EveryRowDecodesItsGamesBlock) {
    for (const SharedMemoryGame& game : SharedMemoryGames) {
        SCOPED_TRACE(game.Name);
        TelemetryRecord record = PrefilledRecord();
        record.DataValid = 0;
        if (game.Path == Reader::Here) {
            PacketBytes block = game.LiveBlock();
            ASSERT_TRUE(DecodeSharedMemoryBlock(game.Id, block.data(), block.size(), record));
            EXPECT_EQ(record.DataValid, 1);
            EXPECT_FLOAT_EQ(record.Speed, 12.5f);
        } else {
            // A large block of any content: these ids have no decoder in this dispatch.
            PacketBytes block(65536);
            std::memset(block.Bytes.data(), 0xAB, block.size());
            TelemetryRecord before = record;
            EXPECT_FALSE(DecodeSharedMemoryBlock(game.Id, block.data(), block.size(), record));
            EXPECT_TRUE(SameBytes(record, before));
        }
        EXPECT_EQ(SharedMemoryEventNeedsReset(game.Id), game.ResetsEvent);
    }
}

TEST(SharedMemoryDispatch, CoversEverySharedMemoryGameOfTheTable) {
    BuildGameTable();
    std::set<uint32_t> tableIds;
    for (const GameRecord* game : GameTable)
        if (game->Kind == GameKindSharedMemory) tableIds.insert(game->Id);
    FreeGameTable();
    std::set<uint32_t> rowIds;
    for (const SharedMemoryGame& game : SharedMemoryGames) rowIds.insert(game.Id);
    EXPECT_EQ(rowIds, tableIds);
}

TEST(SharedMemoryDispatch, ABlockShorterThanItsLayoutIsNotRead) {
    const struct {
        uint32_t Id;
        size_t Size;  // the shortest block that is read
    } rows[] = {
        {6, TelemetryPublishedSize}, {56, TelemetryPublishedSize}, {13, 180}, {44, 92},
        {45, 16}, {47, 624}, {53, ScsPublishedSize}, {43, sizeof(KartProxyBlock)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Id);
        PacketBytes block(row.Size);
        std::memset(block.Bytes.data(), 0x01, block.size());
        PacketBytes shortBlock = block.Truncated(row.Size - 1);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        EXPECT_FALSE(DecodeSharedMemoryBlock(row.Id, shortBlock.data(), shortBlock.size(), record));
        EXPECT_FALSE(DecodeSharedMemoryBlock(row.Id, nullptr, 0, record));
        EXPECT_TRUE(SameBytes(record, before));
        EXPECT_TRUE(DecodeSharedMemoryBlock(row.Id, block.data(), block.size(), record));
    }
}

// rFactor family ------------------------------------------------------------------------------

TelemetryRecord PluginRecord() {
    TelemetryRecord source{};
    source.DataValid = 1;
    std::snprintf(source.DriverName, sizeof source.DriverName, "%s", "Driver");
    std::snprintf(source.VehicleName, sizeof source.VehicleName, "%s", "Formula Renault");
    source.Rpm = 7250.0f;
    source.GearCode = 4;
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        TelemetryWheel& wheel = source.Wheels[w];
        wheel.WheelRotation = 100.0f + static_cast<float>(w);
        wheel.TyreCoreTemp = 999.0f;
        wheel.TyreTempLeft = Kelvin + 60.0f + 10.0f * static_cast<float>(w);
        wheel.TyreTempCentre = Kelvin + 61.0f + 10.0f * static_cast<float>(w);
        wheel.TyreTempRight = Kelvin + 62.0f + 10.0f * static_cast<float>(w);
        wheel.BrakeTemp = 400.0f + static_cast<float>(w);
    }
    source.SessionId = 0x1122334455667788ull;
    return source;
}

PacketBytes BlockOf(const TelemetryRecord& source, size_t size) {
    PacketBytes block(size);
    std::memcpy(block.Bytes.data(), &source, size < sizeof source ? size : sizeof source);
    return block;
}

TEST(RFactorBlock, IsCopiedWithTyreTemperaturesInCelsiusAndNoCoreTemperature) {
    TelemetryRecord source = PluginRecord();
    PacketBytes block = BlockOf(source, TelemetryPublishedSize);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeRFactorBlock(block.data(), block.size(), record));

    EXPECT_STREQ(record.DriverName, "Driver");
    EXPECT_STREQ(record.VehicleName, "Formula Renault");
    EXPECT_EQ(record.GearCode, 4);
    EXPECT_FLOAT_EQ(record.Rpm, 7250.0f);
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        SCOPED_TRACE(w);
        const TelemetryWheel& wheel = record.Wheels[w];
        EXPECT_EQ(wheel.TyreCoreTemp, 0.0f);
        EXPECT_NEAR(wheel.TyreTempLeft, 60.0f + 10.0f * static_cast<float>(w), 1e-3);
        EXPECT_NEAR(wheel.TyreTempCentre, 61.0f + 10.0f * static_cast<float>(w), 1e-3);
        EXPECT_NEAR(wheel.TyreTempRight, 62.0f + 10.0f * static_cast<float>(w), 1e-3);
        EXPECT_FLOAT_EQ(wheel.WheelRotation, 100.0f + static_cast<float>(w));
        EXPECT_FLOAT_EQ(wheel.BrakeTemp, 400.0f + static_cast<float>(w)) << "already Celsius";
    }
    // The block ends at byte 1780: the session id's upper four bytes read as zero.
    EXPECT_EQ(record.SessionId, 0x55667788ull);
}

TEST(RFactorBlock, FreezingTyresReadZeroCelsius) {
    TelemetryRecord source = PluginRecord();
    for (TelemetryWheel& wheel : source.Wheels)
        wheel.TyreTempLeft = wheel.TyreTempCentre = wheel.TyreTempRight = Kelvin;
    PacketBytes block = BlockOf(source, sizeof source);
    TelemetryRecord record{};
    ASSERT_TRUE(DecodeRFactorBlock(block.data(), block.size(), record));
    for (const TelemetryWheel& wheel : record.Wheels) {
        EXPECT_NEAR(wheel.TyreTempLeft, 0.0f, 1e-4);
        EXPECT_NEAR(wheel.TyreTempCentre, 0.0f, 1e-4);
        EXPECT_NEAR(wheel.TyreTempRight, 0.0f, 1e-4);
    }
    EXPECT_EQ(record.SessionId, source.SessionId) << "a 1784-byte block is copied whole";
}

TEST(RFactorBlock, UnterminatedNamesAreCutAtTheirFieldsEnd) {
    PacketBytes block(TelemetryPublishedSize);
    std::memset(block.Bytes.data(), 'A', block.size());
    TelemetryRecord record{};
    ASSERT_TRUE(DecodeRFactorBlock(block.data(), block.size(), record));
    EXPECT_EQ(strnlen(record.DriverName, TelemetryNameLength), TelemetryNameLength - 1u);
    EXPECT_EQ(strnlen(record.TrackName, TelemetryNameLength), TelemetryNameLength - 1u);
    EXPECT_EQ(strnlen(record.VehicleName, TelemetryNameLength), TelemetryNameLength - 1u);
}

TEST(PantheraBlock, IsTakenWholeWithoutConversion) {
    TelemetryRecord source = PluginRecord();
    source.DataValid = 0;
    PacketBytes block = BlockOf(source, sizeof source);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodePantheraBlock(block.data(), block.size(), record));
    EXPECT_TRUE(SameBytes(record, source));
}

// SimBin ---------------------------------------------------------------------------------------

PacketBytes SimBinBlock() {
    PacketBytes b(180);
    b.Put<float>(24, 810.0f).Put<float>(28, 850.0f);
    b.Put<float>(32, 3.5f).Put<float>(36, 42.0f).Put<float>(40, 90.0f);
    b.Put<float>(44, 88.0f).Put<float>(48, 105.0f).Put<float>(52, 4.5f).Put<float>(56, 61.0f);
    b.Put<int32_t>(60, 12).Put<int32_t>(64, 3);
    b.Put<float>(68, 91.5f).Put<float>(72, 92.25f).Put<float>(76, 14.75f);
    b.Put<int32_t>(80, 7).Put<int32_t>(84, 24).Put<int32_t>(88, 4);
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 3; ++i)
            b.Put<float>(92 + 12 * w + 4 * i, 70.0f + 10.0f * static_cast<float>(w) + static_cast<float>(i));
    b.Put<float>(144, -1.5f).Put<float>(148, 2.5f).Put<float>(152, 300.0f);
    b.Put<float>(176, 11.0f);
    return b;
}

TEST(SimBinBlock, FillsEveryFieldItCarries) {
    PacketBytes block = SimBinBlock();
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeSimBinBlock(block.data(), block.size(), record));
    EXPECT_EQ(record.DataValid, 1);
    EXPECT_FLOAT_EQ(record.Rpm, 8100.0f);
    EXPECT_FLOAT_EQ(record.MaxRpm, 8500.0f);
    EXPECT_EQ(record.DashLightBits, DashUpshift) << "810 >= 0.95 x 850 = 807.5";
    EXPECT_FLOAT_EQ(record.FuelPressure, 3.5f);
    EXPECT_FLOAT_EQ(record.Fuel, 42.0f);
    EXPECT_FLOAT_EQ(record.FuelCapacity, 90.0f);
    EXPECT_FLOAT_EQ(record.WaterTemp, 88.0f);
    EXPECT_FLOAT_EQ(record.OilTemp, 105.0f);
    EXPECT_FLOAT_EQ(record.OilPressure, 4.5f);
    EXPECT_FLOAT_EQ(record.Speed, 61.0f);
    EXPECT_EQ(record.TotalLaps, 12);
    EXPECT_EQ(record.Lap, 4);
    EXPECT_FLOAT_EQ(record.BestLapTime, 91.5f);
    EXPECT_FLOAT_EQ(record.LastLapTime, 92.25f);
    EXPECT_FLOAT_EQ(record.CurrentLapTime, 14.75f);
    EXPECT_EQ(record.Position, 7);
    EXPECT_EQ(record.CarCount, 24);
    EXPECT_EQ(record.GearCode, 5);
    EXPECT_FLOAT_EQ(record.Brake, 1.0f);
    for (int w = 0; w < 4; ++w) {
        float base = 70.0f + 10.0f * static_cast<float>(w);
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempLeft, base) << w;
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempCentre, base + 1.0f) << w;
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempRight, base + 2.0f) << w;
    }
    EXPECT_FLOAT_EQ(record.PositionX, -1.5f);
    EXPECT_FLOAT_EQ(record.PositionY, 2.5f);
    EXPECT_FLOAT_EQ(record.PositionZ, 300.0f);
}

TEST(SimBinBlock, BrakeAndShiftLightFollowTheirThresholds) {
    const struct {
        float Rpm, Pedal;
        uint32_t Dash;
        float Brake;
    } rows[] = {
        {810.0f, 11.0f, DashUpshift, 1.0f},
        {807.5f, 10.5f, DashUpshift, 1.0f},
        {807.0f, 10.0f, 0u, 0.0f},
        {0.0f, NAN, 0u, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Rpm);
        PacketBytes block = SimBinBlock();
        block.Put<float>(24, row.Rpm).Put<float>(176, row.Pedal);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_TRUE(DecodeSimBinBlock(block.data(), block.size(), record));
        EXPECT_EQ(record.DashLightBits, row.Dash);
        EXPECT_EQ(record.Brake, row.Brake);
    }
}

TEST(SimBinBlock, GearMinusTwoMeansNoDataAndChangesNothingElse) {
    PacketBytes block = SimBinBlock();
    block.Put<int32_t>(88, -2);
    TelemetryRecord record = PrefilledRecord();
    record.DataValid = 1;
    TelemetryRecord expected = record;
    expected.DataValid = 0;
    ASSERT_TRUE(DecodeSimBinBlock(block.data(), block.size(), record));
    EXPECT_TRUE(SameBytes(record, expected));
}

// netKar PRO, OMSI, X-Motor Racing -------------------------------------------------------------

TEST(NetKarBlock, FillsEveryFieldItCarries) {
    PacketBytes block(92);
    block.Put<int32_t>(0, 3).Put<int32_t>(4, 7600).Put<int32_t>(8, 8000);
    block.Put<float>(48, 0.25f).Put<float>(52, 0.75f).Put<float>(56, 0.5f);
    block.Put<float>(60, 455.0f).Put<float>(68, 33.0f);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeNetKarBlock(block.data(), block.size(), record));
    EXPECT_EQ(record.DataValid, 1);
    EXPECT_FLOAT_EQ(record.Fuel, 45.5f);
    EXPECT_EQ(record.DashLightBits, DashUpshift) << "7600 >= 0.95 x 8000";
    EXPECT_EQ(record.GearCode, 4);
    EXPECT_FLOAT_EQ(record.Rpm, 7600.0f);
    EXPECT_FLOAT_EQ(record.MaxRpm, 8000.0f);
    EXPECT_FLOAT_EQ(record.Speed, 33.0f);
    EXPECT_FLOAT_EQ(record.Clutch, 0.25f);
    EXPECT_FLOAT_EQ(record.Throttle, 0.75f);
    EXPECT_FLOAT_EQ(record.Brake, 0.5f);

    block.Put<int32_t>(4, 7599);
    ASSERT_TRUE(DecodeNetKarBlock(block.data(), block.size(), record));
    EXPECT_EQ(record.DashLightBits, 0u);
}

TEST(OmsiBlock, FillsSpeedRpmFuelAndGear) {
    PacketBytes block(16);
    block.Put<float>(0, 54.0f).Put<float>(4, 1800.0f).Put<float>(8, 210.0f).Put<int32_t>(12, 3);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeOmsiBlock(block.data(), block.size(), record));
    EXPECT_EQ(record.DataValid, 1);
    EXPECT_FLOAT_EQ(record.Speed, 15.0f);
    EXPECT_FLOAT_EQ(record.Rpm, 1800.0f);
    EXPECT_FLOAT_EQ(record.Fuel, 210.0f);
    EXPECT_EQ(record.GearCode, 3) << "the bus's gear code is taken as it is";
}

PacketBytes XMotorBlock() {
    PacketBytes b(624);
    b.Put<int32_t>(4, 12).PutText(8, "Formula XMR", 64);
    for (int w = 0; w < 4; ++w) b.Put<float>(200 + 4 * w, 50.0f + static_cast<float>(w));
    b.Put<float>(72, 180.0f).Put<float>(76, 5.0f).Put<int32_t>(80, 2);
    b.Put<float>(164, 1.0f).Put<float>(168, 2.0f).Put<float>(172, 3.0f);
    b.Put<float>(216, 97.0f);
    // Surface temperatures in the block's order: front left, front right, rear right, rear left.
    const size_t firsts[] = {224, 236, 248, 260};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            b.Put<float>(firsts[k] + 4 * i, 10.0f * static_cast<float>(k + 1) + static_cast<float>(i));
    b.Put<float>(272, 6100.0f).Put<uint32_t>(276, 83);
    return b;
}

TEST(XMotorBlock, FillsEveryFieldItCarries) {
    PacketBytes block = XMotorBlock();
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeXMotorBlock(block.data(), block.size(), record));
    EXPECT_EQ(record.DataValid, 1);
    EXPECT_FLOAT_EQ(record.Fuel, 100.0f);
    EXPECT_STREQ(record.VehicleName, "Formula XMR");
    EXPECT_FLOAT_EQ(record.OilTemp, 97.0f);
    EXPECT_FLOAT_EQ(record.Brake, 1.0f) << "the block's brake value is below 10";
    EXPECT_FLOAT_EQ(record.CurrentLapTime, 83.0f);
    EXPECT_EQ(record.GearCode, 3);
    EXPECT_EQ(record.CarCount, 12);
    EXPECT_FLOAT_EQ(record.Rpm, 6100.0f);
    EXPECT_FLOAT_EQ(record.Speed, 50.0f);
    EXPECT_FLOAT_EQ(record.PositionX, 1.0f);
    EXPECT_FLOAT_EQ(record.PositionY, 2.0f);
    EXPECT_FLOAT_EQ(record.PositionZ, 3.0f);
    const float expectedBase[4] = {10.0f, 20.0f, 40.0f, 30.0f};  // FL, FR, RL, RR
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        EXPECT_FLOAT_EQ(record.Wheels[w].WheelRotation, 50.0f + static_cast<float>(w));
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempLeft, expectedBase[w]);
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempCentre, expectedBase[w] + 1.0f);
        EXPECT_FLOAT_EQ(record.Wheels[w].TyreTempRight, expectedBase[w] + 2.0f);
    }

    block.Put<float>(76, 10.0f);
    ASSERT_TRUE(DecodeXMotorBlock(block.data(), block.size(), record));
    EXPECT_FLOAT_EQ(record.Brake, 0.0f);
}

TEST(XMotorBlock, CarNameFillsAtMostSixtyFourBytesAndIsTerminated) {
    PacketBytes block = XMotorBlock();
    std::memset(block.Bytes.data() + 8, 'X', 64);
    TelemetryRecord record = PrefilledRecord();
    std::memset(record.VehicleName, 'z', 200);
    ASSERT_TRUE(DecodeXMotorBlock(block.data(), block.size(), record));
    EXPECT_EQ(std::string(record.VehicleName), std::string(64, 'X'));

    block.PutText(8, "GT", 64);
    ASSERT_TRUE(DecodeXMotorBlock(block.data(), block.size(), record));
    EXPECT_STREQ(record.VehicleName, "GT");
    for (int i = 2; i <= 64; ++i) EXPECT_EQ(record.VehicleName[i], '\0') << i;
    EXPECT_EQ(record.VehicleName[65], 'z') << "bytes beyond the name's 64 keep their content";
}

}  // namespace
