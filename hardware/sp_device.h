// SimPrecision Formula Rims (1DD2:0202 and 2011), called SP: a 31-byte report with three
// characters in bytes 2 to 4 (digits as values 0 to 9, letters and blanks as character codes)
// and nine rev LEDs in bytes 5 to 13, one byte each.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int SpReportLength = 31;
constexpr int SpCharacterByte = 2;
constexpr int SpCharacterCount = 3;
constexpr int SpRevLedByte = 5;
constexpr int SpRevLedCount = 9;
constexpr uint32_t SpDataInterval = 10;  // ms between two reports

struct SpDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t report[SpReportLength];
    uint8_t lastSentReport[SpReportLength];
    uint32_t lastSendTime;
};

extern std::vector<SpDevice*> SpDevices;
extern uint32_t SpPresentCount;

// Registers the device and makes its record, appended to SpDevices; false when it could not
// register.
bool CreateSpDevice(const HidSlot& slot, uint32_t deviceIndex);

// The report when it changed and 10 ms have passed since the last write; false when the write
// failed (logged; not retried until the report changes).
bool SendSpReport(SpDevice* device);
// Characters blank, bytes 5 to 15 (LEDs, rumble) 0, bytes 16 to 30 as they are; with the write
// flag written at once unless output is disabled. Always true.
bool ShutOffSpDevice(SpDevice* device, bool write);

// `digitCount` decimal digits of `value` as digit values into the characters from `position`
// on (see WriteDigits).
void FormatSpNumber(SpDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                    bool blankLeadingZeros);
// The gear in characters `position` and `position` + 1: "r", "n" or the gear number (two
// digits from the tenth gear on, else a blank and one digit).
void SetSpGearCode(SpDevice* device, uint64_t position, uint32_t gearCode);
// The nine rev LEDs by a rev-light style (99 to 106; 105 changes nothing) from a percentage;
// the KERS value and maximum feed style 106 only.
void SetSpRevLeds(SpDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMaximum);
// One output element into the report (see ApplyOutputElements).
void RenderSpElement(SpDevice& device, ElementView& view);
// One step of the start-up animation on every rim: "SLI" (with the test pattern "888") and the
// rev LEDs adding up.
void PlaySpIntroStep(uint32_t step, bool testPattern);
