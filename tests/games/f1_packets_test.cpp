#include "games/f1_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/games/packet_bytes.h"

namespace {

using Parser = int (*)(const uint8_t*, size_t, TelemetryRecord&);

struct CarArray {
    size_t Start, ElementSize;
};

// The published formats, packet by packet: where the per-car array starts in the body and how
// long one element is (ElementSize 0: the year has no such packet).
struct Year {
    const char* Name;
    Parser Parse;
    size_t Body;
    size_t Cars;
    CarArray Motion, Lap, Participants, Setups, Telemetry, Status, Classification, Damage;
};

const Year F12019{"F1 2019", ParseF12019Packet, 23, 20,
                  {0, 60}, {0, 41}, {1, 54}, {0, 41}, {0, 66}, {0, 56}, {0, 0}, {0, 0}};
const Year F12020{"F1 2020", ParseF12020Packet, 24, 22,
                  {0, 60}, {0, 53}, {1, 54}, {0, 49}, {0, 58}, {0, 60}, {0, 0}, {0, 0}};
const Year F12021{"F1 2021", ParseF12021Packet, 24, 22,
                  {0, 60}, {0, 43}, {1, 56}, {0, 49}, {0, 60}, {0, 47}, {1, 37}, {0, 39}};
const Year* const Years[] = {&F12019, &F12020, &F12021};

enum PacketId : uint8_t {
    Motion = 0, Session = 1, LapData = 2, Participants = 4, CarSetups = 5, CarTelemetry = 6,
    CarStatus = 7, FinalClassification = 8, CarDamage = 10,
};

CarArray ArrayOf(const Year& year, uint8_t id) {
    switch (id) {
    case Motion: return year.Motion;
    case LapData: return year.Lap;
    case Participants: return year.Participants;
    case CarSetups: return year.Setups;
    case CarTelemetry: return year.Telemetry;
    case CarStatus: return year.Status;
    case FinalClassification: return year.Classification;
    case CarDamage: return year.Damage;
    default: return {0, 0};
    }
}

constexpr uint64_t SessionA = 0x0102030405060708ull;
constexpr uint64_t SessionB = 0x1112131415161718ull;
constexpr size_t SessionBodySize = 126;
constexpr uint8_t Player = 5;

// One datagram of a packet kind. Every car's element but the player's is filled with 0xC3, so
// a value read from the wrong element (wrong size or start) is seen.
struct F1Datagram {
    const Year& year;
    uint8_t id;
    uint8_t player;
    CarArray array;
    PacketBytes bytes;

    F1Datagram(const Year& y, uint8_t packetId, uint8_t playerIndex = Player, uint32_t frame = 10,
               uint64_t session = SessionA)
        : year(y), id(packetId), player(playerIndex), array(ArrayOf(y, packetId)),
          bytes(y.Body + BodySize(y, packetId)) {
        std::memset(bytes.Bytes.data() + y.Body, 0xC3, bytes.size() - y.Body);
        if (player < y.Cars && array.ElementSize != 0)
            std::memset(PlayerElement(), 0, array.ElementSize);
        bytes.Put<uint16_t>(0, 2019).Put<uint8_t>(5, id).Put<uint64_t>(6, session);
        bytes.Put<uint32_t>(18, frame).Put<uint8_t>(22, player);
    }

    static size_t BodySize(const Year& y, uint8_t packetId) {
        if (packetId == Session) return SessionBodySize;
        CarArray a = ArrayOf(y, packetId);
        return a.ElementSize ? a.Start + y.Cars * a.ElementSize : 1200;
    }

    uint8_t* PlayerElement() {
        return bytes.Bytes.data() + year.Body + array.Start + player * array.ElementSize;
    }

    // A value in the player's element (in the body for the session packet).
    template <typename T>
    F1Datagram& Set(size_t offset, T value) {
        size_t start = id == Session ? year.Body : year.Body + array.Start + player * array.ElementSize;
        bytes.Put<T>(start + offset, value);
        return *this;
    }

    // Four values of a per-wheel array, in the game's order rear left, rear right, front left,
    // front right.
    template <typename T>
    F1Datagram& SetWheels(size_t offset, T rl, T rr, T fl, T fr) {
        return Set(offset, rl).Set(offset + sizeof(T), rr).Set(offset + 2 * sizeof(T), fl)
            .Set(offset + 3 * sizeof(T), fr);
    }

