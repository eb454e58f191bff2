// Hardcore Simracing 8 Segment displays (04D8:6909), called HCSIM.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct HcsimDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
};

extern std::vector<HcsimDevice*> HcsimDevices;
extern uint32_t HcsimPresentCount;

// Made by EnumerateDevices once the device has registered; appended to HcsimDevices.
HcsimDevice* CreateHcsimDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every HCSIM display whose output is enabled.
bool ShutOffHcsimDevices();
