#include "games/assetto_corsa_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"

namespace {

AcFixturePages FullAcPages(bool competizione) {
    AcFixturePages pages = LiveAcPages(competizione, 7600);
    PacketBytes& ph = pages.Physics;
    ph.Put<float>(4, 0.8f).Put<float>(8, 0.1f).Put<float>(12, 35.5f).Put<int32_t>(16, 4);
    ph.Put<float>(32, 30.0f).Put<float>(36, 0.0f).Put<float>(40, 40.0f);  // 50 m/s
    ph.Put<float>(44, 1.25f).Put<float>(48, 0.5f).Put<float>(52, -0.75f);
    for (int w = 0; w < 4; ++w) {
        float f = static_cast<float>(w);
        ph.Put<float>(56 + 4 * w, 0.1f + f).Put<float>(88 + 4 * w, 27.0f + f);
        ph.Put<float>(120 + 4 * w, 98.0f - f).Put<float>(152 + 4 * w, 80.0f + f);
    }
    ph.Put<float>(208, 1.5f).Put<float>(212, 0.05f).Put<float>(216, -0.02f);
    ph.Put<float>(256, 0.4f).Put<float>(336, 2.5f).Put<float>(564, 0.56f);
    PacketBytes& st = pages.Static;
    st.Put<int32_t>(64, 18).Put<int32_t>(412, 8000).Put<float>(416, 120.0f).Put<float>(508, 4.0f);
    PutUtf16(st, 68, competizione ? u"ferrari_488_gt3" : u"ks_ferrari_f2004");
    PutUtf16(st, 134, u"monza");
    PacketBytes& gr = pages.Graphics;
    gr.Put<int32_t>(132, 5).Put<int32_t>(136, 3).Put<int32_t>(140, 61250).Put<int32_t>(144, 92500);
    gr.Put<int32_t>(148, 91000).Put<int32_t>(164, 1).Put<int32_t>(168, 30125).Put<int32_t>(172, 12);
    gr.Put<int32_t>(competizione ? 1268 : 1264, 3);  // traction control
    gr.Put<int32_t>(competizione ? 1276 : 1272, 2);  // engine map
    gr.Put<int32_t>(competizione ? 1280 : 1276, 4);  // ABS
    return pages;
}

// The car positions: slot k at `first` + 12 k, with the car's id at 976 + 4 k where the page
// has ids.
void PutCar(AcFixturePages& pages, size_t first, size_t slot, float x) {
    pages.Graphics.Put<float>(first + 12 * slot, x).Put<float>(first + 12 * slot + 4, x + 1.0f);
    pages.Graphics.Put<float>(first + 12 * slot + 8, x + 2.0f);
}

TelemetryRecord Read(bool competizione, const AcFixturePages& pages, TelemetryRecord record = PrefilledRecord()) {
    GameReadResult result = competizione ? ReadAccTelemetry(pages.Pages(), record)
                                         : ReadAssettoCorsaTelemetry(pages.Pages(), record);
    EXPECT_EQ(result, GameReadDone);
    return record;
}

TEST(AssettoCorsaReader, FillsEveryFieldItCarries) {
    for (bool competizione : {false, true}) {
        SCOPED_TRACE(competizione ? "Competizione" : "Assetto Corsa");
        TelemetryRecord r = Read(competizione, FullAcPages(competizione));
        EXPECT_EQ(r.DataValid, 1);
        EXPECT_EQ(r.DashLightBits, DashUpshift) << "7600 >= 0.95 x 8000";
        EXPECT_EQ(r.ExtraLightBits, 0u);
        EXPECT_STREQ(r.VehicleName, competizione ? "ferrari_488_gt3" : "ks_ferrari_f2004");
        EXPECT_STREQ(r.TrackName, "monza");
        EXPECT_EQ(r.GearCode, 4) << "the game's own count";
        EXPECT_FLOAT_EQ(r.Rpm, 7600.0f);
        EXPECT_FLOAT_EQ(r.MaxRpm, 8000.0f);
        EXPECT_FLOAT_EQ(r.Speed, 50.0f);
        EXPECT_FLOAT_EQ(r.Fuel, 35.5f);
        EXPECT_FLOAT_EQ(r.FuelCapacity, 120.0f);
        EXPECT_FLOAT_EQ(r.Throttle, 0.8f);
        EXPECT_FLOAT_EQ(r.Brake, 0.1f);
        EXPECT_EQ(r.Lap, 6);
        EXPECT_EQ(r.TotalLaps, 12);
        EXPECT_EQ(r.Position, 3);
        EXPECT_EQ(r.CarCount, 18);
        EXPECT_EQ(r.Sector, 2);
        EXPECT_FLOAT_EQ(r.ErsPercent, 40.0f);
        EXPECT_FLOAT_EQ(r.ErsMax, 4.0f);
        EXPECT_FLOAT_EQ(r.ErsEnergy, 2.5f);
        EXPECT_FLOAT_EQ(r.MgukRegenGain, 0.4f);
        EXPECT_FLOAT_EQ(r.TractionControl, 3.0f);
        EXPECT_FLOAT_EQ(r.EngineMap, 2.0f);
        EXPECT_FLOAT_EQ(r.AbsSetting, 4.0f);
        EXPECT_FLOAT_EQ(r.BrakeBias, competizione ? 3900.0f : 5600.0f);
        EXPECT_FLOAT_EQ(r.CurrentLapTime, 61.25f);
        EXPECT_FLOAT_EQ(r.LastLapTime, 92.5f);
        EXPECT_FLOAT_EQ(r.BestLapTime, 91.0f);
        EXPECT_FLOAT_EQ(r.LastSectorTime, 30.125f);
        EXPECT_FLOAT_EQ(r.LateralAccel, 1.25f);
        EXPECT_FLOAT_EQ(r.VerticalAccel, 0.5f);
        EXPECT_FLOAT_EQ(r.LongitudinalAccel, -0.75f);
        EXPECT_FLOAT_EQ(r.Yaw, 1.5f);
        EXPECT_FLOAT_EQ(r.Pitch, 0.05f);
        EXPECT_FLOAT_EQ(r.Roll, -0.02f);
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(w);
            float f = static_cast<float>(w);
            EXPECT_FLOAT_EQ(r.WheelSlip[w], 0.1f + f);
            EXPECT_FLOAT_EQ(r.Wheels[w].TyrePressure, 27.0f + f);
            EXPECT_FLOAT_EQ(r.Wheels[w].TyreCoreTemp, 80.0f + f);
            EXPECT_FLOAT_EQ(r.Wheels[w].TyreWearPercent, competizione ? 98.0f - f : 2.0f + f);
        }
    }
}

