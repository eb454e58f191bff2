#include "plugins/rfpro/rfpro_conversion.h"

#include <cmath>
#include <cstring>

#include "plugins/rfpro/rfpro_host.h"

namespace {

template <typename T>
T ReadAt(const unsigned char* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

float FloatAt(const unsigned char* record, size_t offset) {
    return static_cast<float>(ReadAt<double>(record, offset));
}

// Characters up to the host text's terminator or the end of its field, the rest of the
// destination zeroed so that a shorter text leaves nothing of a longer one behind.
void CopyHostText(char* destination, size_t destinationLength, const unsigned char* source, size_t sourceLength) {
    size_t length = 0;
    while (length < sourceLength && length < destinationLength && source[length] != 0) ++length;
    std::memcpy(destination, source, length);
    std::memset(destination + length, 0, destinationLength - length);
}

float LastSectorTime(const unsigned char* vehicle) {
    using namespace RfpVehicle;
    switch (ReadAt<int8_t>(vehicle, Sector)) {
    case 0: return FloatAt(vehicle, LapTime184);
    case 1: return static_cast<float>(ReadAt<double>(vehicle, LastLapTime) - ReadAt<double>(vehicle, LapTime160));
    case 2: return FloatAt(vehicle, LapTime176);
    default: return 0.0f;
    }
}

void ApplyPlayerVehicle(const unsigned char* scoring, const unsigned char* vehicle, TelemetryRecord& record) {
    using namespace RfpVehicle;
    CopyHostText(record.DriverName, sizeof record.DriverName, vehicle + DriverName, DriverNameLength);
    record.Position = ReadAt<uint8_t>(vehicle, Place);
    record.LastSectorTime = LastSectorTime(vehicle);
    record.PositionX = FloatAt(vehicle, PositionX);
    record.PositionY = FloatAt(vehicle, PositionY);
    record.PositionZ = FloatAt(vehicle, PositionZ);
    record.CurrentLapTime =
        static_cast<float>(ReadAt<double>(scoring, RfpScoring::SessionTime) - ReadAt<double>(vehicle, LapStartTime));
    record.LastLapTime = FloatAt(vehicle, LastLapTime);
    record.LapDistance = FloatAt(vehicle, LapDistance);
    record.TrackLength = FloatAt(scoring, RfpScoring::TrackLength);
    record.TotalLaps = ReadAt<int32_t>(scoring, RfpScoring::TotalLaps);
}

void ApplyWheel(const unsigned char* wheel, TelemetryWheel& target) {
    using namespace RfpTelemetry;
    target.BrakeTemp = FloatAt(wheel, WheelBrakeTemp);
    target.WheelRotation = static_cast<float>(-ReadAt<double>(wheel, WheelRotation));
    target.TyrePressure = FloatAt(wheel, WheelPressure);
    target.TyreTempLeft = FloatAt(wheel, WheelTemperature);
    target.TyreTempCentre = FloatAt(wheel, WheelTemperature + 8);
    target.TyreTempRight = FloatAt(wheel, WheelTemperature + 16);
    target.TyreWearPercent = static_cast<float>(100.0 - 100.0 * ReadAt<double>(wheel, WheelWear));
}

uint32_t DashLights(const unsigned char* telemetry) {
    using namespace RfpTelemetry;
    uint32_t bits = 0;
    if (ReadAt<double>(telemetry, Rpm) >= 0.95 * ReadAt<double>(telemetry, MaxRpm)) bits |= DashUpshift;
    if (telemetry[Overheating]) bits |= DashWarningEngine;
    if (telemetry[Detached]) bits |= DashWarningDamage;
    if (telemetry[Headlights]) bits |= DashHeadlights;
    if (telemetry[SpeedLimiter]) bits |= DashPitLimiter;
    return bits;
}

}  // namespace

void ApplyScoringUpdate(const unsigned char* scoring, TelemetryRecord& record) {
    using namespace RfpScoring;
    record.ExtraLightBits = scoring[SessionPhase] == PhaseFullCourseYellow ? uint32_t{ExtraSafetyCar} : 0u;
    const unsigned char* vehicles = ReadAt<const unsigned char*>(scoring, Vehicles);
    int32_t count = ReadAt<int32_t>(scoring, VehicleCount);
    if (!vehicles) return;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* vehicle = vehicles + static_cast<size_t>(i) * RfpVehicle::Size;
        if (vehicle[RfpVehicle::IsPlayer]) ApplyPlayerVehicle(scoring, vehicle, record);
    }
}

void ApplyTelemetryUpdate(const unsigned char* telemetry, TelemetryRecord& record) {
    using namespace RfpTelemetry;
    record.Lap = ReadAt<int32_t>(telemetry, Lap);
    CopyHostText(record.VehicleName, TextLength, telemetry + VehicleName, TextLength);
    CopyHostText(record.TrackName, TextLength, telemetry + TrackName, TextLength);

    double vx = ReadAt<double>(telemetry, VelocityX);
    double vy = ReadAt<double>(telemetry, VelocityY);
    double vz = ReadAt<double>(telemetry, VelocityZ);
    record.Speed = std::sqrt(static_cast<float>(vx * vx + vy * vy + vz * vz)) + 0.25f;

    constexpr double StandardGravity = 9.80665;
    record.LateralAccel = static_cast<float>(ReadAt<double>(telemetry, AccelX) / StandardGravity);
    record.VerticalAccel = static_cast<float>(ReadAt<double>(telemetry, AccelY) / StandardGravity);
    record.LongitudinalAccel = static_cast<float>(ReadAt<double>(telemetry, AccelZ) / StandardGravity);

    // The host's gear is -1 for reverse; the record counts reverse as 0. Unsigned arithmetic
    // keeps an absurd host value from overflowing.
    record.GearCode = static_cast<int32_t>(static_cast<uint32_t>(ReadAt<int32_t>(telemetry, Gear)) + 1u);
    record.Rpm = FloatAt(telemetry, Rpm);
    record.WaterTemp = FloatAt(telemetry, WaterTemp);
    record.OilTemp = FloatAt(telemetry, OilTemp);
    record.Throttle = FloatAt(telemetry, Throttle);
    record.Brake = FloatAt(telemetry, Brake);
    record.Clutch = FloatAt(telemetry, Clutch);
    record.Fuel = FloatAt(telemetry, Fuel);
    record.MaxRpm = FloatAt(telemetry, MaxRpm);
    record.FuelCapacity = FloatAt(telemetry, FuelCapacity);
    record.DashLightBits = DashLights(telemetry);

    for (size_t w = 0; w < WheelCount; ++w) ApplyWheel(telemetry + Wheels + w * WheelSize, record.Wheels[w]);
}
