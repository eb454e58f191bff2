#include "games/assetto_corsa_reader.h"

#include <cmath>
#include <cstring>

const AccBrakeBiasOffset AccBrakeBiasOffsets[AccBrakeBiasOffsetCount] = {
    {"amr_v12_vantage_gt3", 7},
    {"audi_r8_lms", 14},
    {"bentley_continental_gt3_2016", 7},
    {"bentley_continental_gt3_2018", 7},
    {"bmw_m6_gt3", 15},
    {"jaguar_g3", 7},
    {"ferrari_488_gt3", 17},
    {"honda_nsx_gt3", 14},
    {"lamborghini_gallardo_rex", 14},
    {"lamborghini_huracan_gt3", 14},
    {"lamborghini_huracan_st", 14},
    {"lexus_rc_f_gt3", 14},
    {"mclaren_650s_gt3", 17},
    {"mercedes_amg_gt3", 14},
    {"nissan_gt_r_gt3_2017", 15},
    {"nissan_gt_r_gt3_2018", 15},
    {"porsche_991_gt3_r", 21},
    {"porsche_991ii_gt3_cup", 15},
    {"amr_v8_vantage_gt3", 7},
    {"audi_r8_lms_evo", 14},
    {"honda_nsx_gt3_evo", 14},
    {"lamborghini_huracan_gt3_evo", 14},
    {"mclaren_720s_gt3", 17},
    {"porsche_991ii_gt3_r", 21},
};

