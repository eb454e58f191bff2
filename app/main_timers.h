// The main window's timers: their ids, the flash-phase and hold bytes their ticks toggle, and
// the one way to start or stop them from any thread. A Win32 timer may only be set on the
// thread that owns its window, while the telemetry engine asks for timers from the reader
// threads; so requests are noted here and carried out on the window's thread. Every start and
// stop of a main-window timer goes through StartMainTimer and StopMainTimer.
#pragma once

#include <atomic>
#include <cstdint>

enum MainTimerId : uint32_t {
    TimerUpdateCheck = 1,
    TimerHotPlug = 2,
    TimerGamePoll = 3,
    TimerReadSharedMemory = 4,
    TimerIdleClock = 5,
    TimerInputPoll = 6,
    TimerLedTest = 7,
    TimerShiftLightBlink = 1000,
    TimerPitLightBlink = 1001,
    TimerFuelLightBlink = 1002,
    TimerLapTimeHold = 2000,
    TimerGearDisplayHold = 2001,
    TimerVirtualAbsHold = 2002,
};

constexpr uint32_t FirstFlashTimer = 1000;
constexpr uint32_t FirstHoldTimer = 2000;
constexpr int PhaseByteCount = 10;

// Written on the UI thread by the ticks and read by the engine on the reader threads without a
// lock; each is a single byte, atomic so that the threads never race on it.
// Flash phases: element k belongs to timer 1000 + k.
extern std::atomic<uint8_t> FlashPhaseBytes[PhaseByteCount];
// Holds: element k belongs to timer 2000 + k; the engine sets one when it starts its timer.
extern std::atomic<uint8_t> HoldBytes[PhaseByteCount];

inline std::atomic<uint8_t>& ShiftLightBlink = FlashPhaseBytes[0];
inline std::atomic<uint8_t>& PitLightBlink = FlashPhaseBytes[1];
inline std::atomic<uint8_t>& FuelLightBlink = FlashPhaseBytes[2];
inline std::atomic<uint8_t>& LapTimeHold = HoldBytes[0];
inline std::atomic<uint8_t>& GearDisplayHold = HoldBytes[1];
inline std::atomic<uint8_t>& VirtualAbsHold = HoldBytes[2];

// The tick of a flash or hold timer: ids 2000 and above toggle their hold byte, ids 1000 and
// above their flash phase byte (0 becomes 1, anything else 0). False for any other id, which
// the caller's own tick handling then takes.
bool TogglePhaseByte(uint32_t timerId);
// All ten flash phase bytes and all ten hold bytes to 0.
void ResetPhaseBytes();

// Starts the timer with that period, or restarts a running one with it. Any thread.
void StartMainTimer(uint32_t timerId, uint32_t periodMs);
// Stops the timer; nothing happens when it does not run. Any thread.
void StopMainTimer(uint32_t timerId);

// Posted to the main window when requests wait; its handler calls ApplyMainTimerRequests.
constexpr uint32_t MsgApplyMainTimers = 0x8001;  // WM_APP + 1

// The window the timers belong to (an HWND), set once it exists and null when it is
// destroyed. Requests made before it exists wait and are carried out when it is set, which
// must happen on the window's own thread.
void AttachMainTimerWindow(void* window);
// Sets and kills the waiting timers on the window. The window's thread only.
void ApplyMainTimerRequests();

// Told of every start (period above 0) and every effective stop (period 0) as it is asked
// for, on the asking thread; tests record them. Null removes it.
using MainTimerHook = void (*)(uint32_t timerId, uint32_t periodMs);
void SetMainTimerHook(MainTimerHook hook);

// Forgets every request and running timer and detaches the window (tests only).
void ResetMainTimersForTests();
