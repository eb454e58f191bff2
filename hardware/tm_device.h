// Thrustmaster PC-Racer wheels (044F:B689 and B696).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct TmDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<TmDevice*> TmDevices;
extern uint32_t TmPresentCount;

// Made by EnumerateDevices once the device has registered; appended to TmDevices.
TmDevice* CreateTmDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every Thrustmaster wheel whose output is enabled.
bool ShutOffTmDevices();
