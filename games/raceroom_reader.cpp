#include "games/raceroom_reader.h"

namespace {

using RaceRoomPage = BlockImage<RaceRoomPageSize>;

constexpr size_t RaceRoomNameLength = TelemetryNameLength - 1;

// The game keeps each part's damage from 1.0 (whole) down to 0.0 and writes -1.0 where the
// car has no such value, so only a value in [0, 1) is damage.
bool Damaged(float part) {
    return part >= 0.0f && part < 1.0f;
}

uint32_t RaceRoomDashBits(const RaceRoomPage& p) {
    uint32_t bits = UpshiftBit(BlockField<float, 1340>(p), BlockField<float, 1344>(p));
    if (BlockField<int32_t, 1500>(p) == 1) bits |= DashDrsActive;
    if (Damaged(BlockField<float, 1916>(p)) || Damaged(BlockField<float, 1920>(p)) ||
        Damaged(BlockField<float, 1924>(p)))
        bits |= DashWarningDamage;
    if (BlockField<int32_t, 1504>(p) > 0) bits |= DashPitLimiter;
    return bits;
}

uint32_t RaceRoomFlagBits(const RaceRoomPage& p) {
    uint32_t bits = 0;
    if (BlockField<int32_t, 900>(p) == 1) bits |= FlagYellow;
    if (BlockField<int32_t, 932>(p) == 1) bits |= FlagBlue;
    if (BlockField<int32_t, 936>(p) == 1) bits |= FlagBlack;
    return bits;
}

void SetRaceRoomTyres(TelemetryRecord& record, const RaceRoomPage& p) {
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        size_t left = 1676 + 24 * static_cast<size_t>(w);
        TelemetryWheel& wheel = record.Wheels[w];
        wheel.TyreTempLeft = BlockFieldAt<float>(p, left);
        wheel.TyreTempCentre = BlockFieldAt<float>(p, left + 4);
        wheel.TyreTempRight = BlockFieldAt<float>(p, left + 8);
    }
}

void SetRaceRoomLapData(TelemetryRecord& record, const RaceRoomPage& p) {
    int32_t gearCount = BlockField<int32_t, 1356>(p);
    if (gearCount > 0) record.GearCount = gearCount;
    record.GearCode = AddWrapping(BlockField<int32_t, 1352>(p), 1);
    record.TotalLaps = BlockField<int32_t, 788>(p);
    record.Lap = AddWrapping(BlockField<int32_t, 996>(p), 1);
    record.Position = BlockField<int32_t, 956>(p);
    record.CarCount = BlockField<int32_t, 1940>(p);
    int32_t sector = BlockField<int32_t, 1004>(p);
    record.Sector = sector;
    if (sector >= 1 && sector <= 3)
        record.LastSectorTime = BlockFieldAt<float>(p, 1056 + 4 * static_cast<size_t>(sector));
    record.CurrentLapTime = BlockField<float, 1068>(p);
    record.BestLapTime = BlockField<float, 1036>(p);
    record.LastLapTime = BlockField<float, 1052>(p);
    record.TrackLength = BlockField<float, 712>(p);
    record.LapDistance = BlockField<float, 1008>(p);  // metres; 1012 is the lap's fraction
}

}  // namespace

GameReadResult ReadRaceRoomTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record) {
    RaceRoomPage p;
    if (!CopyGamePage(view, size, p, record)) return GameReadMainPageTooSmall;
    if (BlockField<int32_t, 16>(p) != 0 || BlockField<int32_t, 20>(p) != 0) {  // paused, in menus
        record.DataValid = 0;
        return GameReadDone;
    }
    record.DataValid = 1;
    record.DashLightBits = RaceRoomDashBits(p);
    record.ExtraLightBits = BlockField<int32_t, 1492>(p) == 1 ? ExtraDrsZone : 0u;  // DRS available
    record.FlagBits = RaceRoomFlagBits(p);
    CopyBlockName<1156, RaceRoomNameLength>(p, record.VehicleName);
    CopyBlockName<1268, RaceRoomNameLength>(p, record.DriverName);
    CopyBlockName<576, RaceRoomNameLength>(p, record.TrackName);
    record.Fuel = BlockField<float, 1400>(p);
    record.FuelCapacity = BlockField<float, 1404>(p);
    record.FuelPressure = BlockField<float, 1420>(p);
    record.WaterTemp = BlockField<float, 1412>(p);
    record.OilPressure = BlockField<float, 1424>(p);
    record.OilTemp = BlockField<float, 1416>(p);
    SetRaceRoomTyres(record, p);
    SetRaceRoomLapData(record, p);
    record.Rpm = BlockField<float, 1340>(p) * 10.0f;
    record.MaxRpm = BlockField<float, 1344>(p) * 10.0f;
    record.Speed = BlockField<float, 1336>(p);
    record.Throttle = BlockField<float, 1432>(p);
    record.Brake = BlockField<float, 1440>(p);
    record.Clutch = BlockField<float, 1448>(p);
    record.BrakeBias = BlockField<float, 1528>(p) * 10000.0f;
    record.ErsPercent = static_cast<float>(BlockField<double, 352>(p) * 100.0);
    record.PositionX = BlockField<float, 1360>(p);
    record.PositionY = BlockField<float, 1364>(p);
    record.PositionZ = BlockField<float, 1368>(p);
    return GameReadDone;
}
