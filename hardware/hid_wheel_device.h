// Steering wheels with rev LEDs driven by a 10-byte HID report: Logitech G27, G29, G923 and
// Momo (vendor 046D), Steelseries SRW-S1 (vendor 1038).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

struct HidWheelDevice {
    uint32_t deviceIndex;
    char serial[260];
    HidDevice* device;  // the slot's output device
    uint16_t vendorId;
    uint16_t productId;
};

extern std::vector<HidWheelDevice*> HidWheelDevices;
extern uint32_t HidWheelPresentCount;

// Called by EnumerateDevices for vendors 046D and 1038: tries every model; a model that
// matches shows its name in the "Wheel:" status, registers under its model name and makes its
// record. True when a model matched.
bool SetUpHidWheels(const HidSlot& slot, uint32_t deviceIndex);
// Clears the LEDs; with the write flag writes the report unless output is disabled.
bool ShutOffHidWheel(HidWheelDevice* wheel, bool write);
