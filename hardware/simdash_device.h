// SimDash dashboards (16D0:06C4 with 65-byte output reports).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct SimDashDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<SimDashDevice*> SimDashDevices;
extern uint32_t SimDashPresentCount;

// Made by EnumerateDevices once the device has registered; appended to SimDashDevices.
SimDashDevice* CreateSimDashDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every SimDash, also to those whose output is disabled.
bool ShutOffSimDashDevices();
// Sends the device the sleep report on the way out; false when the write failed.
bool SendSimDashSleepReport(SimDashDevice* device);
