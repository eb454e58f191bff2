// SimPrecision Formula Rims (1DD2:0202 and 2011), called SP.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct SpDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<SpDevice*> SpDevices;
extern uint32_t SpPresentCount;

// Made by EnumerateDevices once the device has registered; appended to SpDevices.
SpDevice* CreateSpDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every Formula Rim whose output is enabled.
bool ShutOffSpDevices();
