// The one shape in which live car data travels: every telemetry source writes it, the engine
// reads it, and the rFactor-family plug-ins publish its first 1780 bytes in shared memory.
// Offsets are part of that shared format, so each one is pinned below for every build
// (32-bit main program, 64-bit plug-ins, host).
#pragma once

#include <cstddef>
#include <cstdint>

struct TelemetryWheel {
    float WheelSpeed;       // surface speed, compared with Speed by the lock-up test
    float WheelRotation;    // rotation speed, compared front against rear
    float TyrePressure;
    float TyreCoreTemp;     // degrees Celsius; 0 = unknown
    float TyreTempLeft;
    float TyreTempCentre;
    float TyreTempRight;
    float BrakeTemp;
    float TyreWearPercent;
};

constexpr int TelemetryWheelCount = 4;  // front left, front right, rear left, rear right
constexpr int TelemetryNameLength = 260;

struct TelemetryRecord {
    uint32_t Reserved0;
    uint8_t DataValid;  // 1 while the source delivers live car data
    char Reserved5[TelemetryNameLength];
    char DriverName[TelemetryNameLength];
    char TrackName[TelemetryNameLength];
    char Reserved785[TelemetryNameLength];
    char VehicleName[TelemetryNameLength];
    float Speed;       // m/s
    int32_t GearCode;  // 0 reverse, 1 neutral, 2 first gear, ...
    int32_t GearCount; // forward gears; 0 = unknown
    float Rpm;
    float MaxRpm;
    float Fuel;
    float FuelCapacity;
    float FuelPressure;
    float OilTemp;
    float OilPressure;
    float WaterTemp;
    float WaterPressure;
    float EngineTemp;
    float Turbo;
    uint32_t DashLightBits;
    uint32_t ExtraLightBits;
    int32_t RevPercent;
    uint8_t RevPercentFromGame;
    float ErsPercent;
    float ErsEnergy;
    float ErsMax;
    TelemetryWheel Wheels[TelemetryWheelCount];
    int32_t Lap;
    int32_t TotalLaps;
    int32_t Position;
    int32_t CarCount;
    uint32_t FlagBits;
    uint32_t Reserved1556;
    uint32_t Reserved1560;
    uint32_t PlayerId;
    float TrackLength;
    float LapDistance;
    uint32_t Reserved1576;
    float CurrentLapTime;
    float BestLapTime;
    float LastLapTime;
    float DeltaToBest;
    uint8_t DeltaToBestValid;
    float DeltaToSessionBest;
    uint8_t DeltaToSessionBestValid;
    float DeltaToOptimal;
    uint8_t DeltaToOptimalValid;
    float DeltaToSessionOptimal;
    uint8_t DeltaToSessionOptimalValid;
    uint8_t InSimPlayerData;
    int32_t Sector;
    float LastSectorTime;
    float Throttle;
    float Brake;
    float Clutch;
    uint32_t Reserved1644;
    uint32_t Reserved1648;
    float LateralAccel;
    float VerticalAccel;
    float LongitudinalAccel;
    float WheelSlip[TelemetryWheelCount];
    float Yaw;
    float Pitch;
    float Roll;
    float PowerMguH;
    float PowerMguK;
    float TorqueMguK;
    float ThrottleShape;
    float DiffEntry;
    float MgukRegenGain;
    uint32_t Reserved1716;
    uint32_t Reserved1720;
    float MgukDeployPercent;
    uint32_t Reserved1728;
    float DiffPreload;
    float DiffExit;
    float BrakeBias;
    float AbsSetting;
    float EngineMap;
    float TractionControl;
    float TractionControl2;
    float PositionX;
    float PositionY;
    float PositionZ;
    uint32_t Reserved1772;
    uint64_t SessionId;
};

// Bytes the rFactor Pro plug-in publishes; readers copy the whole record and see the rest as zero.
constexpr size_t TelemetryPublishedSize = 1780;
// Bytes 1652..1691: the ten motion floats forwarded by the UDP proxy.
constexpr size_t TelemetryMotionOffset = 1652;
constexpr size_t TelemetryMotionSize = 40;

