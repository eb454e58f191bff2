#include "games/project_cars_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"

namespace {

// The two layouts: the second keeps the car's fields from the lap times on four bytes further.
struct Layout {
    const char* Name;
    bool Second;
    size_t S;  // the shift
};

const Layout Layouts[] = {{"Project CARS", false, 0}, {"Project CARS 2", true, 4}};

constexpr size_t Participant(size_t i) { return 28 + 100 * i; }

void PutParticipant(PacketBytes& p, size_t i, float base) {
    size_t at = Participant(i);
    p.Put<float>(at + 68, base).Put<float>(at + 72, base + 1.0f).Put<float>(at + 76, base + 2.0f);
    p.Put<float>(at + 80, base + 3.0f).Put<int32_t>(at + 84, static_cast<int32_t>(i) + 1);
    p.Put<int32_t>(at + 92, static_cast<int32_t>(i) + 10).Put<int32_t>(at + 96, 3);
}

PacketBytes FullPage(const Layout& l) {
    PacketBytes p = l.Second ? LiveProjectCars2Page(7600.0f) : LiveProjectCarsPage(7600.0f);
    size_t s = l.S;
    p.Put<uint32_t>(20, 5).Put<int32_t>(24, 20);
    for (size_t i = 0; i < ProjectCarsParticipants; ++i) PutParticipant(p, i, 1000.0f + 10.0f * static_cast<float>(i));
    p.PutText(6444, "Formula Rookie", 64).Put<int32_t>(6572, 15).PutText(6576, "Brands Hatch", 64);
    p.Put<float>(6704, 3908.0f);
    p.Put<float>(6712 + s, 81.5f).Put<float>(6716 + s, 82.25f).Put<float>(6720 + s, 12.75f);
    p.Put<float>(6732 + s, -0.35f);
    p.Put<uint32_t>(6812 + s, 0x2);  // engine running, nothing else
    p.Put<float>(6816 + s, 101.0f).Put<float>(6820 + s, 420.0f).Put<float>(6824 + s, 92.0f).Put<float>(6828 + s, 150.0f);
    p.Put<float>(6836 + s, 0.5f).Put<float>(6840 + s, 80.0f).Put<float>(6844 + s, 61.0f);
    p.Put<float>(6852 + s, 8000.0f).Put<float>(6856 + s, 0.2f).Put<float>(6860 + s, 0.9f).Put<float>(6864 + s, 0.1f);
    p.Put<int32_t>(6872 + s, 3).Put<int32_t>(6876 + s, 6);
    p.Put<float>(6976 + s, 9.0f).Put<float>(6980 + s, 9.0f).Put<float>(6984 + s, 9.0f);  // the car's extents centre
    for (int w = 0; w < 4; ++w) {
        float f = static_cast<float>(w);
        p.Put<float>(7036 + s + 4 * w, 100.0f + f).Put<float>(7068 + s + 4 * w, 80.0f + f);
        if (l.Second) p.Put<float>(7136 + 4 * w, 0.01f * (f + 1.0f));
    }
    if (l.Second) p.Put<float>(19380, 0.44f);
    return p;
}

GameReadResult ReadPage(const Layout& l, const PacketBytes& page, TelemetryRecord& record) {
    return l.Second ? ReadProjectCars2Telemetry(page.data(), page.size(), record)
                    : ReadProjectCarsTelemetry(page.data(), page.size(), record);
}

TelemetryRecord Read(const Layout& l, const PacketBytes& page, TelemetryRecord record = PrefilledRecord()) {
    EXPECT_EQ(ReadPage(l, page, record), GameReadDone);
    return record;
}

TEST(ProjectCarsReader, FillsEveryFieldItCarries) {
    for (const Layout& l : Layouts) {
        SCOPED_TRACE(l.Name);
        TelemetryRecord before = PrefilledRecord();
        TelemetryRecord r = Read(l, FullPage(l), before);
        EXPECT_EQ(r.DataValid, 1);
        float base = 1050.0f;  // the viewed participant, 5
        EXPECT_FLOAT_EQ(r.PositionX, base) << "the participant's world position";
        EXPECT_FLOAT_EQ(r.PositionY, base + 1.0f);
        EXPECT_FLOAT_EQ(r.PositionZ, base + 2.0f);
        EXPECT_FLOAT_EQ(r.LapDistance, base + 3.0f);
        EXPECT_EQ(r.Position, 6);
        EXPECT_EQ(r.Lap, 15);
        EXPECT_EQ(r.Sector, 3);
        EXPECT_EQ(r.CarCount, 20);
        EXPECT_EQ(r.TotalLaps, 15);
        EXPECT_FLOAT_EQ(r.DeltaToBest, -0.35f);
        EXPECT_FLOAT_EQ(r.BestLapTime, 81.5f);
        EXPECT_FLOAT_EQ(r.LastLapTime, 82.25f);
        EXPECT_FLOAT_EQ(r.CurrentLapTime, 12.75f);
        EXPECT_FLOAT_EQ(r.TrackLength, 3908.0f);
        EXPECT_STREQ(r.VehicleName, "Formula Rookie");
        EXPECT_STREQ(r.TrackName, "Brands Hatch");
        EXPECT_FLOAT_EQ(r.FuelCapacity, 80.0f);
        EXPECT_FLOAT_EQ(r.Fuel, 40.0f);
        EXPECT_FLOAT_EQ(r.OilTemp, 101.0f);
        EXPECT_FLOAT_EQ(r.OilPressure, 420.0f);
        EXPECT_FLOAT_EQ(r.WaterTemp, 92.0f);
        EXPECT_FLOAT_EQ(r.WaterPressure, 150.0f);
        EXPECT_EQ(r.DashLightBits, DashUpshift) << "7600 >= 0.95 x 8000, engine running";
        EXPECT_FLOAT_EQ(r.Speed, 61.0f);
        EXPECT_FLOAT_EQ(r.Rpm, 7600.0f);
        EXPECT_FLOAT_EQ(r.MaxRpm, 8000.0f);
        EXPECT_FLOAT_EQ(r.Brake, 0.2f);
        EXPECT_FLOAT_EQ(r.Throttle, 0.9f);
        EXPECT_FLOAT_EQ(r.Clutch, 0.1f);
        EXPECT_EQ(r.GearCode, 4);
        EXPECT_EQ(r.GearCount, 6);
        EXPECT_EQ(r.FlagBits, 0u);
        for (int w = 0; w < 4; ++w) {
            float f = static_cast<float>(w);
            EXPECT_FLOAT_EQ(r.Wheels[w].WheelRotation, -(100.0f + f)) << w;
            EXPECT_FLOAT_EQ(r.Wheels[w].TyreCoreTemp, 80.0f + f) << w;
            if (l.Second)
                EXPECT_FLOAT_EQ(r.Wheels[w].TyreWearPercent, f + 1.0f) << w;
            else
                EXPECT_EQ(r.Wheels[w].TyreWearPercent, before.Wheels[w].TyreWearPercent) << w;
        }
        if (l.Second)
            EXPECT_FLOAT_EQ(r.BrakeBias, 5600.0f) << "0.44 to the front";
        else
            EXPECT_EQ(r.BrakeBias, before.BrakeBias);
    }
}

TEST(ProjectCarsReader, OnlyThePlayingStateIsLive) {
    for (const Layout& l : Layouts)
        for (uint32_t state : {0u, 1u, 3u, 4u, 0x102u}) {
            PacketBytes page = FullPage(l);
            page.Put<uint32_t>(8, state);
            TelemetryRecord record = LivePrefilledRecord();
            TelemetryRecord expected = NotLive(record);
            EXPECT_TRUE(SameBytes(Read(l, page, record), expected)) << l.Name << " " << state;
        }
}

TEST(ProjectCarsReader, AnotherLayoutVersionIsNeverDecoded) {
    for (uint32_t version : {4u, 6u, 9u}) {
        PacketBytes page = FullPage(Layouts[0]);
        page.Put<uint32_t>(0, version);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord expected = NotLive(record);
        EXPECT_EQ(ReadProjectCarsTelemetry(page.data(), page.size(), record), GameReadVersionMismatch);
        EXPECT_TRUE(SameBytes(record, expected)) << version;
    }
    PacketBytes second = FullPage(Layouts[1]);
    second.Put<uint32_t>(0, 13);
    EXPECT_EQ(Read(Layouts[1], second).DataValid, 1) << "the second layout has no version test";
}

TEST(ProjectCarsReader, TheViewedParticipantIsTakenOnlyWithinTheArray) {
    const struct {
        uint32_t Index;
        bool Taken;
    } rows[] = {{0, true}, {63, true}, {64, false}, {0xFFFFFFFFu /* none viewed */, false}, {1000000, false}};
    for (const Layout& l : Layouts)
        for (const auto& row : rows) {
            PacketBytes page = FullPage(l);
            page.Put<uint32_t>(20, row.Index);
            TelemetryRecord before = PrefilledRecord();
            TelemetryRecord r = Read(l, page, before);
            SCOPED_TRACE(std::string(l.Name) + " " + std::to_string(row.Index));
            EXPECT_EQ(r.DataValid, 1);
            if (row.Taken) {
                float base = 1000.0f + 10.0f * static_cast<float>(row.Index);
                EXPECT_FLOAT_EQ(r.PositionX, base);
                EXPECT_FLOAT_EQ(r.LapDistance, base + 3.0f);
                EXPECT_EQ(r.Position, static_cast<int32_t>(row.Index) + 1);
                EXPECT_EQ(r.Lap, static_cast<int32_t>(row.Index) + 10);
            } else {
                EXPECT_EQ(r.PositionX, before.PositionX);
                EXPECT_EQ(r.PositionY, before.PositionY);
                EXPECT_EQ(r.PositionZ, before.PositionZ);
                EXPECT_EQ(r.LapDistance, before.LapDistance);
                EXPECT_EQ(r.Position, before.Position);
                EXPECT_EQ(r.Lap, before.Lap);
                EXPECT_EQ(r.Sector, before.Sector);
                EXPECT_FLOAT_EQ(r.Speed, 61.0f) << "the rest of the block is read";
            }
        }
}

// The flag word is one colour, an enumeration that differs between the layouts.
TEST(ProjectCarsReader, EachFlagValueSetsOnlyItsOwnBit) {
    const uint32_t first[] = {0, FlagGreen, FlagBlue, FlagWhite, FlagYellow, FlagYellow, FlagBlack, FlagFinish, 0, 0};
    const uint32_t second[] = {0,         FlagGreen, FlagBlue,  FlagWhite, FlagWhite, FlagRed,   FlagYellow,
                               FlagYellow, FlagBlack, FlagBlack, FlagBlack, FlagFinish, 0, 0};
    for (uint32_t value = 0; value < std::size(first); ++value) {
        PacketBytes page = FullPage(Layouts[0]);
        page.Put<uint32_t>(6796, value);
        EXPECT_EQ(Read(Layouts[0], page).FlagBits, first[value]) << value;
    }
    for (uint32_t value = 0; value < std::size(second); ++value) {
        PacketBytes page = FullPage(Layouts[1]);
        page.Put<uint32_t>(6800, value);
        EXPECT_EQ(Read(Layouts[1], page).FlagBits, second[value]) << value;
    }
    PacketBytes page = FullPage(Layouts[0]);
    page.Put<uint32_t>(6796, 0xFFFFFFFFu);
    EXPECT_EQ(Read(Layouts[0], page).FlagBits, 0u);
}

TEST(ProjectCarsReader, TheFirstLayoutsSectorComesFromItsTwoLowBits) {
    const struct {
        int32_t Value, Sector;
    } rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {6, 1}, {7, 3}, {-1, 3}};
    for (const auto& row : rows) {
        PacketBytes first = FullPage(Layouts[0]);
        first.Put<int32_t>(Participant(5) + 96, row.Value);
        EXPECT_EQ(Read(Layouts[0], first).Sector, row.Sector) << row.Value;
        PacketBytes second = FullPage(Layouts[1]);
        second.Put<int32_t>(Participant(5) + 96, row.Value);
        EXPECT_EQ(Read(Layouts[1], second).Sector, row.Value) << "taken as it is";
    }
}

