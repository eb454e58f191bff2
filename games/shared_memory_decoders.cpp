#include "games/shared_memory_decoders.h"

#include <cstring>

#include "games/byte_fields.h"
#include "games/game_pages.h"
#include "games/game_table.h"
#include "games/plugin_blocks.h"

namespace {

constexpr size_t SimBinBlockSize = 180;
constexpr size_t NetKarBlockSize = 92;
constexpr size_t OmsiBlockSize = 16;
constexpr size_t XMotorBlockSize = 624;
constexpr size_t XMotorNameLength = 64;
constexpr double KelvinOffset = 273.15;

// Names in a block from another process need not be terminated; the engine reads them as text.
void TerminateRecordNames(TelemetryRecord& record) {
    record.DriverName[TelemetryNameLength - 1] = '\0';
    record.TrackName[TelemetryNameLength - 1] = '\0';
    record.VehicleName[TelemetryNameLength - 1] = '\0';
}

bool CopyTelemetryRecordBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    if (block == nullptr || size < TelemetryPublishedSize) return false;
    size_t copied = size < sizeof record ? size : sizeof record;
    TelemetryRecord image{};
    std::memcpy(&image, block, copied);
    record = image;
    TerminateRecordNames(record);
    return true;
}

float KelvinToCelsius(float kelvin) {
    return static_cast<float>(static_cast<double>(kelvin) - KelvinOffset);
}

void ConvertPluginTyreTemperatures(TelemetryRecord& record) {
    for (TelemetryWheel& wheel : record.Wheels) {
        wheel.TyreCoreTemp = 0.0f;
        wheel.TyreTempLeft = KelvinToCelsius(wheel.TyreTempLeft);
        wheel.TyreTempCentre = KelvinToCelsius(wheel.TyreTempCentre);
        wheel.TyreTempRight = KelvinToCelsius(wheel.TyreTempRight);
    }
}

template <size_t Size>
void SetSurfaceTemperatures(TelemetryWheel& wheel, const BlockImage<Size>& image, size_t left) {
    wheel.TyreTempLeft = BlockFieldAt<float>(image, left);
    wheel.TyreTempCentre = BlockFieldAt<float>(image, left + 4);
    wheel.TyreTempRight = BlockFieldAt<float>(image, left + 8);
}

}  // namespace

bool DecodeRFactorBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    if (!CopyTelemetryRecordBlock(block, size, record)) {
        LogTooShort("rFactor block", size);
        return false;
    }
    ConvertPluginTyreTemperatures(record);
    return true;
}

bool DecodePantheraBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    if (CopyTelemetryRecordBlock(block, size, record)) return true;
    LogTooShort("Panthera Racer block", size);
    return false;
}

bool DecodeSimBinBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    BlockImage<SimBinBlockSize> b;
    if (!CopyBlockImage(block, size, b)) {
        LogTooShort("SimBin block", size);
        return false;
    }
    int32_t gear = BlockField<int32_t, 88>(b);
    if (gear == -2) {
        record.DataValid = 0;
        return true;
    }
    record.DataValid = 1;
    record.Brake = BlockField<float, 176>(b) > 10.0f ? 1.0f : 0.0f;
    float rpm = BlockField<float, 24>(b);
    float maxRpm = BlockField<float, 28>(b);
    record.DashLightBits = UpshiftBit(rpm, maxRpm);
    record.Rpm = rpm * 10.0f;
    record.MaxRpm = maxRpm * 10.0f;
    record.FuelPressure = BlockField<float, 32>(b);
    record.Fuel = BlockField<float, 36>(b);
    record.FuelCapacity = BlockField<float, 40>(b);
    record.WaterTemp = BlockField<float, 44>(b);
    record.OilTemp = BlockField<float, 48>(b);
    record.OilPressure = BlockField<float, 52>(b);
    record.Speed = BlockField<float, 56>(b);
    record.TotalLaps = BlockField<int32_t, 60>(b);
    record.Lap = AddWrapping(BlockField<int32_t, 64>(b), 1);
    record.BestLapTime = BlockField<float, 68>(b);
    record.LastLapTime = BlockField<float, 72>(b);
    record.CurrentLapTime = BlockField<float, 76>(b);
    record.Position = BlockField<int32_t, 80>(b);
    record.CarCount = BlockField<int32_t, 84>(b);
    record.GearCode = AddWrapping(gear, 1);
    for (int w = 0; w < TelemetryWheelCount; ++w)
        SetSurfaceTemperatures(record.Wheels[w], b, 92 + 12 * static_cast<size_t>(w));
    record.PositionX = BlockField<float, 144>(b);
    record.PositionY = BlockField<float, 148>(b);
    record.PositionZ = BlockField<float, 152>(b);
    return true;
}

