// Fanatec wheel bases, wheels and pedals (vendor ids 0EB7, 02CA and 1209).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct FanatecDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;   // the slot's output device
    uint16_t productId;  // after mapping: 0005 becomes 0E04, DAA0 becomes 038E
    uint8_t wheelBase;   // 0001, 0004, 0006, 0007, 038E, 0E03, 0E04
    uint32_t rimId;
};

extern std::vector<FanatecDevice*> FanatecDevices;
extern uint32_t FanatecPresentCount;

// Called by EnumerateDevices for the first collection of a Fanatec interface. False for a
// product id of no Fanatec kind; otherwise registers the device as its kind does (pedals
// after the "Pedals:" status, wheel bases with their rim id, the other wheels as 9999 before
// the "Wheel:" status) and makes its record.
bool RegisterFanatecDevice(const HidSlot& slot, uint32_t deviceIndex);
// Clears the command blocks; with the write flag writes the off packets unless output is
// disabled.
bool ClearFanatecOutputs(FanatecDevice* device, bool write);
