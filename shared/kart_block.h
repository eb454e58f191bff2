// Telemetry block the Kart Racing Pro plug-in publishes for the main program. The game's own
// records are kept as raw bytes (their first 740, 116 and 160 bytes): the plug-in copies what
// the game hands it, the reader picks the fields below by offset.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* KartMappingName = "Local\\KRPProxyObject";

constexpr size_t KartEventRecordSize = 740;
constexpr size_t KartRunRecordSize = 116;
constexpr size_t KartTelemetryRecordSize = 160;

enum KartProxyState : int32_t {
    KartStateShutDown = -1,
    KartStateStarted = 0,   // also: run ended
    KartStateRunStopped = 1,
    KartStateTelemetry = 2,
};

struct KartProxyBlock {
    int32_t Marker;   // always 1
    int32_t State;    // KartProxyState
    uint8_t EventRecord[KartEventRecordSize];
    uint8_t RunRecord[KartRunRecordSize];
    int32_t LapValues[3];    // zeroed when a run starts
    int32_t LastWasSplit;    // 0: the last timing record was a lap, 1: a split
    int32_t SplitValues[3];
    uint8_t TelemetryRecord[KartTelemetryRecordSize];
};

// Offsets within the block of the game fields the main program reads.
namespace KartOffset {
constexpr size_t DriverName = 8;     // char[100]
constexpr size_t KartName = 208;     // char[100]
constexpr size_t GearCount = 312;    // s32
constexpr size_t MaxRpm = 316;       // f32
constexpr size_t ShiftRpm = 324;     // f32
constexpr size_t FuelCapacity = 340; // f32
constexpr size_t TrackName = 644;    // char[100]
constexpr size_t TrackLength = 744;  // f32
constexpr size_t LapValue1 = 864;    // s32
constexpr size_t LapValue2 = 868;
constexpr size_t LapValue3 = 872;
constexpr size_t Rpm = 892;          // f32
constexpr size_t OilTemp = 896;
constexpr size_t WaterTemp = 900;
constexpr size_t Gear = 904;         // s32: 0 neutral, -1 reverse, 1 first
constexpr size_t Fuel = 908;
constexpr size_t Speed = 912;        // m/s
constexpr size_t PositionX = 916;
constexpr size_t PositionY = 920;
constexpr size_t PositionZ = 924;
constexpr size_t WheelSpeed = 1032;  // f32 x 4: FL, FR, RL, RR
constexpr size_t NameLength = 100;
}  // namespace KartOffset

static_assert(sizeof(KartProxyBlock) == 1052);
static_assert(offsetof(KartProxyBlock, State) == 4);
static_assert(offsetof(KartProxyBlock, EventRecord) == 8);
static_assert(offsetof(KartProxyBlock, RunRecord) == 748);
static_assert(offsetof(KartProxyBlock, LapValues) == 864);
static_assert(offsetof(KartProxyBlock, LastWasSplit) == 876);
static_assert(offsetof(KartProxyBlock, SplitValues) == 880);
static_assert(offsetof(KartProxyBlock, TelemetryRecord) == 892);
static_assert(KartOffset::WheelSpeed + 16 <= sizeof(KartProxyBlock));
