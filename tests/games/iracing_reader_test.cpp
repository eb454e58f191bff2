#include "games/iracing_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"

namespace {

const char* const FullSessionInfo =
    "---\n"
    "DriverInfo:\n"
    " DriverCarIdx: 3\n"
    " DriverCarSLFirstRPM: 6000.000\n"
    " DriverCarSLShiftRPM: 7500.000\n"
    " DriverCarSLLastRPM: 8000.000\n"
    " Drivers:\n"
    " - CarIdx: 1\n"
    "   CarPath: mx5 mx52016\n"
    " - CarIdx: 3\n"
    "   CarPath: ferrari488gt3\n"
    "SessionInfo:\n"
    " Sessions:\n"
    " - SessionNum: 0\n"
    "   ResultsPositions:\n"
    " - SessionNum: 1\n"
    "   ResultsPositions:\n"
    "   - Position: 1\n"
    "     CarIdx: 1\n"
    "   - Position: 2\n"
    "     CarIdx: 3\n"
    "CarSetup:\n"
    " BaseBrakeBias: 0.5\n"
    " LeftFrontTire:\n"
    "  LastHotPressure: 165.0 kPa\n"
    " RightFrontTire:\n"
    "  LastHotPressure: 166.0 kPa\n"
    " LeftRearTire:\n"
    "  LastHotPressure: 167.0 kPa\n"
    " RightRearTire:\n"
    "  LastHotPressure: 168.0 kPa\n";

IRacingFixture FullIRacing() {
    IRacingFixture f = LiveIRacing(7000.0f);
    f.SessionInfo = FullSessionInfo;
    const char* corners[] = {"LF", "RF", "LR", "RR"};
    for (int w = 0; w < 4; ++w) {
        std::string c = corners[w];
        float base = 70.0f + 10.0f * static_cast<float>(w);
        f.Set(c + "tempCL", base).Set(c + "tempCM", base + 1.0f).Set(c + "tempCR", base + 2.0f);
        f.Set(c + "wearM", 0.9f - 0.1f * static_cast<float>(w));
    }
    f.Set<int32_t>("Lap", 4).Set<int32_t>("SessionNum", 1);
    f.Set("LapCurrentLapTime", 30.0f).Set("LapLastLapTime", 90.0f).Set("LapBestLapTime", 89.0f);
    f.Set("LapDeltaToBestLap", 0.25f).Set("LapDeltaToOptimalLap", 0.5f);
    f.Set("LapDeltaToSessionBestLap", -0.25f).Set("LapDeltaToSessionOptimalLap", -0.5f);
    f.Set<uint8_t>("LapDeltaToBestLap_OK", 1).Set<uint8_t>("LapDeltaToOptimalLap_OK", 0);
    f.Set<uint8_t>("LapDeltaToSessionBestLap_OK", 1).Set<uint8_t>("LapDeltaToSessionOptimalLap_OK", 1);
    f.Set("Speed", 50.0f).Set<int32_t>("Gear", 3).Set("dcBrakeBias", 0.04f);
    f.Set("FuelLevel", 30.0f).Set("FuelPress", 4.0f).Set("FuelLevelPct", 0.27f);
    f.Set("OilPress", 5.0f).Set("dcThrottleShape", 2.0f).Set("dcDiffPreload", 3.0f).Set("dcDiffEntry", 4.0f);
    f.Set("LatAccel", 9.80665f).Set("VertAccel", 19.6133f).Set("LongAccel", -4.903325f);
    f.Set("Yaw", 0.1f).Set("Pitch", 0.2f).Set("Roll", 0.3f);
    f.Set("Throttle", 0.75f).Set("Brake", 0.25f).Set("Clutch", 0.0f);
    f.Set("PowerMGU_H", 10.0f).Set("PowerMGU_K", 20.0f).Set("TorqueMGU_K", 30.0f).Set("dcMGUKRegenGain", 5.0f);
    f.Set("EnergyMGU_KLapDeployPct", 0.5f).Set("EnergyERSBatteryPct", 0.25f).Set("EnergyERSBattery", 2000.0f);
    f.Set("dcTractionControl", 6.0f).Set("dcTractionControl2", 7.0f).Set("dcABS", 8.0f);
    f.Set<uint32_t>("EngineWarnings", 0).Set<uint32_t>("SessionFlags", 0);
    return f;
}

GameReadResult ReadMapping(const PacketBytes& mapping, TelemetryRecord& record) {
    return ReadIRacingTelemetry(mapping.data(), mapping.size(), record);
}

TelemetryRecord Read(const IRacingFixture& fixture, TelemetryRecord record = PrefilledRecord()) {
    EXPECT_EQ(ReadMapping(fixture.Build(), record), GameReadDone);
    return record;
}

TEST(IRacingReader, FillsEveryFieldItCarries) {
    TelemetryRecord r = Read(FullIRacing());
    EXPECT_EQ(r.DataValid, 1);
    EXPECT_EQ(r.RevPercentFromGame, 1);
    EXPECT_STREQ(r.VehicleName, "ferrari488gt3");
    const float pressures[] = {165.0f, 166.0f, 167.0f, 168.0f};
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        float base = 70.0f + 10.0f * static_cast<float>(w);
        EXPECT_FLOAT_EQ(r.Wheels[w].TyrePressure, pressures[w]);
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempLeft, base);
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempCentre, base + 1.0f);
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreTempRight, base + 2.0f) << "the ...tempCR variables";
        EXPECT_FLOAT_EQ(r.Wheels[w].TyreWearPercent, 0.9f - 0.1f * static_cast<float>(w));
    }
    EXPECT_EQ(r.Lap, 4);
    EXPECT_EQ(r.Position, 2) << "car 3 is second in session 1";
    EXPECT_FLOAT_EQ(r.CurrentLapTime, 30.0005f);
    EXPECT_FLOAT_EQ(r.LastLapTime, 90.0005f);
    EXPECT_FLOAT_EQ(r.BestLapTime, 89.0005f);
    EXPECT_FLOAT_EQ(r.DeltaToBest, 0.25f);
    EXPECT_FLOAT_EQ(r.DeltaToOptimal, 0.5f);
    EXPECT_FLOAT_EQ(r.DeltaToSessionBest, -0.25f);
    EXPECT_FLOAT_EQ(r.DeltaToSessionOptimal, -0.5f);
    EXPECT_EQ(r.DeltaToBestValid, 1);
    EXPECT_EQ(r.DeltaToOptimalValid, 0);
    EXPECT_EQ(r.DeltaToSessionBestValid, 1);
    EXPECT_EQ(r.DeltaToSessionOptimalValid, 1);
    EXPECT_FLOAT_EQ(r.Speed, 50.25f);
    EXPECT_FLOAT_EQ(r.Rpm, 7000.0f);
    EXPECT_EQ(r.RevPercent, 50) << "7000 between 6000 and 8000";
    EXPECT_EQ(r.DashLightBits, 0u) << "below the shift rpm of 7500";
    EXPECT_EQ(r.GearCode, 4);
    EXPECT_FLOAT_EQ(r.BrakeBias, 54.0f) << "0.04 x 100 plus the base 0.5 x 100";
    EXPECT_FLOAT_EQ(r.Fuel, 30.0f);
    EXPECT_FLOAT_EQ(r.FuelPressure, 4.0f);
    EXPECT_FLOAT_EQ(r.FuelCapacity, 112.0f) << "30 / 0.27 = 111.1, rounded up";
    EXPECT_FLOAT_EQ(r.OilPressure, 5.0f);
    EXPECT_FLOAT_EQ(r.OilTemp, 90.0f);
    EXPECT_FLOAT_EQ(r.WaterTemp, 85.0f);
    EXPECT_FLOAT_EQ(r.EngineMap, 2.0f);
    EXPECT_FLOAT_EQ(r.ThrottleShape, 2.0f);
    EXPECT_FLOAT_EQ(r.DiffPreload, 3.0f);
    EXPECT_FLOAT_EQ(r.DiffEntry, 4.0f);
    EXPECT_FLOAT_EQ(r.LateralAccel, 1.0f);
    EXPECT_FLOAT_EQ(r.VerticalAccel, 1.0f);
    EXPECT_FLOAT_EQ(r.LongitudinalAccel, -0.5f);
    EXPECT_FLOAT_EQ(r.Yaw, 0.1f);
    EXPECT_FLOAT_EQ(r.Pitch, 0.2f);
    EXPECT_FLOAT_EQ(r.Roll, 0.3f);
    EXPECT_FLOAT_EQ(r.Throttle, 0.75f);
    EXPECT_FLOAT_EQ(r.Brake, 0.25f);
    EXPECT_FLOAT_EQ(r.Clutch, 1.0f) << "the game's 0 is a pressed pedal";
    EXPECT_FLOAT_EQ(r.PowerMguH, 10.0f);
    EXPECT_FLOAT_EQ(r.PowerMguK, 20.0f);
    EXPECT_FLOAT_EQ(r.TorqueMguK, 30.0f);
    EXPECT_FLOAT_EQ(r.MgukRegenGain, 5.0f);
    EXPECT_FLOAT_EQ(r.MgukDeployPercent, 50.5f);
    EXPECT_FLOAT_EQ(r.ErsPercent, 25.5f);
    EXPECT_FLOAT_EQ(r.ErsEnergy, 2.0f);
    EXPECT_FLOAT_EQ(r.TractionControl, 6.0f);
    EXPECT_FLOAT_EQ(r.TractionControl2, 7.0f);
    EXPECT_FLOAT_EQ(r.AbsSetting, 8.0f);
    EXPECT_EQ(r.ExtraLightBits, 0u);
    EXPECT_EQ(r.FlagBits, 0u);
}

