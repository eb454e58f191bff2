// Hardcore Simracing 8 Segment displays (04D8:6909), called HCSIM: a 64-byte report, 00 10,
// eight display characters (character codes) in bytes 2 to 9, the rev bar (lit segments 0 to
// 8) in byte 11 and the indicator LEDs in byte 12.
#pragma once

#include <cstdint>
#include <vector>

#include "app/clock.h"
#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int HcsimReportLength = 64;
constexpr int HcsimCharacterByte = 2;
constexpr int HcsimCharacterCount = 8;
constexpr uint32_t HcsimDataInterval = 10;  // ms between two reports

struct HcsimDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t report[HcsimReportLength];
    uint8_t lastSentReport[HcsimReportLength];
    uint32_t lastSendTime;
};

extern std::vector<HcsimDevice*> HcsimDevices;
extern uint32_t HcsimPresentCount;

// Registers the device and makes its record, appended to HcsimDevices; false when it could
// not register.
bool CreateHcsimDevice(const HidSlot& slot, uint32_t deviceIndex);

// The report when it changed and 10 ms have passed since the last write; false when the write
// failed (logged; not retried until the report changes).
bool SendHcsimReport(HcsimDevice* device);
// Characters blank, bytes 10 to 12 = 0; with the write flag written at once unless output is
// disabled. Always true.
bool ShutOffHcsimDevice(HcsimDevice* device, bool write);
// `digitCount` decimal digits of `value` as the characters "0" to "9" into the display from
// character `position` on (see WriteDigits).
void FormatHcsimNumber(HcsimDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                       bool blankLeadingZeros);
// The clock on every HCSIM whose clock is enabled: two blanks, HHMM, two blanks; sent.
void SetHcsimTimeText(const LocalClockTime& time);
// One output element into the report (see ApplyOutputElements).
void RenderHcsimElement(HcsimDevice& device, ElementView& view);
// One step of the start-up animation on every HCSIM: the product word.
void PlayHcsimIntroStep(uint32_t step, bool testPattern);