bool DecodeNetKarBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    BlockImage<NetKarBlockSize> b;
    if (!CopyBlockImage(block, size, b)) {
        LogTooShort("netKar PRO block", size);
        return false;
    }
    int32_t rpm = BlockField<int32_t, 4>(b);
    int32_t maxRpm = BlockField<int32_t, 8>(b);
    record.DataValid = 1;
    record.Fuel = BlockField<float, 60>(b) / 10.0f;
    record.DashLightBits = UpshiftBit(rpm, maxRpm);
    record.GearCode = AddWrapping(BlockField<int32_t, 0>(b), 1);
    record.Rpm = static_cast<float>(rpm);
    record.MaxRpm = static_cast<float>(maxRpm);
    record.Speed = BlockField<float, 68>(b);
    record.Clutch = BlockField<float, 48>(b);
    record.Throttle = BlockField<float, 52>(b);
    record.Brake = BlockField<float, 56>(b);
    return true;
}

bool DecodeOmsiBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    BlockImage<OmsiBlockSize> b;
    if (!CopyBlockImage(block, size, b)) {
        LogTooShort("OMSI block", size);
        return false;
    }
    record.DataValid = 1;
    record.Speed = BlockField<float, 0>(b) / 3.6f;  // km/h
    record.Rpm = BlockField<float, 4>(b);
    record.Fuel = BlockField<float, 8>(b);
    record.GearCode = BlockField<int32_t, 12>(b);
    return true;
}

bool DecodeXMotorBlock(const uint8_t* block, size_t size, TelemetryRecord& record) {
    BlockImage<XMotorBlockSize> b;
    if (!CopyBlockImage(block, size, b)) {
        LogTooShort("X-Motor Racing block", size);
        return false;
    }
    record.DataValid = 1;
    record.Fuel = 100.0f;
    CopyBlockName<8, XMotorNameLength>(b, record.VehicleName);
    record.OilTemp = BlockField<float, 216>(b);
    record.Brake = BlockField<float, 76>(b) < 10.0f ? 1.0f : 0.0f;
    record.CurrentLapTime = static_cast<float>(BlockField<uint32_t, 276>(b));
    record.GearCode = AddWrapping(BlockField<int32_t, 80>(b), 1);
    record.CarCount = BlockField<int32_t, 4>(b);
    // Front left, front right, rear left, rear right; the block keeps the rear right wheel's
    // surface temperatures before the rear left's.
    constexpr size_t surfaceTemperatures[TelemetryWheelCount] = {224, 236, 260, 248};
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        record.Wheels[w].WheelRotation = BlockFieldAt<float>(b, 200 + 4 * static_cast<size_t>(w));
        SetSurfaceTemperatures(record.Wheels[w], b, surfaceTemperatures[w]);
    }
    record.Rpm = BlockField<float, 272>(b);
    record.Speed = BlockField<float, 72>(b) / 3.6f;  // km/h
    record.PositionX = BlockField<float, 164>(b);
    record.PositionY = BlockField<float, 168>(b);
    record.PositionZ = BlockField<float, 172>(b);
    return true;
}

bool DecodeSharedMemoryBlock(uint32_t gameId, const uint8_t* block, size_t size,
                             TelemetryRecord& record) {
    switch (gameId) {
    case 3: case 4: case 5: case 6: case 7: case GameIdRFactorPro: case 50: case 58:
        return DecodeRFactorBlock(block, size, record);
    case 9: case 11: case 12: case 13: case 14:
        return DecodeSimBinBlock(block, size, record);
    case GameIdKartRacingPro:
        return DecodeKartBlock(block, size, record);
    case 44:
        return DecodeNetKarBlock(block, size, record);
    case GameIdOmsi: case GameIdOmsi2:
        return DecodeOmsiBlock(block, size, record);
    case 47:
        return DecodeXMotorBlock(block, size, record);
    case GameIdEuroTruck2: case GameIdAmericanTruck:
        return DecodeScsBlock(block, size, record);
    case 56:
        return DecodePantheraBlock(block, size, record);
    default:
        return false;
    }
}

bool SharedMemoryEventNeedsReset(uint32_t gameId) {
    return gameId == GameIdOmsi || gameId == GameIdOmsi2;
}
