// SimPrecision Wheel Displays of vendor 16D0 (product 0C17): GP2SP below release 0300, GP2SP-64 from it on.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct Gp2SpDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
};

extern std::vector<Gp2SpDevice*> Gp2SpDevices;
extern uint32_t Gp2SpPresentCount;

// Made by EnumerateDevices once the device has registered; appended to Gp2SpDevices.
Gp2SpDevice* CreateGp2SpDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every GP2SP whose output is enabled.
bool ShutOffGp2SpDevices();

struct Gp2Sp64Device {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
};

extern std::vector<Gp2Sp64Device*> Gp2Sp64Devices;
extern uint32_t Gp2Sp64PresentCount;

// Made by EnumerateDevices once the device has registered; appended to Gp2Sp64Devices.
Gp2Sp64Device* CreateGp2Sp64Device(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every GP2SP-64 whose output is enabled.
bool ShutOffGp2Sp64Devices();