TEST(AssettoCorsaReader, OnlyReplayAndLiveStatusAreLive) {
    const struct {
        int32_t Status;
        bool Live;
    } rows[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (bool competizione : {false, true})
        for (const auto& row : rows) {
            AcFixturePages pages = FullAcPages(competizione);
            pages.Graphics.Put<int32_t>(4, row.Status);
            TelemetryRecord record = LivePrefilledRecord();
            TelemetryRecord r = Read(competizione, pages, record);
            if (row.Live)
                EXPECT_EQ(r.DataValid, 1) << row.Status;
            else
                EXPECT_TRUE(SameBytes(r, NotLive(record))) << row.Status;
        }
}

TEST(AssettoCorsaReader, CompetizioneBrakeBiasLessTheModelsOffset) {
    const struct {
        const char16_t* Model;
        float Bias, Expected;
    } rows[] = {
        {u"ferrari_488_gt3", 0.56f, 3900.0f},
        {u"porsche_991ii_gt3_r", 0.60f, 3900.0f},
        {u"amr_v12_vantage_gt3", 0.57f, 5000.0f},
        {u"unlisted_car", 0.56f, 5600.0f},
        {u"Ferrari_488_gt3", 0.56f, 5600.0f},   // the whole name, case and all
        {u"ferrari_488_gt3_x", 0.56f, 5600.0f},
    };
    for (const auto& row : rows) {
        AcFixturePages pages = FullAcPages(true);
        pages.Static.PutText(68, "", 66);
        PutUtf16(pages.Static, 68, row.Model);
        pages.Physics.Put<float>(564, row.Bias);
        EXPECT_NEAR(Read(true, pages).BrakeBias, row.Expected, 0.01f) << std::string(row.Model, row.Model + 3);
    }
}

TEST(AssettoCorsaReader, TheBrakeBiasTableHoldsTwentyFourModels) {
    EXPECT_STREQ(AccBrakeBiasOffsets[0].Model, "amr_v12_vantage_gt3");
    EXPECT_EQ(AccBrakeBiasOffsets[16].Offset, 21);
    EXPECT_STREQ(AccBrakeBiasOffsets[AccBrakeBiasOffsetCount - 1].Model, "porsche_991ii_gt3_r");
    for (const AccBrakeBiasOffset& row : AccBrakeBiasOffsets) EXPECT_GT(row.Offset, 0) << row.Model;
}

// Assetto Corsa: the graphics s32 at 1212 is the player's slot of the 60 positions from 252.
TEST(AssettoCorsaReader, AssettoCorsaTakesThePlayersSlotOnlyWithinTheArray) {
    const struct {
        int32_t Slot;
        bool Taken;
    } rows[] = {{0, true}, {7, true}, {59, true}, {60, false}, {-1, false}, {INT32_MAX, false}};
    for (const auto& row : rows) {
        AcFixturePages pages = FullAcPages(false);
        for (size_t slot = 0; slot < AcCarSlots; ++slot) PutCar(pages, 252, slot, 100.0f * static_cast<float>(slot));
        pages.Graphics.Put<int32_t>(1212, row.Slot);
        TelemetryRecord before = PrefilledRecord();
        TelemetryRecord r = Read(false, pages, before);
        float x = 100.0f * static_cast<float>(row.Slot);
        EXPECT_FLOAT_EQ(r.PositionX, row.Taken ? x : before.PositionX) << row.Slot;
        EXPECT_FLOAT_EQ(r.PositionY, row.Taken ? x + 1.0f : before.PositionY) << row.Slot;
        EXPECT_FLOAT_EQ(r.PositionZ, row.Taken ? x + 2.0f : before.PositionZ) << row.Slot;
    }
}

// Competizione: the s32 at 1216 is the player's car id; the slot is where the id array from
// 976 holds it, and the positions start at 256.
TEST(AssettoCorsaReader, CompetizioneFindsThePlayersSlotByCarId) {
    const struct {
        int32_t PlayerId;
        int Slot;  // -1: no slot holds the id
    } rows[] = {{1007, 7}, {1000, 0}, {1059, 59}, {7, -1}, {-1, -1}};
    for (const auto& row : rows) {
        AcFixturePages pages = FullAcPages(true);
        for (size_t slot = 0; slot < AcCarSlots; ++slot) {
            PutCar(pages, 256, slot, 100.0f * static_cast<float>(slot));
            pages.Graphics.Put<int32_t>(976 + 4 * slot, 1000 + static_cast<int32_t>(slot));
        }
        pages.Graphics.Put<int32_t>(1216, row.PlayerId);
        TelemetryRecord before = PrefilledRecord();
        TelemetryRecord r = Read(true, pages, before);
        float x = 100.0f * static_cast<float>(row.Slot);
        EXPECT_FLOAT_EQ(r.PositionX, row.Slot >= 0 ? x : before.PositionX) << row.PlayerId;
        EXPECT_FLOAT_EQ(r.PositionZ, row.Slot >= 0 ? x + 2.0f : before.PositionZ) << row.PlayerId;
    }
}

TEST(AssettoCorsaReader, DashWordsAreRebuiltFromDrsAndPitLimiter) {
    const struct {
        float Drs;
        int32_t Limiter, DrsAvailable;
        uint32_t Dash, Extra;
    } rows[] = {
        {0.0f, 0, 0, 0, 0},
        {1.0f, 0, 1, DashDrsActive, ExtraDrsZone},
        {0.0f, 1, 0, DashPitLimiter, 0},
        {-1.0f, -1, -1, 0, 0},
    };
    for (const auto& row : rows) {
        AcFixturePages pages = FullAcPages(false);
        pages.Physics.Put<int32_t>(20, 100);  // far below the shift point
        pages.Physics.Put<float>(200, row.Drs).Put<int32_t>(248, row.Limiter).Put<int32_t>(340, row.DrsAvailable);
        TelemetryRecord r = Read(false, pages);
        EXPECT_EQ(r.DashLightBits, row.Dash);
        EXPECT_EQ(r.ExtraLightBits, row.Extra);
    }
}

TEST(AssettoCorsaReader, NamesAreConvertedWithinTheirOwnField) {
    AcFixturePages pages = FullAcPages(false);
    for (size_t i = 0; i < 66; ++i) pages.Static.Put<uint16_t>(68 + 2 * i, 'a' + i % 26);  // both names, unterminated
    PutUtf16(pages.Static, 134, u"sp\u00e4\u6f22");
    TelemetryRecord record = PrefilledRecord();
    std::memset(record.VehicleName, 'z', 100);
    TelemetryRecord r = Read(false, pages, record);
    EXPECT_EQ(std::string(r.VehicleName), "abcdefghijklmnopqrstuvwxyzabcdefg") << "33 units, no more";
    for (int i = 33; i < 66; ++i) EXPECT_EQ(r.VehicleName[i], '\0') << i;
    EXPECT_EQ(r.VehicleName[66], 'z') << "the field beyond the name's buffer keeps its bytes";
    EXPECT_EQ(std::string(r.TrackName).substr(0, 4), "sp??") << "only ASCII is kept";
}

TEST(AssettoCorsaReader, APageSmallerThanItsLayoutIsNotRead) {
    const struct {
        bool Competizione;
        int Page;  // 0 physics, 1 static, 2 graphics
        GameReadResult Result;
    } rows[] = {
        {false, 0, GameReadMainPageTooSmall},    {false, 1, GameReadStaticPageTooSmall},
        {false, 2, GameReadGraphicsPageTooSmall}, {true, 2, GameReadGraphicsPageTooSmall},
    };
    for (const auto& row : rows) {
        AcFixturePages pages = FullAcPages(row.Competizione);
        PacketBytes* page[] = {&pages.Physics, &pages.Static, &pages.Graphics};
        *page[row.Page] = page[row.Page]->Truncated(page[row.Page]->size() - 1);
        TelemetryRecord record = LivePrefilledRecord();
        TelemetryRecord expected = NotLive(record);
        GameReadResult result = row.Competizione ? ReadAccTelemetry(pages.Pages(), record)
                                                 : ReadAssettoCorsaTelemetry(pages.Pages(), record);
        EXPECT_EQ(result, row.Result) << row.Page;
        EXPECT_TRUE(SameBytes(record, expected)) << row.Page;
    }
    // Assetto Corsa's graphics page is four bytes shorter than Competizione's.
    AcFixturePages pages = FullAcPages(false);
    TelemetryRecord record = PrefilledRecord();
    EXPECT_EQ(ReadAccTelemetry(pages.Pages(), record), GameReadGraphicsPageTooSmall);
    EXPECT_EQ(ReadAssettoCorsaTelemetry(AcPages{}, record), GameReadMainPageTooSmall);
}

}  // namespace
