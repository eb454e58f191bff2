// What the telemetry engine works out for the current update and the slot command builder reads
// while the same update runs: on the update's thread, under wConfMutex. Only the engine writes
// these.
#pragma once

#include <cstdint>

constexpr uint32_t StartWheelAngle = 900;

extern uint8_t GearChanged;     // GearCode differs from the previous update's
extern uint8_t PitFlashActive;  // the pit limiter is on and its lights flash
extern uint8_t PitFlashPhase;   // the pit-limiter flash phase; kept while the flash is off
extern uint8_t ShiftFlashOn;    // an upshift is due and the shift flash is in its on-phase

// Rumble of this update: levels 0 to 100 and whether each source is switched on.
extern uint32_t BrakeRumbleLevel;
extern uint32_t EngineRumbleLevel;
extern uint32_t ShiftRumbleLevel;
extern uint8_t BrakeWheelRumbleOn;
extern uint8_t BrakePedalRumbleOn;
extern uint8_t EngineRumbleOn;
extern uint8_t ShiftRumbleOn;

// Steering range in degrees; the last car value of 90 or more, StartWheelAngle before any.
extern uint32_t WheelAngle;
