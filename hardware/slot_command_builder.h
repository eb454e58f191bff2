// Turns one mapping slot of a device (which function on which digit, channel or LED) and the
// live telemetry into the output elements of a DeviceCommand. The telemetry engine calls it up
// to three times per device and update, on the update's thread and under wConfMutex; the state
// below is touched by nothing else.
#pragma once

#include <cstdint>

#include "hardware/device_command.h"

constexpr uint32_t LapTimeHoldMs = 5000;    // a finished lap's time stays shown this long
constexpr uint32_t GearDisplayHoldMs = 800;  // speed-and-gear shows the gear this long after a change
constexpr uint32_t InSimLapTimeLeadMs = 50;  // the running InSim lap time is shown this much ahead

// Lap-time display: the finished lap's time while LapTimeHold is set, else the running time.
extern float ShownLastLapTime;
extern uint8_t LastLapPending;
extern float ShownLapTime;
// The same for InSim data, which give lap times in milliseconds and no running time: that is
// counted on the tick count from the lap change.
extern uint32_t InSimLapStartTick;
extern uint8_t InSimLapClockStarted;  // InSimLapStartTick has been set
extern uint32_t InSimLapSeen;
extern uint32_t InSimLapElapsedMs;
extern uint8_t InSimLapPending;
// InSim sector counter: 1 after a lap change, one more for every new split time.
extern uint32_t InSimSectorCount;
extern uint32_t InSimSplitSeen;

// The caller has set the command's code (DevCmdApplyElements), device index, serial prefix and
// element count and zeroed the rest. Fills one element per pair of slots[group][slot] of
// DeviceSettingsTable[deviceIndex], at most 64, and sets the element count to the number
// filled. For the generic Fanatec wheel in the on-phase of the pit-limiter flash the command
// becomes DevCmdDeviceOff without elements. A device, group or slot that does not exist gives
// no elements. The stored mapping is only read.
void BuildSlotCommand(DeviceCommand& command, uint32_t deviceIndex, uint32_t group, uint32_t slot);