TEST(ProjectCarsReader, CarFlagsLightTheDashWord) {
    const struct {
        uint32_t CarFlags, Dash;
    } rows[] = {
        {0x2, 0},
        {0x0, DashStalled},
        {0x2 | 0x8, DashPitLimiter},
        {0x2 | 0x10, DashWarningAbs},
        {0x2 | 0x20, DashHandbrake},
        {0x2 | 0x1, DashHeadlights},
        {0x3F, DashPitLimiter | DashWarningAbs | DashHandbrake | DashHeadlights},
    };
    for (const Layout& l : Layouts)
        for (const auto& row : rows) {
            PacketBytes page = FullPage(l);
            page.Put<float>(6848 + l.S, 1000.0f).Put<uint32_t>(6812 + l.S, row.CarFlags);
            EXPECT_EQ(Read(l, page).DashLightBits, row.Dash) << l.Name << " " << row.CarFlags;
        }
}

TEST(ProjectCarsReader, APageSmallerThanItsLayoutIsNotRead) {
    for (const Layout& l : Layouts) {
        PacketBytes page = FullPage(l);
        PacketBytes shortPage = page.Truncated(page.size() - 1);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord expected = NotLive(record);
        EXPECT_EQ(ReadPage(l, shortPage, record), GameReadMainPageTooSmall) << l.Name;
        EXPECT_TRUE(SameBytes(record, expected)) << l.Name;
    }
}

}  // namespace
