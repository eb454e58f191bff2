#include "games/iracing_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr double StandardGravity = 9.80665;
constexpr float LapTimeRounding = 0.0005f;
constexpr float SpeedOffset = 0.25f;

bool Within(int64_t offset, uint64_t count, size_t size) {
    return offset >= 0 && static_cast<uint64_t>(offset) <= size && count <= size - static_cast<uint64_t>(offset);
}

// Bytes of one element of each variable type: char, bool, int, bit field, float, double.
constexpr uint32_t VarTypeSizes[] = {1, 1, 4, 4, 4, 8};

bool SameVarName(const uint8_t* field, const char* name) {
    for (size_t i = 0; i < IRacingVarNameLength; ++i) {
        if (field[i] != static_cast<uint8_t>(name[i])) return false;
        if (name[i] == '\0') return true;
    }
    return true;
}

// One update: the newest buffer, copied, and the header that names its variables.
struct IRacingSample {
    const IRacingHeader& Header;
    std::vector<uint8_t> Buffer;

    template <typename T>
    std::optional<T> Find(const char* name) const {
        int32_t offset = FindIRacingVarOffset(&Header, name);
        if (offset < 0) return std::nullopt;
        return ByteFields{Buffer.data(), Buffer.size()}.Get<T>(static_cast<size_t>(offset));
    }

    // A variable that is not found reads as 0.
    template <typename T = float>
    T Var(const char* name) const {
        return Find<T>(name).value_or(T{});
    }
};

size_t NewestBuffer(const IRacingHeader& header) {
    size_t newest = 0;
    for (int32_t i = 1; i < header.BufferCount; ++i)
        if (header.TickCount[i] > header.TickCount[newest]) newest = static_cast<size_t>(i);
    return newest;
}

std::vector<uint8_t> CopyNewestBuffer(const IRacingHeader& header) {
    const uint8_t* start = header.View + header.BufferOffset[NewestBuffer(header)];
    return std::vector<uint8_t>(start, start + header.BufferLength);
}

// What the session-info text tells about the car.
struct CarSetup {
    float BaseBias = 0.0f;
    float ShiftRpm = 0.0f, FirstRpm = 0.0f, LastRpm = 0.0f;
    int32_t CarIndex = 0;
};

void SetTyrePressure(const SessionInfoText& info, const char* path, TelemetryWheel& wheel) {
    char value[SessionValueLength + 1];
    if (SessionInfoValue(info, path, value) && value[0] != '\0')
        wheel.TyrePressure = static_cast<float>(std::strtod(value, nullptr));
}

template <typename... Args>
void FormatPath(char (&path)[SessionPathLength], const char* format, Args... args) {
    std::snprintf(path, sizeof path, format, args...);
}

CarSetup ReadSessionInfo(const SessionInfoText& info, TelemetryRecord& record) {
    CarSetup car;
    char value[SessionValueLength + 1];
    if (SessionInfoValue(info, "CarSetup:BaseBrakeBias:", value) && value[0] != '\0')
        car.BaseBias = static_cast<float>(std::strtod(value, nullptr)) * 100.0f;
    SetTyrePressure(info, "CarSetup:LeftFrontTire:LastHotPressure:", record.Wheels[0]);
    SetTyrePressure(info, "CarSetup:RightFrontTire:LastHotPressure:", record.Wheels[1]);
    SetTyrePressure(info, "CarSetup:LeftRearTire:LastHotPressure:", record.Wheels[2]);
    SetTyrePressure(info, "CarSetup:RightRearTire:LastHotPressure:", record.Wheels[3]);
    car.ShiftRpm = SessionInfoFloat(info, "DriverInfo:DriverCarSLShiftRPM:");
    car.FirstRpm = SessionInfoFloat(info, "DriverInfo:DriverCarSLFirstRPM:");
    car.LastRpm = SessionInfoFloat(info, "DriverInfo:DriverCarSLLastRPM:");
    car.CarIndex = SessionInfoInt(info, "DriverInfo:DriverCarIdx:");
    if (!IndexWithin(car.CarIndex, IRacingMaxCars)) return car;
    char path[SessionPathLength];
    FormatPath(path, "DriverInfo:Drivers:CarIdx:{%d}CarPath:", car.CarIndex);
    if (SessionInfoValue(info, path, value)) CopyNameIntoField<SessionValueLength>(record.VehicleName,
                                                                                  reinterpret_cast<const uint8_t*>(value));
    return car;
}

