#include "engine_state.h"

uint8_t GearChanged = 0;
uint8_t PitFlashActive = 0;
uint8_t PitFlashPhase = 0;
uint8_t ShiftFlashOn = 0;
uint32_t BrakeRumbleLevel = 0;
uint32_t EngineRumbleLevel = 0;
uint32_t ShiftRumbleLevel = 0;
uint8_t BrakeWheelRumbleOn = 0;
uint8_t BrakePedalRumbleOn = 0;
uint8_t EngineRumbleOn = 0;
uint8_t ShiftRumbleOn = 0;
uint32_t WheelAngle = StartWheelAngle;