TEST(IRacingReader, TheNewestBufferIsTheFirstWithTheLargestTickCount) {
    const struct {
        int32_t Ticks[3];
        int Used;
    } rows[] = {{{5, 5, 5}, 0}, {{5, 9, 7}, 1}, {{5, 5, 6}, 2}, {{9, 3, 9}, 0}, {{-1, -5, -2}, 0}};
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        f.TickCounts.assign(row.Ticks, row.Ticks + 3);
        PacketBytes mapping = f.Build();
        for (int32_t i = 0; i < 3; ++i)
            mapping.Put<float>(f.BufferAt(i) + f.VarOffset("RPM"), 1000.0f * static_cast<float>(i + 1));
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(ReadMapping(mapping, record), GameReadDone);
        EXPECT_FLOAT_EQ(record.Rpm, 1000.0f * static_cast<float>(row.Used + 1)) << row.Ticks[1];
    }
}

TEST(IRacingReader, NotConnectedOffTrackOrColdOilIsNotLive) {
    const struct {
        const char* What;
        int32_t Status;
        uint8_t OnTrack;
        float Oil;
    } rows[] = {
        {"not connected", 0, 1, 90.0f}, {"off track", 1, 0, 90.0f}, {"oil at 0", 1, 1, 0.0f},
        {"oil below 0", 1, 1, -5.0f},   {"oil NaN", 1, 1, NAN},
    };
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        f.Status = row.Status;
        f.Set<uint8_t>("IsOnTrack", row.OnTrack).Set("OilTemp", row.Oil);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord r = Read(f, record);
        TelemetryRecord expected = NotLive(record);
        expected.OilTemp = row.Oil;
        expected.WaterTemp = 85.0f;
        EXPECT_TRUE(SameBytes(r, expected)) << row.What;
    }
}

