// The settings state that telemetry, connection and output code read: loaded from the game
// profile (LoadProfileSettings) and edited by the main window. The telemetry engine reads it on
// the reader threads while it holds wConfMutex.
#pragma once

#include <cstdint>
#include <string>

constexpr int ControlTextLength = 260;

extern uint32_t ShiftLightsFrequency;  // ms; 0 = steady light
extern uint32_t RpmPercent;
extern uint8_t FlashBrackets;
extern uint32_t PitLightsFrequency;   // ms
extern uint32_t FuelEmptyFrequency;   // ms
extern uint32_t FuelEmptyPercentage;  // percent
extern uint32_t BrakeThreshold;
extern uint8_t RumbleBrakePedals;
extern uint8_t RumbleBrakeWheel;
extern uint8_t RumbleShift;
extern uint8_t RumbleEngine;
extern std::string InSimAddress;
extern std::string InSimPassword;  // in clear only in memory; the profile keeps it protected
extern int32_t InSimPort;
extern uint8_t InSimEnabled;
extern std::string OutGaugeAddress;
extern int32_t OutGaugePort;
extern std::string OutSimAddress;
extern int32_t OutSimPort;
extern char CarSwitchControlName[ControlTextLength];  // device text of the learned car switch
extern uint32_t CarSwitchControlId;

// Display units chosen in the main window from the global settings "units" and "temps".
extern uint8_t ImperialUnits;
extern uint8_t FahrenheitTemps;

// 1 while a real game's connection delivers data; the detection tick and the UDP receivers
// change it. Starts 1.
extern uint8_t GameRunning;

// The start values of all of the above, and an empty InSimPlayerTimes. The program has them
// from its data before the entry runs; tests call this to start from them again.
void InitSettingsDefaults();