// The results list runs from position 1 without gaps, so it ends at the first position that
// is missing; a car not in it keeps its position.
void SetRacePosition(const SessionInfoText& info, int32_t sessionNumber, int32_t carIndex, TelemetryRecord& record) {
    if (!IndexWithin(carIndex, IRacingMaxCars)) return;
    char path[SessionPathLength];
    char value[SessionValueLength + 1];
    for (int32_t position = 1; position <= 99; ++position) {
        FormatPath(path, "SessionInfo:Sessions:SessionNum:{%d}ResultsPositions:Position:{%d}CarIdx:", sessionNumber,
                   position);
        if (!SessionInfoValue(info, path, value)) return;
        if (std::strtol(value, nullptr, 10) == carIndex) {
            record.Position = position;
            return;
        }
    }
}

void SetTyres(const IRacingSample& s, TelemetryRecord& record) {
    static const char* const temperatures[TelemetryWheelCount][3] = {
        {"LFtempCL", "LFtempCM", "LFtempCR"},
        {"RFtempCL", "RFtempCM", "RFtempCR"},
        {"LRtempCL", "LRtempCM", "LRtempCR"},
        {"RRtempCL", "RRtempCM", "RRtempCR"},
    };
    static const char* const wear[TelemetryWheelCount] = {"LFwearM", "RFwearM", "LRwearM", "RRwearM"};
    for (int w = 0; w < TelemetryWheelCount; ++w) {
        TelemetryWheel& wheel = record.Wheels[w];
        wheel.TyreTempLeft = s.Var(temperatures[w][0]);
        wheel.TyreTempCentre = s.Var(temperatures[w][1]);
        wheel.TyreTempRight = s.Var(temperatures[w][2]);
        wheel.TyreWearPercent = s.Var(wear[w]);
    }
}

void SetLapTimes(const IRacingSample& s, TelemetryRecord& record) {
    record.CurrentLapTime = s.Var("LapCurrentLapTime") + LapTimeRounding;
    record.LastLapTime = s.Var("LapLastLapTime") + LapTimeRounding;
    record.BestLapTime = s.Var("LapBestLapTime") + LapTimeRounding;
    record.DeltaToBest = s.Var("LapDeltaToBestLap");
    record.DeltaToOptimal = s.Var("LapDeltaToOptimalLap");
    record.DeltaToSessionBest = s.Var("LapDeltaToSessionBestLap");
    record.DeltaToSessionOptimal = s.Var("LapDeltaToSessionOptimalLap");
    record.DeltaToBestValid = s.Var<uint8_t>("LapDeltaToBestLap_OK");
    record.DeltaToOptimalValid = s.Var<uint8_t>("LapDeltaToOptimalLap_OK");
    record.DeltaToSessionBestValid = s.Var<uint8_t>("LapDeltaToSessionBestLap_OK");
    record.DeltaToSessionOptimalValid = s.Var<uint8_t>("LapDeltaToSessionOptimalLap_OK");
}

// Rev lights and shift light follow the car's own shift-light points, when it has sane ones.
bool SetRevLights(const CarSetup& car, TelemetryRecord& record) {
    record.RevPercent = 0;
    if (!(car.LastRpm > car.FirstRpm) || !(car.ShiftRpm > 0.0f)) return false;
    if (record.Rpm > car.FirstRpm) {
        int32_t percent = TruncateToInt32((record.Rpm - car.FirstRpm) / (car.LastRpm - car.FirstRpm) * 100.0f);
        record.RevPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    }
    return record.Rpm >= car.ShiftRpm;
}

float FirstNonZero(const IRacingSample& s, std::initializer_list<const char*> names) {
    float value = 0.0f;
    for (const char* name : names)
        if ((value = s.Var(name)) != 0.0f) break;
    return value;
}

