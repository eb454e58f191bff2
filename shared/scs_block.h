// Telemetry block the SCS truck plug-in publishes for the main program.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* ScsMappingName = "$ETS2$";
constexpr const char* ScsEventName = "$ETS2Event$";
constexpr int ScsTruckNameLength = 32;

struct ScsTelemetryBlock {
    uint64_t PausedTimeTotal;      // accumulated paused simulation time
    uint64_t RenderTime;           // of the last frame start
    uint64_t SimulationTime;
    uint64_t PausedSimulationTime;
    uint8_t PlacementValid;        // 1 while the world placement is known
    uint8_t Zero33[3];
    float Heading;                 // degrees (whole turns x 360)
    float Pitch;
    float Roll;
    float Speed;                   // m/s
    float Rpm;
    int32_t Gear;                  // negative reverse, 0 neutral, positive forward
    float Fuel;
    float Throttle;
    float Brake;
    float Clutch;
    float OilTemp;
    float OilPressure;
    float WaterTemp;
    float RpmLimit;                // truck configuration
    float FuelCapacity;            // truck configuration
    char TruckName[ScsTruckNameLength];  // "default" until a configuration arrives
    uint8_t BlinkerLeft;
    uint8_t BlinkerRight;
    uint8_t LowBeam;
    uint8_t HighBeam;
    uint8_t CruiseControl;
    uint8_t ParkingBrake;
    uint8_t Zero134[2];
    uint8_t Zero136[120];
};

// The plug-in rewrites only this much of the block on every frame end.
constexpr size_t ScsPublishedSize = 136;

static_assert(sizeof(ScsTelemetryBlock) == 256);
static_assert(offsetof(ScsTelemetryBlock, RenderTime) == 8);
static_assert(offsetof(ScsTelemetryBlock, SimulationTime) == 16);
static_assert(offsetof(ScsTelemetryBlock, PausedSimulationTime) == 24);
static_assert(offsetof(ScsTelemetryBlock, PlacementValid) == 32);
static_assert(offsetof(ScsTelemetryBlock, Heading) == 36);
static_assert(offsetof(ScsTelemetryBlock, Pitch) == 40);
static_assert(offsetof(ScsTelemetryBlock, Roll) == 44);
static_assert(offsetof(ScsTelemetryBlock, Speed) == 48);
static_assert(offsetof(ScsTelemetryBlock, Rpm) == 52);
static_assert(offsetof(ScsTelemetryBlock, Gear) == 56);
static_assert(offsetof(ScsTelemetryBlock, Fuel) == 60);
static_assert(offsetof(ScsTelemetryBlock, Throttle) == 64);
static_assert(offsetof(ScsTelemetryBlock, Brake) == 68);
static_assert(offsetof(ScsTelemetryBlock, Clutch) == 72);
static_assert(offsetof(ScsTelemetryBlock, OilTemp) == 76);
static_assert(offsetof(ScsTelemetryBlock, OilPressure) == 80);
static_assert(offsetof(ScsTelemetryBlock, WaterTemp) == 84);
static_assert(offsetof(ScsTelemetryBlock, RpmLimit) == 88);
static_assert(offsetof(ScsTelemetryBlock, FuelCapacity) == 92);
static_assert(offsetof(ScsTelemetryBlock, TruckName) == 96);
static_assert(offsetof(ScsTelemetryBlock, BlinkerLeft) == 128);
static_assert(offsetof(ScsTelemetryBlock, BlinkerRight) == 129);
static_assert(offsetof(ScsTelemetryBlock, LowBeam) == 130);
static_assert(offsetof(ScsTelemetryBlock, HighBeam) == 131);
static_assert(offsetof(ScsTelemetryBlock, CruiseControl) == 132);
static_assert(offsetof(ScsTelemetryBlock, ParkingBrake) == 133);
static_assert(offsetof(ScsTelemetryBlock, Zero136) == ScsPublishedSize);
