#include "games/project_cars_reader.h"

namespace {

constexpr uint32_t GameStatePlaying = 2;
constexpr size_t ParticipantsStart = 28;
constexpr size_t ParticipantSize = 100;

// The flag word holds one flag colour, never a set of bits. Index: the game's value.
constexpr uint32_t ProjectCarsFlags[] = {
    0, FlagGreen, FlagBlue, FlagWhite, FlagYellow, FlagYellow /* double yellow */, FlagBlack, FlagFinish,
};
constexpr uint32_t ProjectCars2Flags[] = {
    0,          FlagGreen,  FlagBlue,   FlagWhite /* slow car */, FlagWhite /* last lap */,
    FlagRed,    FlagYellow, FlagYellow /* double */, FlagBlack /* black and white */,
    FlagBlack /* orange circle */, FlagBlack, FlagFinish,
};

template <size_t Count>
uint32_t FlagBitsOf(uint32_t colour, const uint32_t (&table)[Count]) {
    return colour < Count ? table[colour] : 0u;
}

// The first layout counts sectors in two bits; only these two patterns name a sector.
int32_t ProjectCarsSector(int32_t value) {
    switch (value & 0x3) {
    case 0x3: return 3;
    case 0x2: return 1;
    default: return 0;
    }
}

uint32_t CarFlagDashBits(uint32_t carFlags) {
    uint32_t bits = 0;
    if (carFlags & 0x8) bits |= DashPitLimiter;
    if (carFlags & 0x10) bits |= DashWarningAbs;
    if (carFlags & 0x20) bits |= DashHandbrake;
    if (carFlags & 0x1) bits |= DashHeadlights;
    if (!(carFlags & 0x2)) bits |= DashStalled;  // engine not running
    return bits;
}

// The viewed participant's entry; an index outside the array leaves its fields as they were.
template <size_t Size>
bool ReadViewedParticipant(TelemetryRecord& record, const BlockImage<Size>& p, int32_t& sector) {
    uint32_t viewed = BlockField<uint32_t, 20>(p);
    if (!IndexWithin(viewed, ProjectCarsParticipants)) return false;
    size_t at = ParticipantsStart + ParticipantSize * viewed;
    record.PositionX = BlockFieldAt<float>(p, at + 68);
    record.PositionY = BlockFieldAt<float>(p, at + 72);
    record.PositionZ = BlockFieldAt<float>(p, at + 76);
    record.LapDistance = BlockFieldAt<float>(p, at + 80);
    record.Position = BlockFieldAt<int32_t>(p, at + 84);
    record.Lap = BlockFieldAt<int32_t>(p, at + 92);
    sector = BlockFieldAt<int32_t>(p, at + 96);
    return true;
}

// What both layouts hold alike; from the lap times on, the second layout keeps every field
// four bytes further (`S`).
template <size_t S, size_t Size>
void ReadSharedFields(TelemetryRecord& record, const BlockImage<Size>& p) {
    record.CarCount = BlockField<int32_t, 24>(p);
    record.TotalLaps = BlockField<int32_t, 6572>(p);
    record.TrackLength = BlockField<float, 6704>(p);
    record.BestLapTime = BlockField<float, 6712 + S>(p);
    record.LastLapTime = BlockField<float, 6716 + S>(p);
    record.CurrentLapTime = BlockField<float, 6720 + S>(p);
    record.DeltaToBest = BlockField<float, 6732 + S>(p);
    CopyBlockName<6444, 64>(p, record.VehicleName);
    CopyBlockName<6576, 64>(p, record.TrackName);
    float capacity = BlockField<float, 6840 + S>(p);
    record.FuelCapacity = capacity;
    record.Fuel = capacity * BlockField<float, 6836 + S>(p);  // the level is a fraction
    record.OilTemp = BlockField<float, 6816 + S>(p);
    record.OilPressure = BlockField<float, 6820 + S>(p);
    record.WaterTemp = BlockField<float, 6824 + S>(p);
    record.WaterPressure = BlockField<float, 6828 + S>(p);
    float rpm = BlockField<float, 6848 + S>(p);
    float maxRpm = BlockField<float, 6852 + S>(p);
    record.DashLightBits = UpshiftBit(rpm, maxRpm) | CarFlagDashBits(BlockField<uint32_t, 6812 + S>(p));
    record.Speed = BlockField<float, 6844 + S>(p);
    record.Brake = BlockField<float, 6856 + S>(p);
    record.Throttle = BlockField<float, 6860 + S>(p);
    record.Clutch = BlockField<float, 6864 + S>(p);
    record.Rpm = rpm;
    record.MaxRpm = maxRpm;
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        size_t at = 4 * static_cast<size_t>(w);
        record.Wheels[w].WheelRotation = -BlockFieldAt<float>(p, 7036 + S + at);
        record.Wheels[w].TyreCoreTemp = BlockFieldAt<float>(p, 7068 + S + at);
    }
    record.GearCode = AddWrapping(BlockField<int32_t, 6872 + S>(p), 1);
    record.GearCount = BlockField<int32_t, 6876 + S>(p);
}

// The game state: only "playing" is live.
template <size_t Size>
bool Playing(const BlockImage<Size>& p, TelemetryRecord& record) {
    if (BlockField<uint32_t, 8>(p) == GameStatePlaying) return true;
    record.DataValid = 0;
    return false;
}

}  // namespace

GameReadResult ReadProjectCarsTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record) {
    BlockImage<ProjectCarsPageSize> p;
    if (!CopyGamePage(view, size, p, record)) return GameReadMainPageTooSmall;
    if (BlockField<uint32_t, 0>(p) != ProjectCarsLayoutVersion) {
        record.DataValid = 0;
        return GameReadVersionMismatch;
    }
    if (!Playing(p, record)) return GameReadDone;
    record.DataValid = 1;
    int32_t sector = 0;
    if (ReadViewedParticipant(record, p, sector)) record.Sector = ProjectCarsSector(sector);
    ReadSharedFields<0>(record, p);
    record.FlagBits = FlagBitsOf(BlockField<uint32_t, 6796>(p), ProjectCarsFlags);
    return GameReadDone;
}

GameReadResult ReadProjectCars2Telemetry(const uint8_t* view, size_t size, TelemetryRecord& record) {
    BlockImage<ProjectCars2PageSize> p;
    if (!CopyGamePage(view, size, p, record)) return GameReadMainPageTooSmall;
    if (!Playing(p, record)) return GameReadDone;
    record.DataValid = 1;
    int32_t sector = 0;
    if (ReadViewedParticipant(record, p, sector)) record.Sector = sector;
    ReadSharedFields<4>(record, p);
    record.BrakeBias = 10000.0f - 10000.0f * BlockField<float, 19380>(p);
    record.FlagBits = FlagBitsOf(BlockField<uint32_t, 6800>(p), ProjectCars2Flags);
    for (int w = 0; w < TelemetryWheelCount; ++w)
        record.Wheels[w].TyreWearPercent = BlockFieldAt<float>(p, 7136 + 4 * static_cast<size_t>(w)) * 100.0f;
    return GameReadDone;
}