bool SetEngine(const IRacingSample& s, const CarSetup& car, TelemetryRecord& record) {
    record.Speed = s.Var("Speed") + SpeedOffset;
    record.Rpm = s.Var("RPM");
    bool shift = SetRevLights(car, record);
    record.GearCode = AddWrapping(s.Var<int32_t>("Gear"), 1);
    record.BrakeBias = s.Var("dcBrakeBias") * 100.0f + (car.BaseBias > 0.0f ? car.BaseBias : 0.0f);
    record.Fuel = s.Var("FuelLevel");
    record.FuelPressure = s.Var("FuelPress");
    float fraction = s.Var("FuelLevelPct");
    if (fraction != 0.0f) record.FuelCapacity = std::ceil(record.Fuel / fraction);
    record.OilPressure = s.Var("OilPress");
    record.OilTemp = s.Var("OilTemp");
    record.WaterTemp = s.Var("WaterTemp");
    record.EngineMap = FirstNonZero(s, {"dcThrottleShape", "dcEnginePower", "dcFuelMixture"});
    record.ThrottleShape = s.Var("dcThrottleShape");
    record.DiffPreload = s.Var("dcDiffPreload");
    record.DiffEntry = s.Var("dcDiffEntry");
    return shift;
}

float InG(float acceleration) {
    return static_cast<float>(static_cast<double>(acceleration) / StandardGravity);
}

void SetMotionAndPedals(const IRacingSample& s, TelemetryRecord& record) {
    record.LateralAccel = InG(s.Var("LatAccel"));
    record.VerticalAccel = static_cast<float>(static_cast<double>(s.Var("VertAccel")) / StandardGravity - 1.0);
    record.LongitudinalAccel = InG(s.Var("LongAccel"));
    record.Yaw = s.Var("Yaw");
    record.Pitch = s.Var("Pitch");
    record.Roll = s.Var("Roll");
    record.Throttle = s.Var("Throttle");
    record.Brake = s.Var("Brake");
    record.Clutch = 1.0f - s.Var("Clutch");  // the game gives the pedal's release
}

void SetHybrid(const IRacingSample& s, TelemetryRecord& record) {
    if (std::optional<int32_t> drs = s.Find<int32_t>("DRS_Status")) {
        if (*drs == 1) record.ExtraLightBits |= ExtraDrsDetection;
        if (*drs >= 2) record.ExtraLightBits |= ExtraDrsZone;
        if (*drs == 3) record.DashLightBits |= DashDrsActive;
    }
    record.PowerMguH = s.Var("PowerMGU_H");
    record.PowerMguK = s.Var("PowerMGU_K");
    record.TorqueMguK = s.Var("TorqueMGU_K");
    record.MgukRegenGain = s.Var("dcMGUKRegenGain");
    record.MgukDeployPercent = s.Var("EnergyMGU_KLapDeployPct") * 100.0f + 0.5f;
    record.ErsPercent = s.Var("EnergyERSBatteryPct") * 100.0f + 0.5f;
    record.ErsEnergy = s.Var("EnergyERSBattery") / 1000.0f;
    record.TractionControl = s.Var("dcTractionControl");
    record.TractionControl2 = s.Var("dcTractionControl2");
    record.AbsSetting = s.Var("dcABS");
}

struct SessionFlag {
    uint32_t Game;
    uint32_t Bits;
};

constexpr SessionFlag SessionFlags[] = {
    {0x1, FlagFinish},      {0x2, FlagWhite},       {0x4, FlagGreen},        {0x8, FlagYellow},
    {0x10, FlagRed},        {0x20, FlagBlue},       {0x100, FlagYellow},     {0x200, FlagOneToGreen},
    {0x400, FlagGreen},     {0x800, FlagTenToGo},   {0x1000, FlagFiveToGo},  {0x4000, FlagYellow},
    {0x8000, FlagYellow},   {0x10000, FlagBlack},   {0x20000, FlagBlack},    {0x100000, DashWarningDamage},
};

void SetWarningsAndFlags(const IRacingSample& s, bool shift, TelemetryRecord& record) {
    uint32_t warnings = s.Var<uint32_t>("EngineWarnings");
    if (warnings & 0x7) record.DashLightBits |= DashWarningEngine;  // water, fuel or oil pressure
    if (warnings & 0x8) record.DashLightBits |= DashStalled;
    if (warnings & 0x10) record.DashLightBits |= DashPitLimiter;
    if ((warnings & 0x20) || shift) record.DashLightBits |= DashUpshift;
    uint32_t flags = s.Var<uint32_t>("SessionFlags");
    for (const SessionFlag& flag : SessionFlags)
        if (flags & flag.Game) record.FlagBits |= flag.Bits;
}

}  // namespace