    int ParseInto(TelemetryRecord& record) const {
        return year.Parse(bytes.data(), bytes.size(), record);
    }
};

struct F1PacketsTest : ::testing::Test {
    void SetUp() override { LastF1Frame = 0; }
};

// Frame order ------------------------------------------------------------------------------------

TEST_F(F1PacketsTest, DatagramsOutOfFrameOrderAreRejected) {
    const struct {
        uint32_t Frame;
        int Result;
        uint32_t LastFrame;
    } steps[] = {
        {100, F1PacketAccepted, 100}, {100, F1PacketAccepted, 100}, {99, F1PacketRejected, 100},
        {0, F1PacketAccepted, 0},     {1, F1PacketAccepted, 1},     {0xFFFFFFFF, F1PacketAccepted, 0xFFFFFFFF},
        {2, F1PacketRejected, 0xFFFFFFFF},
    };
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        LastF1Frame = 0;
        TelemetryRecord record = PrefilledRecord();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.Frame);
            F1Datagram datagram(*year, LapData, Player, step.Frame);
            datagram.Set<uint8_t>(year == &F12019 ? 33 : year == &F12020 ? 45 : 25, 9);  // lap
            record.Lap = 0;
            EXPECT_EQ(datagram.ParseInto(record), step.Result);
            EXPECT_EQ(LastF1Frame, step.LastFrame);
            EXPECT_EQ(record.Lap, step.Result == F1PacketAccepted ? 9 : 0)
                << "a rejected datagram changes nothing";
            EXPECT_EQ(record.SessionId, SessionA);
        }
    }
}

TEST_F(F1PacketsTest, ANewSessionStartsTheFrameOrderAgain) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        LastF1Frame = 0;
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(F1Datagram(*year, 3, Player, 50000, SessionA).ParseInto(record), F1PacketAccepted);
        ASSERT_EQ(F1Datagram(*year, 3, Player, 3, SessionA).ParseInto(record), F1PacketRejected);
        EXPECT_EQ(record.SessionId, SessionA);
        EXPECT_EQ(F1Datagram(*year, 3, Player, 3, SessionB).ParseInto(record), F1PacketAccepted);
        EXPECT_EQ(record.SessionId, SessionB);
        EXPECT_EQ(LastF1Frame, 3u);
        EXPECT_EQ(F1Datagram(*year, 3, Player, 2, SessionB).ParseInto(record), F1PacketRejected);
    }
}

TEST_F(F1PacketsTest, PacketsNotReadOnlyUpdateSessionAndFrame) {
    const struct {
        const Year* year;
        std::vector<uint8_t> Ids;
    } rows[] = {
        {&F12019, {3, 8, 9, 10, 11, 12, 200, 255}},
        {&F12020, {3, 8, 9, 10, 11, 12, 200, 255}},
        {&F12021, {3, 9, 11, 12, 200, 255}},
    };
    for (const auto& row : rows) {
        for (uint8_t id : row.Ids) {
            SCOPED_TRACE(testing::Message() << row.year->Name << " packet " << int(id));
            LastF1Frame = 0;
            TelemetryRecord record = PrefilledRecord();
            TelemetryRecord expected = record;
            expected.SessionId = SessionA;
            EXPECT_EQ(F1Datagram(*row.year, id, 0, 77).ParseInto(record), F1PacketAccepted);
            EXPECT_TRUE(SameBytes(record, expected));
            EXPECT_EQ(LastF1Frame, 77u);
        }
    }
}

// Bounds -----------------------------------------------------------------------------------------

const uint8_t CarPacketIds[] = {Motion, LapData, Participants, CarSetups, CarTelemetry, CarStatus,
                                FinalClassification, CarDamage};

