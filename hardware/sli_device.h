// SLI shift-light and display units of vendor 1DD2: the SLI-M (0102), SLI-PRO (0103) and
// SLI-F1 (1110). One 54-byte data report drives the rev LEDs, eleven further LEDs, the gear
// digit and the character positions; two more 54-byte reports set the brightness.
#pragma once

#include <cstdint>
#include <vector>

#include "app/clock.h"
#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int SliReportLength = 54;
constexpr int SliGearByte = 2;
constexpr int SliRevLedByte = 3;  // rev LED i is byte 3 + i on every model
constexpr int SliOtherLedCount = 11;
constexpr int SliBrightnessGroupCount = 5;
constexpr uint32_t SliDataInterval = 10;  // ms between two data reports

struct SliDevice {
    char serial[260];
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    int32_t lastGlobalBrightness;
    uint8_t dataReport[SliReportLength];
    uint8_t lastSentDataReport[SliReportLength];
    uint8_t globalBrightnessReport[SliReportLength];      // 00 02, brightness in byte 2
    uint8_t individualBrightnessReport[SliReportLength];  // 00 04, the five groups in bytes 2 to 28
    uint32_t lastSendTime;
};

// Where a model keeps its LEDs and characters in the data report, from the kind's model facts.
// The SLI-F1 has two more rev LEDs, and everything behind them lies two bytes further on.
struct SliGeometry {
    uint32_t revLeds;        // 13 or 15, from byte 3
    uint32_t otherLedByte;   // the first of the eleven other LEDs: 16 or 18
    uint32_t characterByte;  // character position 0: 27 or 29
    uint32_t characters;     // 12 or 8
};
SliGeometry SliModelGeometry(uint16_t productId);

extern std::vector<SliDevice*> SliDevices;
extern uint32_t SliPresentCount;
// The brightness of groups 1 to 5 (index 0 to 4), shared by every SLI device; 255 at program
// start, kept across re-enumerations.
extern uint32_t SliBrightnessGroups[SliBrightnessGroupCount];

// Called by EnumerateDevices for vendor 1DD2 with the current DeviceCount. False unless the
// product id is an SLI's; otherwise registers the device, shows its product string in the
// "Display:" status and makes its record.
bool AddSliDevice(const HidSlot& slot, uint32_t deviceIndex, uint16_t productId);

// The character positions of the device's model (from byte 27, on the SLI-F1 from byte 29).
DigitRow SliCharacters(SliDevice* device);
// The byte of character position `position`; null for a position the model does not have.
uint8_t* SliCharacter(SliDevice* device, uint64_t position);

// Writes the data report when it changed and 10 ms have passed since the last write. False
// when the write failed (logged; not retried until the report changes).
bool SendSliReport(SliDevice* device);
// Blanks the gear digit and the characters and clears every LED, by the model's byte map;
// with the write flag writes that report at once unless output is disabled. Always true.
bool ShutOffSliDevice(SliDevice* device, bool write);
// The rev LEDs by a rev-light style (99 to 106) from a percentage; the KERS value and maximum
// feed style 106 only. Other styles change nothing.
void SetSliRevLeds(SliDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMaximum);
// `digitCount` decimal digits of `value` as digit values 0 to 9 into the characters from
// `position` on (see WriteDigits).
void FormatSliNumber(SliDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                     bool blankLeadingZeros);
// The clock on every SLI-PRO and SLI-F1 whose clock is enabled (the SLI-M shows none), sent.
void SetSliTimeText(const LocalClockTime& time);
// One step (0 to 24) of the start-up animation on every SLI device, sent.
void WriteSliInitReport(uint32_t step, bool testPattern);
// The global brightness report: a value that differs from the last one is stored and written.
void SetSliGlobalBrightness(SliDevice* device, uint32_t value);
// Group `group` (1 to 5) takes the value (FFFFFFFF changes nothing); the individual brightness
// report then carries all five groups and is written.
void SetSliGroupBrightness(SliDevice* device, uint32_t group, uint32_t value);
// The brightness element: argument 0 the global brightness, 1 to 5 a group, others nothing.
void SetSliBrightness(SliDevice* device, uint32_t argument, uint32_t value);
// One output element into the data report (see ApplyOutputElements).
void RenderSliElement(SliDevice& device, ElementView& view);
