#include "games/raceroom_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"

namespace {

PacketBytes FullRaceRoomPage() {
    PacketBytes p = LiveRaceRoomPage(7000.0f);
    p.Put<double>(352, 0.625);
    p.PutText(576, "Nordschleife", 64).Put<float>(712, 20832.0f).Put<int32_t>(788, 8);
    p.Put<int32_t>(956, 4).Put<int32_t>(996, 2).Put<int32_t>(1004, 2);
    p.Put<float>(1008, 1234.5f).Put<float>(1012, 0.06f);
    p.Put<float>(1036, 480.5f).Put<float>(1052, 482.25f).Put<float>(1060, 31.0f).Put<float>(1064, 32.0f);
    p.Put<float>(1068, 95.75f);
    p.PutText(1156, "BMW M4 GT3", 64).PutText(1268, "Driver One", 64);
    p.Put<float>(1336, 55.5f).Put<float>(1340, 700.0f).Put<float>(1344, 730.0f);
    p.Put<int32_t>(1352, 3).Put<int32_t>(1356, 6);
    p.Put<float>(1360, 10.5f).Put<float>(1364, -2.0f).Put<float>(1368, 300.25f);
    p.Put<float>(1400, 41.0f).Put<float>(1404, 120.0f).Put<float>(1412, 88.0f).Put<float>(1416, 104.0f);
    p.Put<float>(1420, 3.25f).Put<float>(1424, 4.5f);
    p.Put<float>(1432, 0.75f).Put<float>(1440, 0.25f).Put<float>(1448, 0.5f);
    p.Put<float>(1528, 0.58f);
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 3; ++i)
            p.Put<float>(1676 + 24 * w + 4 * i, 70.0f + 10.0f * static_cast<float>(w) + static_cast<float>(i));
    p.Put<float>(1916, 1.0f).Put<float>(1920, 1.0f).Put<float>(1924, -1.0f);
    p.Put<int32_t>(1940, 22);
    return p;
}

TelemetryRecord Read(const PacketBytes& page, TelemetryRecord record = PrefilledRecord()) {
    EXPECT_EQ(ReadRaceRoomTelemetry(page.data(), page.size(), record), GameReadDone);
    return record;
}

TEST(RaceRoomReader, FillsEveryFieldItCarries) {
    TelemetryRecord r = Read(FullRaceRoomPage());
    EXPECT_EQ(r.DataValid, 1);
    EXPECT_EQ(r.DashLightBits, DashUpshift) << "700 >= 0.95 x 730; no damage, DRS or limiter";
    EXPECT_EQ(r.ExtraLightBits, 0u);
    EXPECT_EQ(r.FlagBits, 0u);
    EXPECT_STREQ(r.VehicleName, "BMW M4 GT3");
    EXPECT_STREQ(r.DriverName, "Driver One");
    EXPECT_STREQ(r.TrackName, "Nordschleife");
    EXPECT_FLOAT_EQ(r.Fuel, 41.0f);
    EXPECT_FLOAT_EQ(r.FuelCapacity, 120.0f);
    EXPECT_FLOAT_EQ(r.FuelPressure, 3.25f);
    EXPECT_FLOAT_EQ(r.WaterTemp, 88.0f);
    EXPECT_FLOAT_EQ(r.OilPressure, 4.5f);
    EXPECT_FLOAT_EQ(r.OilTemp, 104.0f);
    for (int w = 0; w < 4; ++w) {
        float base = 70.0f + 10.0f * static_cast<float>(w);
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempLeft, base) << w;
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempCentre, base + 1.0f) << w;
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempRight, base + 2.0f) << w;
    }
    EXPECT_EQ(r.GearCode, 4);
    EXPECT_EQ(r.GearCount, 6);
    EXPECT_EQ(r.TotalLaps, 8);
    EXPECT_EQ(r.Lap, 3);
    EXPECT_EQ(r.Position, 4);
    EXPECT_EQ(r.CarCount, 22);
    EXPECT_FLOAT_EQ(r.Rpm, 7000.0f);
    EXPECT_FLOAT_EQ(r.MaxRpm, 7300.0f);
    EXPECT_FLOAT_EQ(r.Speed, 55.5f);
    EXPECT_EQ(r.Sector, 2);
    EXPECT_FLOAT_EQ(r.LastSectorTime, 32.0f) << "sector 2 takes the time at 1064";
    EXPECT_FLOAT_EQ(r.CurrentLapTime, 95.75f);
    EXPECT_FLOAT_EQ(r.BestLapTime, 480.5f);
    EXPECT_FLOAT_EQ(r.LastLapTime, 482.25f);
    EXPECT_FLOAT_EQ(r.TrackLength, 20832.0f) << "the layout's length, not the lap distance";
    EXPECT_FLOAT_EQ(r.LapDistance, 1234.5f) << "metres, not the lap fraction";
    EXPECT_FLOAT_EQ(r.Throttle, 0.75f);
    EXPECT_FLOAT_EQ(r.Brake, 0.25f);
    EXPECT_FLOAT_EQ(r.Clutch, 0.5f);
    EXPECT_FLOAT_EQ(r.BrakeBias, 5800.0f);
    EXPECT_FLOAT_EQ(r.ErsPercent, 62.5f);
    EXPECT_FLOAT_EQ(r.PositionX, 10.5f);
    EXPECT_FLOAT_EQ(r.PositionY, -2.0f);
    EXPECT_FLOAT_EQ(r.PositionZ, 300.25f);
}

