// SimDash dashboards (16D0:06C4 with 65-byte output reports): twelve 7-segment digit
// positions, a 32-character LCD with a settable backlight colour, fifteen rev LEDs and a few
// indicator LEDs, all in one 54-byte data report; brightness and sleep go in reports of their
// own type.
#pragma once

#include <cstdint>
#include <vector>

#include "app/clock.h"
#include "hardware/device_discovery.h"
#include "hardware/product_ids.h"

constexpr int SimDashReportLength = 54;
constexpr int SimDashDigitCount = 12;
constexpr int SimDashTextLength = 32;
constexpr int SimDashRevLedCount = 15;
constexpr int SimDashGearCodeCount = 11;
constexpr uint32_t SimDashSendIntervalMs = 50;

// Report types (byte 1).
constexpr uint8_t SimDashDataType = 0x81;
constexpr uint8_t SimDashBrightnessType = 0x85;
constexpr uint8_t SimDashSleepType = 0x86;

// Bytes of the data report.
constexpr int SimDashTypeByte = 1;
constexpr int SimDashRevLedByte = 8;     // LEDs 0 to 7; byte 9 holds LEDs 8 to 14
constexpr int SimDashIndicatorByte = 13;
constexpr int SimDashGearByte = 14;
constexpr int SimDashColourByte = 18;    // red, green, blue
constexpr int SimDashActiveByte = 21;    // 1 in every report sent
constexpr int SimDashTextByte = 22;      // the 32 LCD characters
// Bit 6 of bytes 9 and 14 drives an indicator LED: the rev-light and gear writers keep it.
constexpr uint8_t SimDashIndicatorBit = 0x40;
constexpr uint8_t SimDashDecimalPoint = 0x08;
constexpr uint8_t SimDashDefaultColour = 0xAF;
// First digit or text position of the LCD text: text position p is report byte 10 + p.
constexpr uint32_t SimDashFirstTextPosition = 12;
constexpr uint32_t SimDashLastTextPosition = SimDashFirstTextPosition + SimDashTextLength - 1;
constexpr int SimDashTextPositionBase = 10;

// Glyphs of the 7-segment positions (a dark position is 0); bit 3 is the position's decimal
// point.
extern const DigitGlyphs SimDashDigitGlyphs;
extern const uint8_t SimDashLetterGlyphs[26];  // A to Z
// The gear digit by gear code (0 reverse, 1 neutral, 2 first gear ...); above the table 0x80.
extern const uint8_t SimDashGearGlyphs[SimDashGearCodeCount];
// Report byte of each digit position 0 to 11.
extern const uint8_t SimDashDigitByte[SimDashDigitCount];

struct SimDashLedBit {
    uint8_t byte;
    uint8_t bit;
};
// Report byte and bit of each rev LED 0 to 14.
extern const SimDashLedBit SimDashRevLedBits[SimDashRevLedCount];

struct SimDashDevice {
    char serial[25];  // the first 24 characters of the slot's serial
    uint32_t deviceIndex;
    HidDevice* device;  // the slot's output device
    uint16_t productId;
    uint8_t colourSet;  // 1 once the output pass has set a colour
    uint8_t colour[3];  // red, green, blue
    uint8_t dataReport[SimDashReportLength];
    uint8_t brightnessReport[SimDashReportLength];
    uint8_t lastSentReport[SimDashReportLength];
    uint32_t lastSendTime;  // tick of the output pass's last send of this device
};

extern std::vector<SimDashDevice*> SimDashDevices;
extern uint32_t SimDashPresentCount;

// The twelve digit positions of the data report.
DigitRow SimDashDigits(SimDashDevice* device);

// The characters of a text into the LCD from text position `position` on; characters that
// would fall outside the LCD's positions (12 to 43) are dropped.
void SetSimDashText(SimDashDevice* device, uint64_t position, const char* text);

// Registers the device and makes its record, appended to SimDashDevices; sends the sleep
// report, then the blank data report. False when it could not register.
bool CreateSimDashDevice(const HidSlot& slot, uint32_t deviceIndex);

// Writes the data report when it differs from the copy last written (which it becomes first,
// so a failed write is not repeated while the content stays). Nothing while the device's
// output is disabled. No interval test: the output pass keeps the 50 ms. False when the write
// failed (logged).
bool SendSimDashReport(SimDashDevice* device);
// The output pass's send of one SimDash: nothing until 50 ms have passed since its last send
// pass; then SendSimDashReport, and the pass's tick becomes the last send time whether or
// not anything was written. False when the write failed.
bool SendSimDashWhenDue(SimDashDevice* device);
// Blanks digits, LEDs and text and puts the record's colour back; with `write` the report goes
// out at once, also while output is disabled, and becomes the last sent copy. False when the
// write failed (logged).
bool ShutOffSimDashDevice(SimDashDevice* device, bool write);
// Sends the device the sleep report on the way out (not while its output is disabled); false
// when the write failed.
bool SendSimDashSleepReport(SimDashDevice* device);

// Sets the brightness and writes the brightness report when the value changed (or is above
// 255), unless output is disabled.
void SetSimDashBrightness(SimDashDevice* device, uint32_t brightness);
// One output element into the data report (see ApplyOutputElements).
void RenderSimDashElement(SimDashDevice& device, ElementView& view);
// The gear digit by gear code, keeping the indicator LED in bit 6 of its byte.
void SetSimDashGearDigit(SimDashDevice* device, uint32_t gearCode);
// The rev LEDs by style (RevLightStyle 99 to 106) and rev percentage; the KERS value and
// maximum feed style 106. Keeps the indicator LED of byte 9.
void SetSimDashRevLeds(SimDashDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMax);
// Writes `digits` decimal digits of `value`, the first one of weight divisor / 10, at digit
// positions from `position` (0 to 11; positions beyond 11 are dropped) or, from position 12
// on, as text into the LCD. With `blankLeadingZeros` leading zeros stay dark (blanks).
void FormatSimDashNumber(SimDashDevice* device, uint32_t divisor, uint32_t value, uint32_t digits, uint32_t position,
                         bool blankLeadingZeros);
// The clock (hours, blinking colon, minutes, day and month) on every SimDash whose clock is
// enabled, sent at once.
void SetSimDashTimeText(const LocalClockTime& time);
// One step of the start-up animation on every SimDash: the product word, the rev LEDs adding up.
void PlaySimDashIntroStep(uint32_t step, bool testPattern);
