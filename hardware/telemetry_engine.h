// The telemetry engine: after every sample of the active source it works out the derived
// states (car profile, rev percentage, shift, pit-limiter and fuel warnings, virtual ABS,
// rumble, rev and ERS step bits), has every device with output enabled filled and sent, sends
// the UDP proxy datagram and feeds the debug view; and when live data stop it switches every
// device off once and lets the idle clock run.
#pragma once

#include <atomic>
#include <cstdint>

#include "shared/telemetry_record.h"

// The main window's car-name control, and the debug view's value statics.
constexpr uint32_t IdcCar = 1028;
constexpr uint32_t FirstDebugAverageId = 1167;  // ten averaged motion values: 1167 to 1176
constexpr uint32_t FirstDebugPowerId = 1178;    // PowerMguH, PowerMguK, TorqueMguK: 1178 to 1180

constexpr uint32_t IdleClockPeriodMs = 100;
constexpr uint32_t VirtualAbsHoldMs = 250;

constexpr int GearRatioGears = 20;    // gear codes 0 to 19
constexpr int GearRatioSamples = 50;  // learned ratios kept per gear, newest first
constexpr int DebugRingCount = 10;
constexpr int DebugRingLength = 60;

// Engine state, written only by the engine (the slot command builder's share of it lives in
// hardware/engine_state.h). All of it is touched under wConfMutex, except ClearOutputsPending,
// which the receivers' time-outs and the main window's idle step change without that lock.
extern std::atomic<uint8_t> ClearOutputsPending;  // 1 while live; 0 once switched off
extern char LastVehicleName[TelemetryNameLength];
extern int32_t LastGearCode;
extern uint8_t CarRpmValid;     // RevPercent came from the car profile's rpm points
extern uint8_t ShiftDue;        // an upshift is due this update
extern uint8_t LockUpDetected;  // a wheel lock-up test fired this update
extern float MeanGearRatio;
extern float GearRatioHistory[GearRatioGears][GearRatioSamples];
extern float DebugRing[DebugRingCount][DebugRingLength];
extern uint8_t DebugRingPrimed;

// Called by every telemetry source after each read of a sample into CurrentTelemetry, on the
// source's thread; a sample that is not live arrives with DataValid 0. Takes wConfMutex for
// the whole update and HardwareMutex inside it, once per device around its commands.
void ProcessTelemetryUpdate();
// When the outputs are live: one all-off command to every device, the idle clock timer started
// and the virtual-ABS hold ended. Otherwise nothing. Any thread; takes no wConfMutex.
void ClearOutputsIfPending();

// Test seam: told of every call of the two functions above, at its very start and on the
// calling thread, with the id of ActiveGame (DefaultGameId without one) and the DataValid of
// CurrentTelemetry. Null removes it.
enum EngineCall : uint32_t { EngineCallUpdate = 0, EngineCallClearOutputs = 1 };
using EngineCallObserver = void (*)(EngineCall call, uint32_t gameId, uint8_t dataValid);
void SetEngineCallObserver(EngineCallObserver observer);

// Where the engine's texts go: the car name to the main window, the debug values to the debug
// view, each by a synchronous MsgSetItemText. A test hook takes them instead; null restores
// the windows.
enum EngineTextWindow : uint32_t { EngineTextMainWindow = 0, EngineTextDebugView = 1 };
using EngineTextHook = void (*)(EngineTextWindow window, uint32_t controlId, const char* text);
void SetEngineTextHook(EngineTextHook hook);

// The engine's start values (tests only; the hooks are kept).
void ResetTelemetryEngineForTests();