TEST(RaceRoomReader, PausedOrInTheMenusIsNotLiveAndChangesNothingElse) {
    for (size_t offset : {16u, 20u}) {
        PacketBytes page = FullRaceRoomPage();
        page.Put<int32_t>(offset, 1);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord expected = NotLive(record);
        EXPECT_TRUE(SameBytes(Read(page, record), expected)) << offset;
    }
}

TEST(RaceRoomReader, APageSmallerThanTheLayoutIsNotRead) {
    PacketBytes page = FullRaceRoomPage().Truncated(RaceRoomPageSize - 1);
    TelemetryRecord record = LivePrefilledRecord();
    TelemetryRecord expected = NotLive(record);
    EXPECT_EQ(ReadRaceRoomTelemetry(page.data(), page.size(), record), GameReadMainPageTooSmall);
    EXPECT_TRUE(SameBytes(record, expected));
    EXPECT_EQ(ReadRaceRoomTelemetry(nullptr, 0, record), GameReadMainPageTooSmall);
}

TEST(RaceRoomReader, OnlySectorsOneToThreeTakeASectorTime) {
    const struct {
        int32_t Sector;
        float Expected;  // 0x55 fill: the record's own value
    } rows[] = {{0, -1.0f}, {1, 31.0f}, {2, 32.0f}, {3, 95.75f}, {4, -1.0f}, {-1, -1.0f}};
    for (const auto& row : rows) {
        PacketBytes page = FullRaceRoomPage();
        page.Put<float>(1056 + 4, 31.0f).Put<int32_t>(1004, row.Sector);
        TelemetryRecord before = PrefilledRecord();
        TelemetryRecord r = Read(page, before);
        EXPECT_EQ(r.Sector, row.Sector);
        EXPECT_FLOAT_EQ(r.LastSectorTime, row.Expected < 0 ? before.LastSectorTime : row.Expected) << row.Sector;
    }
}

// Each part runs from 1.0 (whole) to 0.0; -1.0 means the car has no such value.
TEST(RaceRoomReader, TheDamageLampLightsOnlyForAPartBelowWhole) {
    const struct {
        float Engine, Transmission, Aero;
        bool Lit;
    } rows[] = {
        {1.0f, 1.0f, 1.0f, false},   {-1.0f, -1.0f, -1.0f, false}, {1.0f, -1.0f, 1.0f, false},
        {0.99f, 1.0f, 1.0f, true},   {1.0f, 0.0f, -1.0f, true},    {-1.0f, -1.0f, 0.5f, true},
        {NAN, 1.0f, 1.0f, false},    {1.5f, 1.0f, 1.0f, false},
    };
    for (const auto& row : rows) {
        PacketBytes page = FullRaceRoomPage();
        page.Put<float>(1916, row.Engine).Put<float>(1920, row.Transmission).Put<float>(1924, row.Aero);
        TelemetryRecord r = Read(page);
        EXPECT_EQ((r.DashLightBits & DashWarningDamage) != 0, row.Lit)
            << row.Engine << " " << row.Transmission << " " << row.Aero;
    }
}

TEST(RaceRoomReader, DrsZoneComesFromDrsAvailableAndTheWordsAreRebuilt) {
    const struct {
        int32_t Equipped, Available, Engaged, Limiter, Yellow, Blue, Black;
        uint32_t Dash, Extra, Flags;
    } rows[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 0, 0, 0, 0, 0, 0, ExtraDrsZone, 0},
        {0, 1, 1, 1, 0, 0, 0, DashDrsActive | DashPitLimiter, ExtraDrsZone, 0},
        {1, 2, 2, 0, 1, 0, 0, 0, 0, FlagYellow},
        {0, 0, 0, 2, 1, 1, 1, DashPitLimiter, 0, FlagYellow | FlagBlue | FlagBlack},
    };
    for (const auto& row : rows) {
        PacketBytes page = FullRaceRoomPage();
        page.Put<float>(1340, 0.0f);  // no shift light
        page.Put<int32_t>(1488, row.Equipped).Put<int32_t>(1492, row.Available).Put<int32_t>(1500, row.Engaged);
        page.Put<int32_t>(1504, row.Limiter);
        page.Put<int32_t>(900, row.Yellow).Put<int32_t>(932, row.Blue).Put<int32_t>(936, row.Black);
        TelemetryRecord r = Read(page);
        EXPECT_EQ(r.DashLightBits, row.Dash);
        EXPECT_EQ(r.ExtraLightBits, row.Extra);
        EXPECT_EQ(r.FlagBits, row.Flags);
    }
}

TEST(RaceRoomReader, AGearCountOfZeroKeepsTheOneBefore) {
    PacketBytes page = FullRaceRoomPage();
    page.Put<int32_t>(1356, 0);
    TelemetryRecord before = PrefilledRecord();
    EXPECT_EQ(Read(page, before).GearCount, before.GearCount);
    page.Put<int32_t>(1356, 7);
    EXPECT_EQ(Read(page, before).GearCount, 7);
}

TEST(RaceRoomReader, UnterminatedNamesAreCutWithinTheirField) {
    PacketBytes page = FullRaceRoomPage();
    std::memset(page.Bytes.data() + 1156, 'V', 400);  // runs on through the driver's name
    TelemetryRecord r = Read(page);
    EXPECT_EQ(std::string(r.VehicleName), std::string(TelemetryNameLength - 1, 'V'));
    EXPECT_EQ(std::string(r.DriverName), std::string(TelemetryNameLength - 1, 'V'));
}

}  // namespace