TEST_F(F1PacketsTest, APlayerIndexBeyondTheCarArrayReadsNothing) {
    for (const Year* year : Years) {
        for (uint8_t id : CarPacketIds) {
            if (ArrayOf(*year, id).ElementSize == 0) continue;
            for (size_t player : {year->Cars, size_t{255}}) {
                SCOPED_TRACE(testing::Message() << year->Name << " packet " << int(id) << " car " << player);
                // Room for a further element behind the array, so only the car count bounds it.
                F1Datagram datagram(*year, id, static_cast<uint8_t>(player));
                PacketBytes longer(datagram.bytes.size() + 400);
                std::memset(longer.Bytes.data(), 0x11, longer.size());
                std::memcpy(longer.Bytes.data(), datagram.bytes.data(), datagram.bytes.size());
                TelemetryRecord record = PrefilledRecord();
                TelemetryRecord expected = record;
                expected.SessionId = SessionA;
                EXPECT_EQ(year->Parse(longer.data(), longer.size(), record), F1PacketAccepted);
                EXPECT_TRUE(SameBytes(record, expected));
            }
        }
    }
}

TEST_F(F1PacketsTest, APlayerElementCutOffByTheDatagramsEndIsNotRead) {
    for (const Year* year : Years) {
        for (uint8_t id : CarPacketIds) {
            CarArray array = ArrayOf(*year, id);
            if (array.ElementSize == 0) continue;
            SCOPED_TRACE(testing::Message() << year->Name << " packet " << int(id));
            uint8_t last = static_cast<uint8_t>(year->Cars - 1);
            F1Datagram datagram(*year, id, last);
            std::memset(datagram.PlayerElement(), 0x01, array.ElementSize);
            size_t end = datagram.bytes.size();  // the last car's element ends the datagram

            TelemetryRecord record = PrefilledRecord();
            TelemetryRecord expected = record;
            expected.SessionId = SessionA;
            PacketBytes cut = datagram.bytes.Truncated(end - 1);
            EXPECT_EQ(year->Parse(cut.data(), cut.size(), record), F1PacketAccepted);
            EXPECT_TRUE(SameBytes(record, expected));

            EXPECT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_FALSE(SameBytes(record, expected)) << "the whole element is read";
        }
    }
}

// A stray short datagram is no time-out: accepted, and nothing changes.
TEST_F(F1PacketsTest, ADatagramShorterThanTheHeaderIsIgnored) {
    for (const Year* year : Years) {
        F1Datagram datagram(*year, LapData, 0, 1000);
        for (size_t length = 0; length < year->Body; ++length) {
            SCOPED_TRACE(testing::Message() << year->Name << " " << length << " bytes");
            LastF1Frame = 7;
            PacketBytes cut = datagram.bytes.Truncated(length);
            TelemetryRecord record = PrefilledRecord();
            TelemetryRecord before = record;
            EXPECT_EQ(year->Parse(cut.data(), cut.size(), record), F1PacketAccepted);
            EXPECT_TRUE(SameBytes(record, before));
            EXPECT_EQ(LastF1Frame, 7u);
        }
        LastF1Frame = 0;
        TelemetryRecord record = PrefilledRecord();
        PacketBytes headerOnly = datagram.bytes.Truncated(year->Body);
        EXPECT_EQ(year->Parse(headerOnly.data(), headerOnly.size(), record), F1PacketAccepted);
        EXPECT_EQ(record.SessionId, SessionA);
        EXPECT_EQ(LastF1Frame, 1000u);
    }
}

TEST_F(F1PacketsTest, ASessionPacketTooShortForItsFieldsIsNotRead) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        F1Datagram datagram(*year, Session);
        datagram.Set<uint8_t>(3, 50).Set<uint8_t>(124, 1);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord expected = record;
        expected.SessionId = SessionA;
        PacketBytes cut = datagram.bytes.Truncated(year->Body + 124);
        EXPECT_EQ(year->Parse(cut.data(), cut.size(), record), F1PacketAccepted);
        EXPECT_TRUE(SameBytes(record, expected));
        cut = datagram.bytes.Truncated(year->Body + 125);
        EXPECT_EQ(year->Parse(cut.data(), cut.size(), record), F1PacketAccepted);
        EXPECT_EQ(record.TotalLaps, 50);
    }
}

// Packets ----------------------------------------------------------------------------------------