// Rev lights from the car's shift-light points: first 6000, shift 7500, last 8000 unless the
// row says otherwise.
TEST(IRacingReader, RevPercentAndShiftLightFollowTheCarsPoints) {
    const struct {
        float Rpm;
        const char* Points;  // replaces the three lines of the session text
        uint32_t Warnings;
        int32_t Percent;
        bool Shift;
    } rows[] = {
        {6000.0f, nullptr, 0, 0, false},    // at the first rpm
        {5000.0f, nullptr, 0, 0, false},
        {7500.0f, nullptr, 0, 75, true},    // at the shift rpm
        {7999.0f, nullptr, 0, 99, true},
        {9000.0f, nullptr, 0, 100, true},   // beyond the last rpm
        {7000.0f, nullptr, 0x20, 50, true},  // the game's own shift light
        {7000.0f, " DriverCarSLFirstRPM: 6000\n DriverCarSLShiftRPM: 0\n DriverCarSLLastRPM: 8000\n", 0, 0, false},
        {7000.0f, " DriverCarSLFirstRPM: 6000\n DriverCarSLShiftRPM: 6500\n DriverCarSLLastRPM: 6000\n", 0, 0, false},
        {7000.0f, " DriverCarSLShiftRPM: 6500\n", 0, 0, false},  // no first or last
        {7000.0f, " DriverCarSLFirstRPM: 6000\n DriverCarSLShiftRPM: 6500\n DriverCarSLLastRPM: 5000\n", 0x20, 0,
         true},
    };
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        if (row.Points) {
            std::string text = FullSessionInfo;
            size_t from = text.find(" DriverCarSLFirstRPM");
            size_t to = text.find(" Drivers:");
            f.SessionInfo = text.substr(0, from) + row.Points + text.substr(to);
        }
        f.Set("RPM", row.Rpm).Set<uint32_t>("EngineWarnings", row.Warnings);
        TelemetryRecord r = Read(f);
        SCOPED_TRACE(std::to_string(row.Rpm) + (row.Points ? row.Points : ""));
        EXPECT_EQ(r.RevPercent, row.Percent);
        EXPECT_EQ((r.DashLightBits & DashUpshift) != 0, row.Shift);
    }
}

