// Thrustmaster PC-Racer wheels (044F:B689 and B696): a 6-byte LED report (60 00 41 02, then the
// 16-bit LED mask, low byte first) and a 5-byte brightness report (60 00 41 10, brightness).
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int TmLedReportLength = 6;
constexpr int TmBrightnessReportLength = 5;
constexpr int TmMaskByte = 4;  // bytes 4 and 5: the LED mask
constexpr uint32_t TmDataInterval = 20;  // ms between two LED reports

struct TmDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t ledReport[TmLedReportLength];
    uint8_t lastSentLedReport[TmLedReportLength];
    uint8_t brightnessReport[TmBrightnessReportLength];
    uint32_t lastSendTime;
};

extern std::vector<TmDevice*> TmDevices;
extern uint32_t TmPresentCount;

// Registers the wheel (with the "TS-PC Racer" status after it) and makes its record, appended to
// TmDevices; false when it could not register.
bool CreateTmDevice(const HidSlot& slot, uint32_t deviceIndex);

// The LED report when it changed and 20 ms have passed since the last write; false when the
// write failed (logged; not retried until the report changes).
bool SendTmReport(TmDevice* device);
// LED mask 0; with the write flag written at once unless output is disabled. Always true.
bool ShutOffTmDevice(TmDevice* device, bool write);
// Brightness 100 / (255 / value) in integer division, the value taken as 1 to 255 (0 gives 0,
// above 255 gives 100); a result that differs from the report's is stored and written.
void SetTmBrightness(TmDevice* device, uint32_t value);
// One output element into the LED report (see ApplyOutputElements).
void RenderTmElement(TmDevice& device, ElementView& view);
// One step of the start-up animation on every wheel: one LED of sixteen.
void PlayTmIntroStep(uint32_t step, bool testPattern);