TEST_F(F1PacketsTest, MotionFillsPositionAccelerationsAndOrientation) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        F1Datagram datagram(*year, Motion);
        datagram.Set(0, 101.5f).Set(4, -12.25f).Set(8, 330.0f).Set(12, 55.0f);
        datagram.Set(36, 1.5f).Set(40, -2.5f).Set(44, 0.75f);
        datagram.Set(48, 0.1f).Set(52, 0.2f).Set(56, 0.3f);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        EXPECT_FLOAT_EQ(record.PositionX, 101.5f);
        EXPECT_FLOAT_EQ(record.PositionY, -12.25f);
        EXPECT_FLOAT_EQ(record.PositionZ, 330.0f);
        EXPECT_FLOAT_EQ(record.LateralAccel, 1.5f);
        EXPECT_FLOAT_EQ(record.LongitudinalAccel, -2.5f);
        EXPECT_FLOAT_EQ(record.VerticalAccel, 0.75f);
        EXPECT_FLOAT_EQ(record.Yaw, 0.1f);
        EXPECT_FLOAT_EQ(record.Pitch, 0.2f);
        EXPECT_FLOAT_EQ(record.Roll, 0.3f);
        EXPECT_EQ(record.DataValid, 0x55) << "only lap data marks the record live";
    }
}

TEST_F(F1PacketsTest, SessionFillsLapsTrackLengthAndSafetyCar) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        TelemetryRecord record = PrefilledRecord();
        record.ExtraLightBits = ExtraRev011;
        for (uint8_t safetyCar : {1, 0, 2, 0}) {
            F1Datagram datagram(*year, Session);
            datagram.Set<uint8_t>(3, 58).Set<uint16_t>(4, 5412).Set<uint8_t>(124, safetyCar);
            ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_EQ(record.TotalLaps, 58);
            EXPECT_FLOAT_EQ(record.TrackLength, 5412.0f);
            EXPECT_EQ(record.ExtraLightBits, ExtraRev011 | (safetyCar ? ExtraSafetyCar : 0u))
                << int(safetyCar);
        }
    }
}

TEST_F(F1PacketsTest, LapDataOfEachYear) {
    TelemetryRecord record = PrefilledRecord();
    const float unchangedBest = record.BestLapTime;

    F1Datagram f19(F12019, LapData);
    f19.Set(0, 91.5f).Set(4, 30.25f).Set(8, 90.75f).Set(12, 28.5f).Set(16, 29.75f).Set(20, 1234.5f);
    f19.Set<uint8_t>(32, 3).Set<uint8_t>(33, 7).Set<uint8_t>(35, 2);
    F1Datagram f20(F12020, LapData);
    f20.Set(0, 91.5f).Set(4, 30.25f).Set<uint16_t>(8, 28500).Set<uint16_t>(10, 29750).Set(12, 90.75f);
    f20.Set(32, 1234.5f).Set<uint8_t>(44, 3).Set<uint8_t>(45, 7).Set<uint8_t>(47, 2);
    F1Datagram f21(F12021, LapData);
    f21.Set<uint32_t>(0, 91500).Set<uint32_t>(4, 30250).Set<uint16_t>(8, 28500).Set<uint16_t>(10, 29750);
    f21.Set(12, 1234.5f).Set<uint8_t>(24, 3).Set<uint8_t>(25, 7).Set<uint8_t>(28, 2);

    for (const F1Datagram* datagram : {&f19, &f20, &f21}) {
        SCOPED_TRACE(datagram->year.Name);
        record = PrefilledRecord();
        ASSERT_EQ(datagram->ParseInto(record), F1PacketAccepted);
        EXPECT_FLOAT_EQ(record.LastLapTime, 91.5f);
        EXPECT_FLOAT_EQ(record.CurrentLapTime, 30.25f);
        EXPECT_FLOAT_EQ(record.BestLapTime, &datagram->year == &F12021 ? unchangedBest : 90.75f);
        EXPECT_FLOAT_EQ(record.LastSectorTime, 29.75f) << "the second sector wins when both are known";
        EXPECT_FLOAT_EQ(record.LapDistance, 1234.5f);
        EXPECT_EQ(record.Position, 3);
        EXPECT_EQ(record.Lap, 7) << "taken as it is";
        EXPECT_EQ(record.Sector, 2);
        EXPECT_EQ(record.DataValid, 1);
    }
}