TEST(IRacingReader, EngineWarningsAndSessionFlagsLightTheirBits) {
    const struct {
        uint32_t Warnings, Flags;
        uint32_t Dash, FlagBits;
    } rows[] = {
        {0x1, 0, DashWarningEngine, 0},
        {0x2 | 0x4, 0, DashWarningEngine, 0},
        {0x8, 0, DashStalled, 0},
        {0x10, 0, DashPitLimiter, 0},
        {0x40, 0, 0, 0},
        {0, 0x8 | 0x4000, 0, FlagYellow},
        {0, 0x1, 0, FlagFinish},
        {0, 0x2, 0, FlagWhite},
        {0, 0x4 | 0x400, 0, FlagGreen},
        {0, 0x10, 0, FlagRed},
        {0, 0x20, 0, FlagBlue},
        {0, 0x100 | 0x8000, 0, FlagYellow},
        {0, 0x200, 0, FlagOneToGreen},
        {0, 0x800, 0, FlagTenToGo},
        {0, 0x1000, 0, FlagFiveToGo},
        {0, 0x10000, 0, FlagBlack},
        {0, 0x20000, 0, FlagBlack},
        {0, 0x100000, 0, DashWarningDamage},
        {0, 0x40 | 0x80 | 0x2000 | 0x40000 | 0x80000 | 0x80000000u, 0, 0},  // ignored bits
    };
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        f.Set<uint32_t>("EngineWarnings", row.Warnings).Set<uint32_t>("SessionFlags", row.Flags);
        TelemetryRecord r = Read(f);
        EXPECT_EQ(r.DashLightBits, row.Dash) << std::hex << row.Warnings << " " << row.Flags;
        EXPECT_EQ(r.FlagBits, row.FlagBits) << std::hex << row.Warnings << " " << row.Flags;
    }
}

TEST(IRacingReader, DrsStatusLightsOnlyWhenTheVariableExists) {
    const struct {
        int32_t Status;
        uint32_t Extra, Dash;
    } rows[] = {{0, 0, 0},
                {1, ExtraDrsDetection, 0},
                {2, ExtraDrsZone, 0},
                {3, ExtraDrsZone, DashDrsActive},
                {7, ExtraDrsZone, 0},
                {-1, 0, 0}};
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        f.Set<int32_t>("DRS_Status", row.Status);
        TelemetryRecord r = Read(f);
        EXPECT_EQ(r.ExtraLightBits, row.Extra) << row.Status;
        EXPECT_EQ(r.DashLightBits, row.Dash) << row.Status;
    }
    TelemetryRecord r = Read(FullIRacing());
    EXPECT_EQ(r.ExtraLightBits, 0u) << "the words were cleared and no DRS variable exists";
}

TEST(IRacingReader, EngineMapFallsBackThroughPowerAndMixture) {
    const struct {
        float Shape, Power, Mixture, Map;
    } rows[] = {{2, 3, 4, 2}, {0, 3, 4, 3}, {0, 0, 4, 4}, {0, 0, 0, 0}};
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        f.Set("dcThrottleShape", row.Shape).Set("dcEnginePower", row.Power).Set("dcFuelMixture", row.Mixture);
        EXPECT_FLOAT_EQ(Read(f).EngineMap, row.Map) << row.Shape << row.Power;
    }
}

