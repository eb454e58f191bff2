#include "hardware/command_trace.h"

#include <atomic>

namespace {
std::atomic<DeviceCommandTrace> commandTrace{nullptr};
}  // namespace

void SendTracedCommand(const DeviceCommand& command) {
    if (DeviceCommandTrace trace = commandTrace.load()) trace(command);
    SendDeviceCommand(command);
}

void ExecuteTracedCommand(const DeviceCommand& command, bool held) {
    if (DeviceCommandTrace trace = commandTrace.load()) trace(command);
    if (held) ExecuteDeviceCommand(command);
}

void SetDeviceCommandTrace(DeviceCommandTrace trace) { commandTrace = trace; }