TEST_F(F1PacketsTest, LapDataSectorTimes) {
    const struct {
        uint16_t First, Second;
        float Expected;  // 0: unchanged
    } rows[] = {{31234, 0, 31.234f}, {0, 29750, 29.75f}, {28500, 29750, 29.75f}, {0, 0, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.First);
        F1Datagram datagram(F12020, LapData);
        datagram.Set<uint16_t>(8, row.First).Set<uint16_t>(10, row.Second);
        TelemetryRecord record = PrefilledRecord();
        float before = record.LastSectorTime;
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        EXPECT_FLOAT_EQ(record.LastSectorTime, row.Expected ? row.Expected : before);
    }
}

TEST_F(F1PacketsTest, ParticipantsNameTheCarByTeam) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        F1Datagram datagram(*year, Participants);
        datagram.Set<uint8_t>(year == &F12021 ? 3 : 2, 7);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        EXPECT_STREQ(record.VehicleName, "team_7");
    }
}

TEST_F(F1PacketsTest, CarSetupsFillTheDifferential) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        F1Datagram datagram(*year, CarSetups);
        datagram.Set<uint8_t>(2, 65).Set<uint8_t>(3, 70);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        if (year == &F12021) {
            EXPECT_FLOAT_EQ(record.DiffPreload, 65.0f);
            EXPECT_FLOAT_EQ(record.DiffExit, 70.0f);
            EXPECT_EQ(record.DiffEntry, before.DiffEntry);
        } else {
            EXPECT_FLOAT_EQ(record.DiffEntry, 65.0f);
            EXPECT_EQ(record.DiffPreload, before.DiffPreload);
            EXPECT_EQ(record.DiffExit, before.DiffExit);
        }
    }
}

struct TelemetryLayout {
    const Year* year;
    size_t BrakeTemps, SurfaceTemps, InnerTemps;
    bool TempsAreU16;
    size_t Pressures;
};

const TelemetryLayout TelemetryLayouts[] = {
    {&F12019, 20, 28, 36, true, 46},
    {&F12020, 20, 28, 32, false, 38},
    {&F12021, 22, 30, 34, false, 40},
};

TEST_F(F1PacketsTest, CarTelemetryWithItsWheelsInRecordOrder) {
    for (const TelemetryLayout& layout : TelemetryLayouts) {
        SCOPED_TRACE(layout.year->Name);
        F1Datagram datagram(*layout.year, CarTelemetry);
        datagram.Set<uint16_t>(0, 360).Set(2, 0.8f).Set(10, 0.2f).Set<uint8_t>(14, 40);
        datagram.Set<int8_t>(15, 6).Set<uint16_t>(16, 11500).Set<uint8_t>(18, 1).Set<uint8_t>(19, 77);
        datagram.SetWheels<uint16_t>(layout.BrakeTemps, 501, 502, 503, 504);
        if (layout.TempsAreU16) {
            datagram.SetWheels<uint16_t>(layout.SurfaceTemps, 20, 21, 22, 23);
            datagram.SetWheels<uint16_t>(layout.InnerTemps, 81, 82, 83, 84);
        } else {
            datagram.SetWheels<uint8_t>(layout.SurfaceTemps, 20, 21, 22, 23);
            datagram.SetWheels<uint8_t>(layout.InnerTemps, 81, 82, 83, 84);
        }
        datagram.SetWheels(layout.Pressures, 21.5f, 22.5f, 23.5f, 24.5f);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        EXPECT_FLOAT_EQ(record.Speed, 100.0f) << "360 km/h";
        EXPECT_FLOAT_EQ(record.Throttle, 0.8f);
        EXPECT_FLOAT_EQ(record.Brake, 0.2f);
        EXPECT_FLOAT_EQ(record.Clutch, 40.0f);
        EXPECT_EQ(record.GearCode, 7);
        EXPECT_FLOAT_EQ(record.Rpm, 11500.0f);
        EXPECT_EQ(record.RevPercent, 77);
        const float brake[4] = {503, 504, 501, 502};  // front left, front right, rear left, rear right
        const float core[4] = {83, 84, 81, 82};
        const float pressure[4] = {23.5f, 24.5f, 21.5f, 22.5f};
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(w);
            EXPECT_FLOAT_EQ(record.Wheels[w].BrakeTemp, brake[w]);
            EXPECT_FLOAT_EQ(record.Wheels[w].TyreCoreTemp, core[w]) << "the tyres' inner temperature";
            EXPECT_FLOAT_EQ(record.Wheels[w].TyrePressure, pressure[w]);
        }
    }
}