GameReadResult ReadIRacingHeader(const uint8_t* view, size_t size, IRacingHeader& header) {
    header = IRacingHeader{};
    if (!view || size < IRacingHeaderSize) return GameReadMainPageTooSmall;
    ByteFields bytes{view, size};
    auto s32 = [&](size_t offset) { return *bytes.S32(offset); };
    header.View = view;
    header.Size = size;
    header.Status = s32(4);
    int32_t infoLength = s32(16), infoOffset = s32(20);
    if (infoLength > 0 && Within(infoOffset, static_cast<uint64_t>(infoLength), size))
        header.SessionInfo = {reinterpret_cast<const char*>(view) + infoOffset, static_cast<size_t>(infoLength)};
    header.VarCount = s32(24);
    int32_t varOffset = s32(28);
    header.BufferCount = s32(32);
    int32_t bufferLength = s32(36);
    uint64_t varBytes = uint64_t{IRacingVarHeaderSize} * static_cast<uint32_t>(header.VarCount);
    if (header.VarCount < 0 || (header.VarCount > 0 && !Within(varOffset, varBytes, size)))
        return GameReadLayoutInvalid;
    if (header.BufferCount < 1 || header.BufferCount > IRacingMaxBuffers || bufferLength <= 0) return GameReadLayoutInvalid;
    header.VarHeaderOffset = header.VarCount > 0 ? static_cast<size_t>(varOffset) : 0;
    header.BufferLength = static_cast<size_t>(bufferLength);
    for (int32_t i = 0; i < header.BufferCount; ++i) {
        size_t entry = 48 + 16 * static_cast<size_t>(i);
        int32_t offset = s32(entry + 4);
        if (!Within(offset, header.BufferLength, size)) return GameReadLayoutInvalid;
        header.TickCount[i] = s32(entry);
        header.BufferOffset[i] = static_cast<size_t>(offset);
    }
    return GameReadDone;
}

int32_t FindIRacingVarOffset(const IRacingHeader* header, const char* name) {
    if (!header || !name || header->VarCount <= 0) return -1;
    for (int32_t i = 0; i < header->VarCount; ++i) {
        const uint8_t* var = header->View + header->VarHeaderOffset + IRacingVarHeaderSize * static_cast<size_t>(i);
        if (!SameVarName(var + 16, name)) continue;
        ByteFields fields{var, IRacingVarHeaderSize};
        int32_t type = *fields.S32(0), offset = *fields.S32(4), count = *fields.S32(8);
        if (type < 0 || type >= static_cast<int32_t>(std::size(VarTypeSizes)) || count < 1) return -1;
        uint64_t length = uint64_t{VarTypeSizes[type]} * static_cast<uint32_t>(count);
        return Within(offset, length, header->BufferLength) ? offset : -1;
    }
    return -1;
}

GameReadResult ReadIRacingTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record) {
    IRacingHeader header;
    if (GameReadResult result = ReadIRacingHeader(view, size, header); result != GameReadDone) {
        record.DataValid = 0;
        return result;
    }
    const IRacingSample s{header, CopyNewestBuffer(header)};
    record.OilTemp = s.Var("OilTemp");
    record.WaterTemp = s.Var("WaterTemp");
    if (header.Status != IRacingStatusConnected || s.Var<uint8_t>("IsOnTrack") == 0 || !(record.OilTemp > 0.0f)) {
        record.DataValid = 0;
        return GameReadDone;
    }
    record.DataValid = 1;
    record.RevPercentFromGame = 1;
    record.DashLightBits = record.ExtraLightBits = record.FlagBits = 0;
    CarSetup car = ReadSessionInfo(header.SessionInfo, record);
    SetTyres(s, record);
    record.Lap = s.Var<int32_t>("Lap");
    SetRacePosition(header.SessionInfo, s.Var<int32_t>("SessionNum"), car.CarIndex, record);
    SetLapTimes(s, record);
    bool shift = SetEngine(s, car, record);
    SetMotionAndPedals(s, record);
    SetHybrid(s, record);
    SetWarningsAndFlags(s, shift, record);
    return GameReadDone;
}