namespace {

using PhysicsPage = BlockImage<AcPhysicsPageSize>;
using StaticPage = BlockImage<AcStaticPageSize>;

constexpr size_t AcNameUnits = 33;       // UTF-16 code units of a name field
constexpr size_t AcNameBufferSize = 66;  // the 8-bit text it becomes, terminator included
constexpr int32_t AcStatusOff = 0;
constexpr int32_t AcStatusPaused = 3;

// Where the two titles' graphics pages differ.
struct AcTitle {
    bool Competizione;
    size_t TractionControl, AbsSetting, EngineMap;  // s32 car settings
};

constexpr AcTitle AssettoCorsa{false, 1264, 1276, 1272};
constexpr AcTitle Competizione{true, 1268, 1280, 1276};

// A name field of the static page: UTF-16 within its own 33 units, ending at the first zero
// unit. The games name cars and tracks by ASCII ids; any other unit becomes '?'.
template <size_t Offset>
void CopyAcName(const StaticPage& page, char (&field)[TelemetryNameLength]) {
    static_assert(Offset + 2 * AcNameUnits <= AcStaticPageSize);
    char text[AcNameBufferSize] = {};
    for (size_t i = 0; i < AcNameUnits; ++i) {
        uint16_t unit = BlockFieldAt<uint16_t>(page, Offset + 2 * i);
        if (unit == 0) break;
        text[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    CopyNameIntoField<AcNameBufferSize - 1>(field, reinterpret_cast<const uint8_t*>(text));
}

int AccBrakeBiasOffsetOf(const char* model) {
    for (const AccBrakeBiasOffset& row : AccBrakeBiasOffsets)
        if (std::strcmp(row.Model, model) == 0) return row.Offset;
    return 0;
}

float MillisecondsToSeconds(int32_t milliseconds) {
    return static_cast<float>(milliseconds) / 1000.0f;
}

void SetAcEngine(TelemetryRecord& record, const PhysicsPage& ph, const StaticPage& st) {
    int32_t rpm = BlockField<int32_t, 20>(ph);
    int32_t maxRpm = BlockField<int32_t, 412>(st);
    record.DashLightBits = UpshiftBit(rpm, maxRpm);
    if (BlockField<float, 200>(ph) > 0.0f) record.DashLightBits |= DashDrsActive;
    if (BlockField<int32_t, 248>(ph) > 0) record.DashLightBits |= DashPitLimiter;
    record.ExtraLightBits = BlockField<int32_t, 340>(ph) > 0 ? ExtraDrsZone : 0u;
    record.GearCode = BlockField<int32_t, 16>(ph);  // the game counts 0 reverse, 1 neutral
    record.Rpm = static_cast<float>(rpm);
    record.MaxRpm = static_cast<float>(maxRpm);
    float vx = BlockField<float, 32>(ph), vy = BlockField<float, 36>(ph), vz = BlockField<float, 40>(ph);
    record.Speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    record.Fuel = BlockField<float, 12>(ph);
    record.FuelCapacity = BlockField<float, 416>(st);
    record.Throttle = BlockField<float, 4>(ph);
    record.Brake = BlockField<float, 8>(ph);
    float ers = BlockField<float, 256>(ph);
    record.ErsPercent = ers * 100.0f;
    record.ErsMax = BlockField<float, 508>(st);
    record.ErsEnergy = BlockField<float, 336>(ph);
    record.MgukRegenGain = ers;
}

template <size_t Size>
void SetAcLapData(TelemetryRecord& record, const BlockImage<Size>& gr, const StaticPage& st) {
    record.Lap = AddWrapping(BlockField<int32_t, 132>(gr), 1);
    record.TotalLaps = BlockField<int32_t, 172>(gr);
    record.Position = BlockField<int32_t, 136>(gr);
    record.CarCount = BlockField<int32_t, 64>(st);
    record.Sector = AddWrapping(BlockField<int32_t, 164>(gr), 1);
    record.CurrentLapTime = MillisecondsToSeconds(BlockField<int32_t, 140>(gr));
    record.BestLapTime = MillisecondsToSeconds(BlockField<int32_t, 148>(gr));
    record.LastLapTime = MillisecondsToSeconds(BlockField<int32_t, 144>(gr));
    record.LastSectorTime = MillisecondsToSeconds(BlockField<int32_t, 168>(gr));
}

void SetAcMotionAndWheels(TelemetryRecord& record, const PhysicsPage& ph, bool wearAsGiven) {
    record.LateralAccel = BlockField<float, 44>(ph);
    record.VerticalAccel = BlockField<float, 48>(ph);
    record.LongitudinalAccel = BlockField<float, 52>(ph);
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        size_t at = 4 * static_cast<size_t>(w);
        record.WheelSlip[w] = BlockFieldAt<float>(ph, 56 + at);
        TelemetryWheel& wheel = record.Wheels[w];
        wheel.TyreCoreTemp = BlockFieldAt<float>(ph, 152 + at);
        float wear = BlockFieldAt<float>(ph, 120 + at);
        wheel.TyreWearPercent = wearAsGiven ? wear : 100.0f - wear;
        wheel.TyrePressure = BlockFieldAt<float>(ph, 88 + at);
    }
    record.Yaw = BlockField<float, 208>(ph);
    record.Pitch = BlockField<float, 212>(ph);
    record.Roll = BlockField<float, 216>(ph);
}

template <size_t Size>
void SetCarPosition(TelemetryRecord& record, const BlockImage<Size>& gr, size_t first, size_t slot) {
    size_t at = first + 12 * slot;
    record.PositionX = BlockFieldAt<float>(gr, at);
    record.PositionY = BlockFieldAt<float>(gr, at + 4);
    record.PositionZ = BlockFieldAt<float>(gr, at + 8);
}

// Assetto Corsa names the player's slot of the car arrays directly.
void SetAcPlayerPosition(TelemetryRecord& record, const BlockImage<AcGraphicsPageSize>& gr) {
    int32_t slot = BlockField<int32_t, 1212>(gr);
    if (IndexWithin(slot, AcCarSlots)) SetCarPosition(record, gr, 252, static_cast<size_t>(slot));
}

// Competizione names the player's car id, which one slot of the id array holds.
void SetAcPlayerPosition(TelemetryRecord& record, const BlockImage<AccGraphicsPageSize>& gr) {
    int32_t carId = BlockField<int32_t, 1216>(gr);
    for (size_t slot = 0; slot < AcCarSlots; ++slot) {
        if (BlockFieldAt<int32_t>(gr, 976 + 4 * slot) != carId) continue;
        SetCarPosition(record, gr, 256, slot);
        return;
    }
}

template <size_t GraphicsSize>
GameReadResult ReadAcPages(const AcPages& pages, const AcTitle& title, TelemetryRecord& record) {
    PhysicsPage ph;
    StaticPage st;
    BlockImage<GraphicsSize> gr;
    if (!CopyGamePage(pages.Physics, pages.PhysicsSize, ph, record)) return GameReadMainPageTooSmall;
    if (!CopyGamePage(pages.Static, pages.StaticSize, st, record)) return GameReadStaticPageTooSmall;
    if (!CopyGamePage(pages.Graphics, pages.GraphicsSize, gr, record)) return GameReadGraphicsPageTooSmall;
    int32_t status = BlockField<int32_t, 4>(gr);
    if (status == AcStatusOff || status == AcStatusPaused) {
        record.DataValid = 0;
        return GameReadDone;
    }
    record.DataValid = 1;
    SetAcEngine(record, ph, st);
    CopyAcName<68>(st, record.VehicleName);
    CopyAcName<134>(st, record.TrackName);
    SetAcLapData(record, gr, st);
    record.TractionControl = static_cast<float>(BlockFieldAt<int32_t>(gr, title.TractionControl));
    record.AbsSetting = static_cast<float>(BlockFieldAt<int32_t>(gr, title.AbsSetting));
    record.EngineMap = static_cast<float>(BlockFieldAt<int32_t>(gr, title.EngineMap));
    float bias = BlockField<float, 564>(ph);
    record.BrakeBias = title.Competizione
                           ? (bias * 100.0f - static_cast<float>(AccBrakeBiasOffsetOf(record.VehicleName))) * 100.0f
                           : bias * 10000.0f;
    SetAcMotionAndWheels(record, ph, title.Competizione);
    SetAcPlayerPosition(record, gr);
    return GameReadDone;
}

}  // namespace

GameReadResult ReadAssettoCorsaTelemetry(const AcPages& pages, TelemetryRecord& record) {
    return ReadAcPages<AcGraphicsPageSize>(pages, AssettoCorsa, record);
}

GameReadResult ReadAccTelemetry(const AcPages& pages, TelemetryRecord& record) {
    return ReadAcPages<AccGraphicsPageSize>(pages, Competizione, record);
}