TEST_F(F1PacketsTest, CarTelemetryGearsAndDrs) {
    for (const Year* year : Years) {
        SCOPED_TRACE(year->Name);
        TelemetryRecord record = PrefilledRecord();
        record.DashLightBits = DashUpshift;
        record.ExtraLightBits = ExtraRev011;
        const struct {
            int8_t Gear;
            int32_t GearCode;
            uint8_t Drs;
        } rows[] = {{-1, 0, 1}, {0, 1, 0}, {8, 9, 1}, {1, 2, 2}};
        for (const auto& row : rows) {
            F1Datagram datagram(*year, CarTelemetry);
            datagram.Set<int8_t>(15, row.Gear).Set<uint8_t>(18, row.Drs);
            ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_EQ(record.GearCode, row.GearCode);
            bool drs = row.Drs == 1;
            EXPECT_EQ(record.DashLightBits, DashUpshift | (drs ? DashDrsActive : 0u)) << int(row.Drs);
            EXPECT_EQ(record.ExtraLightBits, ExtraRev011 | (drs ? ExtraDrsZone : 0u)) << int(row.Drs);
        }
    }
}

struct StatusLayout {
    const Year* year;
    size_t TyreWear;  // 0: not in this packet
    size_t Flag, Stored, HarvestedK, HarvestedH, Deployed;
};

const StatusLayout StatusLayouts[] = {
    {&F12019, 23, 38, 39, 44, 48, 52},
    {&F12020, 25, 42, 43, 48, 52, 56},
    {&F12021, 0, 28, 29, 34, 38, 42},
};

F1Datagram StatusDatagram(const StatusLayout& layout) {
    F1Datagram datagram(*layout.year, CarStatus);
    datagram.Set<uint8_t>(2, 3).Set<uint8_t>(3, 56).Set<uint8_t>(4, 1).Set(5, 55.5f).Set(9, 110.0f);
    datagram.Set<uint16_t>(17, 13000).Set<uint8_t>(21, 8).Set<uint8_t>(22, 1);
    if (layout.TyreWear) datagram.SetWheels<uint8_t>(layout.TyreWear, 11, 12, 13, 14);
    datagram.Set<uint8_t>(layout.Flag, 3).Set(layout.Stored, 2000000.0f);
    datagram.Set(layout.HarvestedK, 30000.0f).Set(layout.HarvestedH, 50000.0f);
    datagram.Set(layout.Deployed, 123456.5f);
    return datagram;
}

TEST_F(F1PacketsTest, CarStatusOfEachYear) {
    for (const StatusLayout& layout : StatusLayouts) {
        SCOPED_TRACE(layout.year->Name);
        F1Datagram datagram = StatusDatagram(layout);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        record.DashLightBits = DashUpshift;
        record.ExtraLightBits = 0;
        record.FlagBits = DashUpshift | FlagGreen | FlagRed;
        ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
        EXPECT_FLOAT_EQ(record.EngineMap, 4.0f);
        EXPECT_FLOAT_EQ(record.BrakeBias, 5600.0f);
        EXPECT_EQ(record.DashLightBits, DashUpshift | DashPitLimiter);
        EXPECT_FLOAT_EQ(record.Fuel, 55.5f);
        EXPECT_FLOAT_EQ(record.FuelCapacity, 110.0f);
        EXPECT_FLOAT_EQ(record.MaxRpm, 13000.0f);
        EXPECT_EQ(record.GearCount, 8);
        EXPECT_EQ(record.ExtraLightBits, ExtraDrsZone) << "DRS allowed";
        EXPECT_EQ(record.FlagBits, DashUpshift | FlagYellow);
        EXPECT_FLOAT_EQ(record.ErsPercent, 50.0f);
        EXPECT_FLOAT_EQ(record.ErsEnergy, 2000.0f);
        EXPECT_FLOAT_EQ(record.MgukRegenGain, 2.0f);
        EXPECT_FLOAT_EQ(record.MgukDeployPercent, 123456.5f);
        const float wear[4] = {13, 14, 11, 12};
        for (int w = 0; w < 4; ++w)
            EXPECT_FLOAT_EQ(record.Wheels[w].TyreWearPercent,
                            layout.TyreWear ? wear[w] : before.Wheels[w].TyreWearPercent) << w;
    }
}

