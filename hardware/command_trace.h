// The telemetry engine, the learned controls and the settings broadcast hand their commands to
// the output pass through here, so that a test can see each command they send (the bytes that
// reach a device show only what the pass made of them).
#pragma once

#include "hardware/device_command.h"

// Tells the trace, then follows the calling rule (SendDeviceCommand).
void SendTracedCommand(const DeviceCommand& command);
// For a sender that waits for HardwareMutex once around several commands: tells the trace,
// then runs the pass when `held` (the sender's wait succeeded); otherwise drops the command.
void ExecuteTracedCommand(const DeviceCommand& command, bool held);

// Test seam: told of every command just before it goes. Null removes it.
using DeviceCommandTrace = void (*)(const DeviceCommand& command);
void SetDeviceCommandTrace(DeviceCommandTrace trace);