TEST(IRacingReader, AnEmptyTankKeepsTheCapacity) {
    for (float fraction : {0.0f, -0.0f}) {
        IRacingFixture f = FullIRacing();
        f.Set("FuelLevelPct", fraction);
        TelemetryRecord before = PrefilledRecord();
        before.FuelCapacity = 100.0f;
        EXPECT_FLOAT_EQ(Read(f, before).FuelCapacity, 100.0f);
    }
}

TEST(IRacingReader, TheRacePositionIsTheFirstResultEntryOfTheCar) {
    const struct {
        const char* What;
        int32_t CarIndex, SessionNum;
        int32_t Position;  // 0: kept as it was
    } rows[] = {
        {"second in session 1", 3, 1, 2},
        {"first in session 1", 1, 1, 1},
        {"not in the results", 7, 1, 0},
        {"car 0 in a session without results", 0, 0, 0},
        {"car 0 in a session with results", 0, 1, 0},
        {"a car index beyond the game's cars", 64, 1, 0},
        {"a negative car index", -1, 1, 0},
    };
    for (const auto& row : rows) {
        IRacingFixture f = FullIRacing();
        std::string text = FullSessionInfo;
        text.replace(text.find("DriverCarIdx: 3"), 15, "DriverCarIdx: " + std::to_string(row.CarIndex));
        f.SessionInfo = text;
        f.Set<int32_t>("SessionNum", row.SessionNum);
        TelemetryRecord before = PrefilledRecord();
        TelemetryRecord r = Read(f, before);
        EXPECT_EQ(r.Position, row.Position ? row.Position : before.Position) << row.What;
    }
}

TEST(IRacingReader, ACarIndexOutsideTheCarsKeepsTheCarName) {
    IRacingFixture f = FullIRacing();
    std::string text = FullSessionInfo;
    text.replace(text.find("DriverCarIdx: 3"), 15, "DriverCarIdx: 99");
    text.replace(text.find(" - CarIdx: 1\n"), 0, " - CarIdx: 99\n   CarPath: nowhere\n");
    f.SessionInfo = text;
    TelemetryRecord before = PrefilledRecord();
    std::snprintf(before.VehicleName, sizeof before.VehicleName, "%s", "previous");
    EXPECT_STREQ(Read(f, before).VehicleName, "previous");
}

// Session-info text, variables and buffers are taken only where the header places them
// within the mapping.
TEST(IRacingReader, AHeaderThatPointsOutsideTheMappingIsNotRead) {
    const struct {
        const char* What;
        size_t Offset;
        int32_t Value;
    } rows[] = {
        {"no buffer", 32, 0},
        {"five buffers", 32, 5},
        {"negative buffer count", 32, -1},
        {"empty buffers", 36, 0},
        {"negative buffer length", 36, -8},
        {"buffer length beyond the mapping", 36, 0x7FFFFFFF},
        {"buffer 2 beyond the mapping", 52 + 32, 0x7FFFFFF0},
        {"buffer 0 before the mapping", 52, -16},
        {"negative variable count", 24, -1},
        {"variable count beyond the mapping", 24, 0x01000000},
        {"variable headers beyond the mapping", 28, 0x7FFFFFF0},
        {"negative variable header offset", 28, -144},
    };
    for (const auto& row : rows) {
        PacketBytes mapping = FullIRacing().Build();
        mapping.Put<int32_t>(row.Offset, row.Value);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord expected = NotLive(record);
        EXPECT_EQ(ReadMapping(mapping, record), GameReadLayoutInvalid) << row.What;
        EXPECT_TRUE(SameBytes(record, expected)) << row.What;
    }
    PacketBytes tiny(IRacingHeaderSize - 1);
    TelemetryRecord record = PrefilledRecord();
    EXPECT_EQ(ReadMapping(tiny, record), GameReadMainPageTooSmall);
    EXPECT_EQ(record.DataValid, 0);
}

