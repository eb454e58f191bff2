// GP2 and GPE steering-wheel displays (1DD2:0C17, 2010 and 2012; the release tells them apart).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct Gp2Device {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
};

extern std::vector<Gp2Device*> Gp2Devices;
extern uint32_t Gp2PresentCount;

// Made by EnumerateDevices once the device has registered; appended to Gp2Devices.
Gp2Device* CreateGp2Device(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every GP2 whose output is enabled.
bool ShutOffGp2Devices();

struct GpeDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t release;
    uint16_t productId;
};

extern std::vector<GpeDevice*> GpeDevices;
extern uint32_t GpePresentCount;

// Made by EnumerateDevices once the device has registered; appended to GpeDevices.
GpeDevice* CreateGpeDevice(const HidSlot& slot, uint32_t deviceIndex);
// Writes the off report to every GPE whose output is enabled.
bool ShutOffGpeDevices();
