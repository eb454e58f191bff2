// The current car's own rev-light steps: per gear code up to 30 rpm thresholds, each lighting
// one rev LED once it is reached. Filled from the car profile's "customRPM" lists on a car change.
#pragma once

#include <cstdint>

constexpr int CustomRpmGearRows = 20;  // gear codes 0 (reverse) to 19
constexpr int CustomRpmSteps = 30;

// Row 0 doubles as the fallback row: an empty (0) entry of the current gear's row is taken
// from it. Only the telemetry engine changes the table and CustomRpmInUse, on a car change.
extern uint32_t CustomRpmTable[CustomRpmGearRows][CustomRpmSteps];
// The current car's table is in use: the rev lights show its steps instead of a style.
extern uint8_t CustomRpmInUse;

// Fills one row from an attribute of CurrentCarProfile holding "rpm->rpm->...": the numbers go
// to the row's first entries and the entries behind them keep their values. An empty or
// missing attribute, or a single number, leaves the row alone. Numbers beyond the row's 30
// entries, and rows beyond the table, have no place and are dropped with a log line.
void ParseCustomRpmList(const char* attributeName, uint32_t row);

// The rev LEDs the table lights at this rpm: bit k is set when threshold k of the gear's row (or
// of row 0 where the gear's is empty) is not 0 and the whole rpm reached it. A gear code
// outside the table has only row 0.
uint32_t CustomRevMask(int32_t gearCode, float rpm);