TEST_F(F1PacketsTest, CarStatusFlagByteSetsAtMostOneFlag) {
    const struct {
        uint8_t Flag;
        uint32_t Bits;
    } rows[] = {{0, 0}, {1, FlagGreen}, {2, FlagBlue}, {3, FlagYellow}, {4, FlagRed}, {5, 0}, {255, 0}};
    constexpr uint32_t all = FlagGreen | FlagBlue | FlagYellow | FlagRed;
    for (const StatusLayout& layout : StatusLayouts) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << layout.year->Name << " flag " << int(row.Flag));
            F1Datagram datagram = StatusDatagram(layout);
            datagram.Set<uint8_t>(layout.Flag, row.Flag);
            TelemetryRecord record = PrefilledRecord();
            record.FlagBits = all | FlagBlack;
            ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_EQ(record.FlagBits, FlagBlack | row.Bits);
        }
    }
}

TEST_F(F1PacketsTest, CarStatusEnergyIsRoundedHalvesAwayFromZero) {
    const struct {
        float Stored;
        float Percent, Energy;
    } rows[] = {{2000000.0f, 50, 2000}, {20000.0f, 1, 20}, {19999.0f, 0, 20}, {0.0f, 0, 0},
                {-20000.0f, -1, -20}, {4000000.0f, 100, 4000}};
    for (const StatusLayout& layout : StatusLayouts) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << layout.year->Name << " " << row.Stored);
            F1Datagram datagram = StatusDatagram(layout);
            datagram.Set(layout.Stored, row.Stored);
            TelemetryRecord record = PrefilledRecord();
            ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_FLOAT_EQ(record.ErsPercent, row.Percent);
            EXPECT_FLOAT_EQ(record.ErsEnergy, row.Energy);
        }
    }
}

TEST_F(F1PacketsTest, PitLimiterAndDrsAllowedBits) {
    for (const StatusLayout& layout : StatusLayouts) {
        SCOPED_TRACE(layout.year->Name);
        TelemetryRecord record = PrefilledRecord();
        record.DashLightBits = 0;
        record.ExtraLightBits = 0;
        const struct {
            uint8_t PitLimiter, DrsAllowed;
            uint32_t Dash, Extra;
        } steps[] = {
            {1, 1, DashPitLimiter, ExtraDrsZone},
            {0, 0, 0, ExtraDrsZone},  // DRS not allowed leaves the zone bit
            {2, 2, 0, ExtraDrsZone},
        };
        for (const auto& step : steps) {
            F1Datagram datagram = StatusDatagram(layout);
            datagram.Set<uint8_t>(4, step.PitLimiter).Set<uint8_t>(22, step.DrsAllowed);
            ASSERT_EQ(datagram.ParseInto(record), F1PacketAccepted);
            EXPECT_EQ(record.DashLightBits, step.Dash) << int(step.PitLimiter);
            EXPECT_EQ(record.ExtraLightBits, step.Extra) << int(step.DrsAllowed);
        }
        F1Datagram telemetry(*layout.year, CarTelemetry);
        telemetry.Set<uint8_t>(18, 0);
        ASSERT_EQ(telemetry.ParseInto(record), F1PacketAccepted);
        EXPECT_EQ(record.ExtraLightBits, 0u) << "car telemetry without DRS clears the zone bit";
    }
}

TEST_F(F1PacketsTest, FinalClassificationAndCarDamageOf2021) {
    F1Datagram classification(F12021, FinalClassification);
    classification.Set<uint32_t>(6, 83456);
    F1Datagram damage(F12021, CarDamage);
    damage.SetWheels(0, 5.5f, 6.5f, 7.5f, 8.5f);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_EQ(classification.ParseInto(record), F1PacketAccepted);
    EXPECT_FLOAT_EQ(record.BestLapTime, 83.456f);
    ASSERT_EQ(damage.ParseInto(record), F1PacketAccepted);
    const float wear[4] = {7.5f, 8.5f, 5.5f, 6.5f};
    for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(record.Wheels[w].TyreWearPercent, wear[w]) << w;
}

}  // namespace