// DashLightBits; FlagBits uses the same numbering for its flag and start-light bits.
enum DashLightBit : uint32_t {
    DashUpshift = 0x1,
    DashPitLimiter = 0x2,
    DashWarningEngine = 0x4,
    DashWarningAbs = 0x8,
    DashHandbrake = 0x10,
    DashHeadlights = 0x20,
    DashWarningOil = 0x40,
    DashWarningDamage = 0x80,
    DashWarningTractionControl = 0x100,
    DashSignalLeft = 0x200,
    DashSignalRight = 0x400,
    DashWarningBattery = 0x800,
    DashStartReady = 0x1000,
    DashStartSet = 0x2000,
    DashStartGo = 0x4000,
    DashWarningFuelLow = 0x8000,
    DashStalled = 0x10000,
    FlagWhite = 0x20000,
    FlagBlue = 0x40000,
    FlagBlack = 0x80000,
    FlagYellow = 0x100000,
    FlagRed = 0x200000,
    FlagFinish = 0x400000,
    FlagTenToGo = 0x800000,
    FlagFiveToGo = 0x1000000,
    FlagOneToGreen = 0x2000000,
    FlagGreen = 0x4000000,
    DashHighBeam = 0x8000000,
    DashCruiseControl = 0x10000000,
    DashVirtualAbs = 0x20000000,
    DashDrsActive = 0x40000000,
};

// ExtraLightBits: rev and ERS steps, DRS, safety car.
enum ExtraLightBit : uint32_t {
    ExtraRev011 = 0x1,
    ExtraRev022 = 0x2,
    ExtraRev033 = 0x4,
    ExtraRev044 = 0x8,
    ExtraRev055 = 0x10,
    ExtraRev066 = 0x20,
    ExtraRev077 = 0x40,
    ExtraRev088 = 0x80,
    ExtraRev100 = 0x100,
    ExtraKers025 = 0x200,
    ExtraKers050 = 0x400,
    ExtraKers075 = 0x800,
    ExtraKers100 = 0x1000,
    ExtraDrsDetection = 0x2000,
    ExtraDrsZone = 0x4000,
    ExtraSafetyCar = 0x8000,
};

static_assert(sizeof(TelemetryWheel) == 36);
static_assert(offsetof(TelemetryWheel, WheelSpeed) == 0);
static_assert(offsetof(TelemetryWheel, WheelRotation) == 4);
static_assert(offsetof(TelemetryWheel, TyrePressure) == 8);
static_assert(offsetof(TelemetryWheel, TyreCoreTemp) == 12);
static_assert(offsetof(TelemetryWheel, TyreTempLeft) == 16);
static_assert(offsetof(TelemetryWheel, TyreTempCentre) == 20);
static_assert(offsetof(TelemetryWheel, TyreTempRight) == 24);
static_assert(offsetof(TelemetryWheel, BrakeTemp) == 28);
static_assert(offsetof(TelemetryWheel, TyreWearPercent) == 32);

