// What this plug-in uses of the rFactor Pro host's interface, declared from the host's
// published facts: the plug-in object's shape, and the byte offsets of the host record fields
// that are read. The host is built with MSVC and packs its records to 4 bytes, so the fields
// are read by offset (memcpy), never through a structure of ours laid over the host's memory.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the rFactor Pro host is 64-bit only");

// The plug-in object as an MSVC-built host sees it: virtual-table pointer at 0, the host's
// PluginObject part (one private pointer, set by the host) at 8. The host holds the address
// of that part; the virtual calls pass the object's own address (offset 0) as `this`.
using RfpSlot = void (*)();

struct RfpPluginObject {
    const RfpSlot* VirtualTable;
    void* HostPart;
};

static_assert(offsetof(RfpPluginObject, VirtualTable) == 0);
static_assert(offsetof(RfpPluginObject, HostPart) == 8);
static_assert(sizeof(RfpPluginObject) == 16);

// The host's 28 slots (0 to 27, in its declaration order) and the plug-in's own slot 28. MSVC
// gives the virtual destructor one entry, slot 0 (the scalar deleting destructor), so the
// table is laid out by hand: a g++ class would have two and shift every later slot by one.
constexpr int RfpSlotCount = 29;
constexpr int RfpSlotDestructor = 0;
constexpr unsigned RfpDeleteFlag = 1;  // scalar deleting destructor: free the memory too
constexpr int32_t RfpPluginTypeInternals = 3;
constexpr int RfpPluginVersion = 1;

// Scoring record (the vehicle entries lie elsewhere, through the pointer at +540).
namespace RfpScoring {
constexpr size_t SessionTime = 68;   // double, seconds
constexpr size_t TotalLaps = 84;     // s32
constexpr size_t TrackLength = 88;   // double, metres
constexpr size_t VehicleCount = 104; // s32
constexpr size_t SessionPhase = 108; // u8
constexpr size_t Vehicles = 540;     // pointer to the first vehicle entry
constexpr uint8_t PhaseFullCourseYellow = 6;
static_assert(SessionTime + sizeof(double) <= TotalLaps);
static_assert(TrackLength + sizeof(double) <= VehicleCount);
static_assert(Vehicles % 4 == 0, "the host packs to 4 bytes");
}  // namespace RfpScoring

// One vehicle entry of the scoring update.
namespace RfpVehicle {
constexpr size_t Size = 584;
constexpr size_t DriverName = 4;        // char[32]
constexpr size_t DriverNameLength = 32;
constexpr size_t Sector = 102;          // s8: 0, 1 or 2
constexpr size_t LapDistance = 104;     // double
constexpr size_t LapTime160 = 160;      // doubles: lap and sector times as the host keeps them
constexpr size_t LastLapTime = 168;
constexpr size_t LapTime176 = 176;
constexpr size_t LapTime184 = 184;
constexpr size_t IsPlayer = 196;        // u8
constexpr size_t Place = 199;           // u8
constexpr size_t LapStartTime = 256;    // double, session time at the start of the lap
constexpr size_t PositionX = 264;       // doubles
constexpr size_t PositionY = 272;
constexpr size_t PositionZ = 280;
static_assert(DriverName + DriverNameLength <= Sector);
static_assert(PositionZ + sizeof(double) <= Size);
}  // namespace RfpVehicle

// Telemetry record of the player's car.
namespace RfpTelemetry {
constexpr size_t Size = 1888;
constexpr size_t Lap = 20;              // s32
constexpr size_t VehicleName = 32;      // char[64]
constexpr size_t TrackName = 96;        // char[64]
constexpr size_t TextLength = 64;
constexpr size_t VelocityX = 184;       // doubles, m/s
constexpr size_t VelocityY = 192;
constexpr size_t VelocityZ = 200;
constexpr size_t AccelX = 208;          // doubles, m/s^2
constexpr size_t AccelY = 216;
constexpr size_t AccelZ = 224;
constexpr size_t Gear = 352;            // s32: -1 reverse, 0 neutral
constexpr size_t Rpm = 356;             // doubles from here
constexpr size_t WaterTemp = 364;
constexpr size_t OilTemp = 372;
constexpr size_t Throttle = 388;
constexpr size_t Brake = 396;
constexpr size_t Clutch = 412;
constexpr size_t Fuel = 524;
constexpr size_t MaxRpm = 532;
constexpr size_t Overheating = 541;     // bytes
constexpr size_t Detached = 542;
constexpr size_t Headlights = 543;
constexpr size_t SpeedLimiter = 604;
constexpr size_t FuelCapacity = 608;    // double
constexpr size_t Wheels = 848;          // four wheel entries
constexpr size_t WheelSize = 260;
constexpr size_t WheelCount = 4;
// Offsets within a wheel entry (all doubles).
constexpr size_t WheelBrakeTemp = 24;   // degrees Celsius
constexpr size_t WheelRotation = 40;
constexpr size_t WheelPressure = 120;
constexpr size_t WheelTemperature = 128;  // three doubles: left, centre, right; kelvin
constexpr size_t WheelWear = 152;
static_assert(VehicleName + TextLength == TrackName);
static_assert(VelocityX + 3 * sizeof(double) == AccelX && AccelX + 3 * sizeof(double) <= Gear);
static_assert(Rpm + sizeof(double) == WaterTemp && WaterTemp + sizeof(double) == OilTemp);
static_assert(Fuel + sizeof(double) == MaxRpm && MaxRpm + sizeof(double) <= Overheating);
static_assert(FuelCapacity + sizeof(double) <= Wheels);
static_assert(Wheels + WheelBrakeTemp == 872);
static_assert(Wheels + WheelTemperature == 976);
static_assert(Wheels + WheelWear == 1000);
static_assert(Wheels + WheelCount * WheelSize <= Size);
}  // namespace RfpTelemetry
