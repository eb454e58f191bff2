#include "games/plugin_blocks.h"

#include <cstring>

#include "games/byte_fields.h"
#include "shared/kart_block.h"
#include "shared/scs_block.h"

// The Kart Racing Pro block as its plug-in writes it: a layout change on either side breaks the
// build rather than the data.
static_assert(sizeof(KartProxyBlock) == 1052);
static_assert(offsetof(KartProxyBlock, State) == 4);
static_assert(offsetof(KartProxyBlock, EventRecord) == 8 && offsetof(KartProxyBlock, RunRecord) == 748);
static_assert(offsetof(KartProxyBlock, LapValues) == 864 && offsetof(KartProxyBlock, TelemetryRecord) == 892);
static_assert(KartOffset::DriverName == 8 && KartOffset::KartName == 208 && KartOffset::NameLength == 100);
static_assert(KartOffset::GearCount == 312 && KartOffset::MaxRpm == 316 && KartOffset::ShiftRpm == 324);
static_assert(KartOffset::FuelCapacity == 340 && KartOffset::TrackName == 644);
static_assert(KartOffset::TrackLength == 744);
static_assert(KartOffset::LapValue1 == 864 && KartOffset::LapValue2 == 868 && KartOffset::LapValue3 == 872);
static_assert(KartOffset::Rpm == 892 && KartOffset::OilTemp == 896 && KartOffset::WaterTemp == 900);
static_assert(KartOffset::Gear == 904 && KartOffset::Fuel == 908 && KartOffset::Speed == 912);
static_assert(KartOffset::PositionX == 916 && KartOffset::PositionY == 920 && KartOffset::PositionZ == 924);
static_assert(KartOffset::WheelSpeed == 1032 && KartOffset::WheelSpeed + 16 <= sizeof(KartProxyBlock));
// The event fields lie within the event record, the telemetry fields within the telemetry one.
static_assert(KartOffset::TrackName + KartOffset::NameLength <= offsetof(KartProxyBlock, RunRecord) &&
              KartOffset::TrackLength + 4 <= offsetof(KartProxyBlock, RunRecord));
static_assert(KartOffset::Rpm >= offsetof(KartProxyBlock, TelemetryRecord));

namespace {

uint32_t DashBitIf(uint8_t on, uint32_t bit) {
    return on ? bit : 0u;
}

}  // namespace

bool DecodeScsBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    if (block == nullptr || size < ScsPublishedSize) {
        LogTooShort("SCS block", size);
        return false;
    }
    ScsTelemetryBlock scs{};
    std::memcpy(&scs, block, ScsPublishedSize);
    record.DataValid = 1;
    record.Speed = scs.Speed;
    record.Rpm = scs.Rpm;
    record.GearCode = AddWrapping(scs.Gear, 1);
    record.Fuel = scs.Fuel;
    record.Throttle = scs.Throttle;
    record.Brake = scs.Brake;
    record.Clutch = scs.Clutch;
    record.OilTemp = scs.OilTemp;
    record.OilPressure = scs.OilPressure;
    record.WaterTemp = scs.WaterTemp;
    record.MaxRpm = scs.RpmLimit;
    record.FuelCapacity = scs.FuelCapacity;
    CopyNameIntoField<ScsTruckNameLength>(record.VehicleName,
                                          reinterpret_cast<const uint8_t*>(scs.TruckName));
    record.DashLightBits = DashBitIf(scs.BlinkerLeft, DashSignalLeft) |
                           DashBitIf(scs.BlinkerRight, DashSignalRight) |
                           DashBitIf(scs.LowBeam, DashHeadlights) |
                           DashBitIf(scs.HighBeam, DashHighBeam) |
                           DashBitIf(scs.CruiseControl, DashCruiseControl) |
                           DashBitIf(scs.ParkingBrake, DashHandbrake);
    return true;
}

bool DecodeKartBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    using namespace KartOffset;
    BlockImage<sizeof(KartProxyBlock)> b;
    if (!CopyBlockImage(block, size, b)) {
        LogTooShort("Kart Racing Pro block", size);
        return false;
    }
    if (BlockField<int32_t, offsetof(KartProxyBlock, State)>(b) < KartStateTelemetry) {
        record.DataValid = 0;
        return true;
    }
    record.DataValid = 1;
    record.Fuel = BlockField<float, Fuel>(b);
    record.FuelCapacity = BlockField<float, FuelCapacity>(b);
    record.TrackLength = BlockField<float, TrackLength>(b);
    float rpm = BlockField<float, Rpm>(b);
    record.Rpm = rpm;
    record.MaxRpm = BlockField<float, MaxRpm>(b);
    record.Speed = BlockField<float, Speed>(b);
    record.WaterTemp = BlockField<float, WaterTemp>(b);
    record.OilTemp = BlockField<float, OilTemp>(b);
    record.GearCount = BlockField<int32_t, GearCount>(b);
    record.GearCode = AddWrapping(BlockField<int32_t, Gear>(b), 1);
    record.Lap = BlockField<int32_t, LapValue3>(b);
    record.CurrentLapTime = static_cast<float>(BlockField<int32_t, LapValue1>(b));
    record.BestLapTime = static_cast<float>(BlockField<int32_t, LapValue2>(b));
    CopyBlockName<DriverName, NameLength>(b, record.DriverName);
    CopyBlockName<KartName, NameLength>(b, record.VehicleName);
    CopyBlockName<TrackName, NameLength>(b, record.TrackName);
    record.DashLightBits = rpm >= BlockField<float, ShiftRpm>(b) ? DashUpshift : 0u;
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        size_t offset = WheelSpeed + 4 * static_cast<size_t>(w);
        record.Wheels[w].WheelSpeed = BlockFieldAt<float>(b, offset);
    }
    record.PositionX = BlockField<float, PositionX>(b);
    record.PositionY = BlockField<float, PositionY>(b);
    record.PositionZ = BlockField<float, PositionZ>(b);
    return true;
}