static_assert(sizeof(TelemetryRecord) == 1784);
static_assert(alignof(TelemetryRecord) == 8);
static_assert(offsetof(TelemetryRecord, DataValid) == 4);
static_assert(offsetof(TelemetryRecord, DriverName) == 265);
static_assert(offsetof(TelemetryRecord, TrackName) == 525);
static_assert(offsetof(TelemetryRecord, VehicleName) == 1045);
static_assert(offsetof(TelemetryRecord, Speed) == 1308);
static_assert(offsetof(TelemetryRecord, GearCode) == 1312);
static_assert(offsetof(TelemetryRecord, GearCount) == 1316);
static_assert(offsetof(TelemetryRecord, Rpm) == 1320);
static_assert(offsetof(TelemetryRecord, MaxRpm) == 1324);
static_assert(offsetof(TelemetryRecord, Fuel) == 1328);
static_assert(offsetof(TelemetryRecord, FuelCapacity) == 1332);
static_assert(offsetof(TelemetryRecord, FuelPressure) == 1336);
static_assert(offsetof(TelemetryRecord, OilTemp) == 1340);
static_assert(offsetof(TelemetryRecord, OilPressure) == 1344);
static_assert(offsetof(TelemetryRecord, WaterTemp) == 1348);
static_assert(offsetof(TelemetryRecord, WaterPressure) == 1352);
static_assert(offsetof(TelemetryRecord, EngineTemp) == 1356);
static_assert(offsetof(TelemetryRecord, Turbo) == 1360);
static_assert(offsetof(TelemetryRecord, DashLightBits) == 1364);
static_assert(offsetof(TelemetryRecord, ExtraLightBits) == 1368);
static_assert(offsetof(TelemetryRecord, RevPercent) == 1372);
static_assert(offsetof(TelemetryRecord, RevPercentFromGame) == 1376);
static_assert(offsetof(TelemetryRecord, ErsPercent) == 1380);
static_assert(offsetof(TelemetryRecord, ErsEnergy) == 1384);
static_assert(offsetof(TelemetryRecord, ErsMax) == 1388);
static_assert(offsetof(TelemetryRecord, Wheels) == 1392);
static_assert(offsetof(TelemetryRecord, Lap) == 1536);
static_assert(offsetof(TelemetryRecord, TotalLaps) == 1540);
static_assert(offsetof(TelemetryRecord, Position) == 1544);
static_assert(offsetof(TelemetryRecord, CarCount) == 1548);
static_assert(offsetof(TelemetryRecord, FlagBits) == 1552);
static_assert(offsetof(TelemetryRecord, PlayerId) == 1564);
static_assert(offsetof(TelemetryRecord, TrackLength) == 1568);
static_assert(offsetof(TelemetryRecord, LapDistance) == 1572);
static_assert(offsetof(TelemetryRecord, CurrentLapTime) == 1580);
static_assert(offsetof(TelemetryRecord, BestLapTime) == 1584);
static_assert(offsetof(TelemetryRecord, LastLapTime) == 1588);
static_assert(offsetof(TelemetryRecord, DeltaToBest) == 1592);
static_assert(offsetof(TelemetryRecord, DeltaToBestValid) == 1596);
static_assert(offsetof(TelemetryRecord, DeltaToSessionBest) == 1600);
static_assert(offsetof(TelemetryRecord, DeltaToSessionBestValid) == 1604);
static_assert(offsetof(TelemetryRecord, DeltaToOptimal) == 1608);
static_assert(offsetof(TelemetryRecord, DeltaToOptimalValid) == 1612);
static_assert(offsetof(TelemetryRecord, DeltaToSessionOptimal) == 1616);
static_assert(offsetof(TelemetryRecord, DeltaToSessionOptimalValid) == 1620);
static_assert(offsetof(TelemetryRecord, InSimPlayerData) == 1621);
static_assert(offsetof(TelemetryRecord, Sector) == 1624);
static_assert(offsetof(TelemetryRecord, LastSectorTime) == 1628);
static_assert(offsetof(TelemetryRecord, Throttle) == 1632);
static_assert(offsetof(TelemetryRecord, Brake) == 1636);
static_assert(offsetof(TelemetryRecord, Clutch) == 1640);
static_assert(offsetof(TelemetryRecord, LateralAccel) == 1652);
static_assert(offsetof(TelemetryRecord, VerticalAccel) == 1656);
static_assert(offsetof(TelemetryRecord, LongitudinalAccel) == 1660);
static_assert(offsetof(TelemetryRecord, WheelSlip) == 1664);
static_assert(offsetof(TelemetryRecord, Yaw) == 1680);
static_assert(offsetof(TelemetryRecord, Pitch) == 1684);
static_assert(offsetof(TelemetryRecord, Roll) == 1688);
static_assert(offsetof(TelemetryRecord, PowerMguH) == 1692);
static_assert(offsetof(TelemetryRecord, PowerMguK) == 1696);
static_assert(offsetof(TelemetryRecord, TorqueMguK) == 1700);
static_assert(offsetof(TelemetryRecord, ThrottleShape) == 1704);
static_assert(offsetof(TelemetryRecord, DiffEntry) == 1708);
static_assert(offsetof(TelemetryRecord, MgukRegenGain) == 1712);
static_assert(offsetof(TelemetryRecord, MgukDeployPercent) == 1724);
static_assert(offsetof(TelemetryRecord, DiffPreload) == 1732);
static_assert(offsetof(TelemetryRecord, DiffExit) == 1736);
static_assert(offsetof(TelemetryRecord, BrakeBias) == 1740);
static_assert(offsetof(TelemetryRecord, AbsSetting) == 1744);
static_assert(offsetof(TelemetryRecord, EngineMap) == 1748);
static_assert(offsetof(TelemetryRecord, TractionControl) == 1752);
static_assert(offsetof(TelemetryRecord, TractionControl2) == 1756);
static_assert(offsetof(TelemetryRecord, PositionX) == 1760);
static_assert(offsetof(TelemetryRecord, PositionY) == 1764);
static_assert(offsetof(TelemetryRecord, PositionZ) == 1768);
static_assert(offsetof(TelemetryRecord, SessionId) == 1776);
static_assert(TelemetryMotionOffset == offsetof(TelemetryRecord, LateralAccel));
static_assert(TelemetryMotionOffset + TelemetryMotionSize == offsetof(TelemetryRecord, PowerMguH));
