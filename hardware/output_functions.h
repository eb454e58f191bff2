// The output function codes an OutputElement carries: what a digit group, LED bank or motor of
// a device shows. The numeric ones equal the mode ids of the display-mode table; the digit
// count in a name is the row's. Stored device records hold these numbers, so they never change.
#pragma once

#include <cstdint>

#include "hardware/rev_light_styles.h"

enum OutputFunction : uint32_t {
    OutFnBrightness = 0,
    OutFnSteeringRange = 1,
    OutFnWheelRumble = 2,
    OutFnPedalRumble = 3,
    OutFnLedMask = 4,
    OutFnRevLights = 5,
    OutFnGear = 6,
    OutFnSpeedGear = 7,
    OutFnFakeRevs = 8,
    OutFnGearRevs = 9,
    OutFnSpeed = 10,
    OutFnSpeedNoZeros = 11,
    OutFnLaps3 = 12,
    OutFnLaps4 = 13,
    OutFnLaps3NoZeros = 14,
    OutFnLaps4NoZeros = 15,
    OutFnPosition = 16,
    OutFnPositionNoZeros = 17,
    OutFnRpm4 = 18,
    OutFnRpm5 = 19,
    OutFnRpm4NoZeros = 20,
    OutFnRpm5NoZeros = 21,
    OutFnFuelPercent = 22,
    OutFnFuelPercentNoZeros = 23,
    OutFnFuel3 = 24,
    OutFnFuel3NoZeros = 25,
    OutFnFuel4 = 26,
    OutFnFuel4NoZeros = 27,
    OutFnFuel5 = 28,
    OutFnFuel5NoZeros = 29,
    OutFnSector = 30,
    OutFnSectorTime = 31,
    OutFnLapTime6 = 32,
    OutFnDeltaToBest6 = 33,
    OutFnTurbo = 34,
    OutFnBrakeTempFL = 35,  // to 38: FL, FR, RL, RR
    OutFnBrakeTempRR = 38,
    OutFnTyreTempFL = 39,  // to 42
    OutFnTyreTempRR = 42,
    OutFnTyrePressureFL = 43,  // to 46
    OutFnTyrePressureRR = 46,
    OutFnOilTemp = 47,
    OutFnOilPressure = 48,
    OutFnWaterTemp = 49,
    OutFnWaterPressure = 50,
    OutFnFuelPressure = 51,
    OutFnFuelMax3 = 52,
    OutFnFuelMax4 = 53,
    OutFnFuelMax5 = 54,
    OutFnTotalCars = 55,
    OutFnTotalLaps = 56,
    OutFnEngineTemp = 57,
    OutFnDeltaToSessionBest6 = 58,
    OutFnDeltaToOptimal6 = 59,
    OutFnDeltaToSessionOptimal6 = 60,
    OutFnErsRemaining = 61,
    OutFnErsMax = 62,
    OutFnGearDisplay = 63,
    OutFnDeltaToSessionBest4 = 64,
    OutFnDeltaToOptimal4 = 65,
    OutFnDeltaToSessionOptimal4 = 66,
    OutFnDeltaToBest4 = 67,
    OutFnRpmTens = 68,
    OutFnRpmTensNoZeros = 69,
    OutFnRpmHundreds = 70,
    OutFnRpmHundredsNoZeros = 71,
    OutFnDeltaToSessionBest3 = 72,
    OutFnDeltaToOptimal3 = 73,
    OutFnDeltaToSessionOptimal3 = 74,
    OutFnDeltaToBest3 = 75,
    OutFnLapTime8 = 76,
    OutFnDeltaToSessionBest7 = 77,
    OutFnDeltaToOptimal7 = 78,
    OutFnDeltaToSessionOptimal7 = 79,
    OutFnDeltaToBest7 = 80,
    OutFnLcdColour = 81,
    OutFnBrakeBias = 82,
    OutFnLastLapTime = 83,
    OutFnBestLapTime = 84,
    OutFnEngineRumble = 85,
    OutFnDiffEntry = 86,
    OutFnThrottleShape = 87,
    OutFnMgukRegenGain = 88,
    OutFnMgukDeploy = 89,
    OutFnDiffPreload = 90,
    OutFnDiffExit = 91,
    OutFnEngineMap = 92,
    OutFnAbsSetting = 93,
    OutFnReportByte = 94,
    OutFnTractionControl = 95,
    OutFnTractionControl2 = 96,
    OutFnTyreWearFL = 97,  // to 100
    OutFnTyreWearRR = 100,
    OutFnStoredEnergy = 101,
    OutFnSafetyCar = 102,
    OutFnDrsActive = 103,
    OutFnPitLimiter = 104,
};

// The LED mask (function 4) travels in the element's `mask`. Rev lights (function 5): `argument`
// is a style 99 to 106 (the device's revledtype + 99) with the percentage in `value`, or
// RevLightCustomMask when `mask` carries the custom table's LEDs. A mask is never copied into
// `value`, where a float would round the higher LEDs, so `value` stays 0 beside one.

struct AddressedRecords;
struct DeviceCommand;

// The apply code of the output pass: every element of the command, in order, rendered into the
// report buffers of each addressed record by its kind's entry (brightness by the entry's
// brightness function); a function a kind does
// not show leaves its buffers as they were. Nothing is written to a device here but the
// brightness and steering-range packets. Never more than the 64 elements the command holds are
// read. Each element is rendered from a copy of its own: some renderings raise its digit count
// for the rules (and the kinds) that follow them, and the sender's command stays as it was.
void ApplyOutputElements(const DeviceCommand& command, const AddressedRecords& records);
