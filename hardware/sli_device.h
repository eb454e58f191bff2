// SLI shift-light and display units of vendor 1DD2: the SLI-M (0102), SLI-PRO (0103) and
// SLI-F1 (1110).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct SliDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<SliDevice*> SliDevices;
extern uint32_t SliPresentCount;

// Called by EnumerateDevices for vendor 1DD2 with the current DeviceCount. False unless the
// product id is an SLI's; otherwise registers the device, shows its product string in the
// "Display:" status and makes its record.
bool AddSliDevice(const HidSlot& slot, uint32_t deviceIndex, uint16_t productId);
// Clears the report; with the write flag writes the off report unless output is disabled.
bool ShutOffSliDevice(SliDevice* device, bool write);