TEST(IRacingReader, ASessionTextOutsideTheMappingOrItsLengthIsNotRead) {
    IRacingFixture f = FullIRacing();
    PacketBytes mapping = f.Build();
    TelemetryRecord before = PrefilledRecord();
    std::snprintf(before.VehicleName, sizeof before.VehicleName, "%s", "previous");
    const struct {
        const char* What;
        int32_t Length, Offset;
    } rows[] = {
        {"beyond the mapping", static_cast<int32_t>(mapping.size()), static_cast<int32_t>(f.SessionInfoAt())},
        {"before the mapping", 100, -50},
        {"negative length", -1, static_cast<int32_t>(f.SessionInfoAt())},
        // The stated length ends the text before the car's entry.
        {"stated length", static_cast<int32_t>(std::string(FullSessionInfo).find(" - CarIdx: 3")),
         static_cast<int32_t>(f.SessionInfoAt())},
    };
    for (const auto& row : rows) {
        PacketBytes changed = mapping;
        changed.Put<int32_t>(16, row.Length).Put<int32_t>(20, row.Offset);
        TelemetryRecord record = before;
        ASSERT_EQ(ReadMapping(changed, record), GameReadDone) << row.What;
        EXPECT_EQ(record.DataValid, 1) << row.What;
        EXPECT_STREQ(record.VehicleName, "previous") << row.What;
        EXPECT_EQ(record.Position, before.Position) << row.What;
    }
}

TEST(IRacingReader, VariablesOutsideTheirBufferReadAsZero) {
    IRacingFixture f = FullIRacing();
    PacketBytes mapping = f.Build();
    size_t speed = 0;
    for (size_t v = 0; v < f.Vars.size(); ++v)
        if (f.Vars[v].Name == "Speed") speed = IRacingHeaderSize + IRacingVarHeaderSize * v;
    const struct {
        const char* What;
        size_t Field;
        int32_t Value;
    } rows[] = {
        {"offset beyond the buffer", 4, static_cast<int32_t>(f.BufferLength())},
        {"float over the buffer's end", 4, static_cast<int32_t>(f.BufferLength()) - 2},
        {"negative offset", 4, -4},
        {"unknown type", 0, 9},
        {"no elements", 8, 0},
        {"too many elements", 8, 0x40000000},
    };
    for (const auto& row : rows) {
        PacketBytes changed = mapping;
        changed.Put<int32_t>(speed + row.Field, row.Value);
        IRacingHeader header;
        ASSERT_EQ(ReadIRacingHeader(changed.data(), changed.size(), header), GameReadDone);
        EXPECT_EQ(FindIRacingVarOffset(&header, "Speed"), -1) << row.What;
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(ReadMapping(changed, record), GameReadDone);
        EXPECT_FLOAT_EQ(record.Speed, 0.25f) << row.What;
    }
}

TEST(IRacingReader, VariablesAreFoundByTheirWholeName) {
    IRacingFixture f = FullIRacing();
    f.Set("Speed2", 1.0f).Set(std::string(40, 'N'), 2.0f);  // a name filling its whole field
    PacketBytes mapping = f.Build();
    IRacingHeader header;
    ASSERT_EQ(ReadIRacingHeader(mapping.data(), mapping.size(), header), GameReadDone);
    EXPECT_EQ(FindIRacingVarOffset(&header, "Speed"), static_cast<int32_t>(f.VarOffset("Speed")));
    EXPECT_EQ(FindIRacingVarOffset(&header, "Speed2"), static_cast<int32_t>(f.VarOffset("Speed2")));
    EXPECT_EQ(FindIRacingVarOffset(&header, "Spee"), -1);
    EXPECT_EQ(FindIRacingVarOffset(&header, "LFtempCT"), -1);
    EXPECT_EQ(FindIRacingVarOffset(&header, "LFwearM "), -1);
    EXPECT_EQ(FindIRacingVarOffset(&header, std::string(32, 'N').c_str()),
              static_cast<int32_t>(f.VarOffset(std::string(40, 'N'))))
        << "compared over 32 characters";
    EXPECT_EQ(FindIRacingVarOffset(&header, nullptr), -1);
    EXPECT_EQ(FindIRacingVarOffset(nullptr, "Speed"), -1);
    header.VarCount = 0;
    EXPECT_EQ(FindIRacingVarOffset(&header, "Speed"), -1);
}

}  // namespace
