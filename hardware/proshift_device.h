// SymProjects PROSHIFT (04D8:8AB1).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct ProShiftDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<ProShiftDevice*> ProShiftDevices;
extern uint32_t ProShiftPresentCount;

// Made by EnumerateDevices once the device has registered; appended to ProShiftDevices.
ProShiftDevice* CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every PROSHIFT whose output is enabled.
bool ShutOffProShiftDevices();
