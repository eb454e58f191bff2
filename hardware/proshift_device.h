// SymProjects PROSHIFT (04D8:8AB1): a 64-byte report (00 01, then the LED bytes) written every
// 20 ms while send commands arrive, changed or not; no copy of the last report is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int ProShiftReportLength = 64;
constexpr uint32_t ProShiftInterval = 20;  // ms between two reports

struct ProShiftDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t report[ProShiftReportLength];
    uint32_t lastSendTime;
    uint8_t writeFailing;  // set while the report's writes fail, so that a run of them is logged once
};

extern std::vector<ProShiftDevice*> ProShiftDevices;
extern uint32_t ProShiftPresentCount;

// Registers the device and makes its record, appended to ProShiftDevices; false when it could
// not register.
bool CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex);

// The report whenever 20 ms have passed since the last write; false when the write failed
// (a run of failed writes is logged once; the next send writes again).
bool SendProShiftReport(ProShiftDevice* device);
// Bytes 2 to 63 = 0; with the write flag written at once unless output is disabled. Always true.
bool ShutOffProShiftDevice(ProShiftDevice* device, bool write);
// One output element into the report (see ApplyOutputElements).
void RenderProShiftElement(ProShiftDevice& device, ElementView& view);
// One step of the start-up animation on every PROSHIFT: one LED of sixteen.
void PlayProShiftIntroStep(uint32_t step, bool testPattern);
