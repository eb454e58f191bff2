// SymProjects PROSHIFT (04D8:8AB1): a 64-byte report (00 01, then the LED bytes) written every
// 20 ms while send commands arrive, changed or not; no copy of the last report is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"

constexpr int ProShiftReportLength = 64;
constexpr uint32_t ProShiftInterval = 20;  // ms between two reports

struct ProShiftDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t report[ProShiftReportLength];
    uint32_t lastSendTime;
};

extern std::vector<ProShiftDevice*> ProShiftDevices;
extern uint32_t ProShiftPresentCount;

// Made by EnumerateDevices once the device has registered; appended to ProShiftDevices.
ProShiftDevice* CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex);

// The report whenever 20 ms have passed since the last write; false when the write failed
// (logged; the next interval writes again).
bool SendProShiftReport(ProShiftDevice* device);
// Bytes 2 to 63 = 0; with the write flag written at once unless output is disabled. Always true.
bool ShutOffProShiftDevice(ProShiftDevice* device, bool write);
// Every PROSHIFT off, written. Always true.
bool ShutOffProShiftDevices();
