// What the report writers of the device kinds share: the device's output and clock switches,
// the change-detecting, rate-limited data send, the immediate write of an off or brightness
// report, the decimal number writer and the clamped counts of the rev-light styles.
#pragma once

#include <cstdint>
#include <span>

#include "hardware/hid_transport.h"

constexpr uint8_t BlankCharacter = 0x20;

// The switches of the device's settings record; a device index without one counts as enabled.
bool DeviceOutputOff(uint32_t deviceIndex);
bool DeviceClockOff(uint32_t deviceIndex);

// How a kind sends its data report; the text is logged at that level when a write fails.
struct ReportSendRule {
    uint32_t intervalMs;
    uint32_t failureLevel;
    const char* failureText;
};

// Writes the report unless the device's output is disabled, it equals the last-sent copy or
// the rule's interval has not passed since the last send time; the copy takes the report
// before the write, so a failed write (logged, false) is not retried until the report changes.
// An empty `lastSent` keeps no copy: the report is written whenever the interval has passed.
// A successful write stores the tick count as the last send time.
bool SendReportWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                           std::span<uint8_t> lastSent, uint32_t& lastSendTime, const ReportSendRule& rule);

// Writes the report at once (no comparison, no interval) unless the device's output is
// disabled; a failure is logged at `level` and returns false.
bool WriteReportNow(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report, uint32_t level,
                    const char* failureText);

// An off report: written as WriteReportNow does; when it is written the last-sent copy (if the
// kind keeps one) takes its contents, so that the next data report is compared with what the
// device shows now and is written even when it equals the one before the switch-off.
bool WriteOffReport(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                    std::span<uint8_t> lastSent, uint32_t level, const char* failureText);

// The number writer of the character displays: `digitCount` decimal digits of `value` into
// `characters` from `position` on, digit i having the weight divisor / 10^(i+1) (a weight
// below 1 gives the digit 0), written as `zeroCode` + digit. With `blankLeadingZeros` every
// position but the last whose limit (divisor / 10, then / 10 per position) exceeds the value
// becomes a blank. Positions outside `characters` are dropped.
void WriteNumberDigits(std::span<uint8_t> characters, uint32_t divisor, uint32_t value, uint32_t digitCount,
                       uint64_t position, bool blankLeadingZeros, uint8_t zeroCode);

// A numbered field of a report that takes a raw number: `width` bytes (1, 2 or 4) from `byte`
// on, low byte first; a one-byte field takes the value's low byte.
struct NumberField {
    uint32_t number;  // position or channel
    uint8_t byte;
    uint8_t width;
};
// Stores the value in the field of `fields` with that number; none: nothing is written. Bytes
// outside the report are dropped.
void SetNumberField(std::span<uint8_t> report, std::span<const NumberField> fields, uint32_t number, uint32_t value);
// `width` bytes of the value, low byte first, from `offset` on; bytes outside the report dropped.
void StoreLittleEndian(std::span<uint8_t> report, uint64_t offset, uint32_t width, uint32_t value);

// LEDs `from` to `to` - 1 of a row of one byte per LED set to 1 (with `evenOnly` only those
// with an even index); indexes outside the row are dropped.
void LightLeds(std::span<uint8_t> leds, uint32_t from, uint32_t to, bool evenOnly = false);
// The three blocks of the block styles: LEDs [0, first) above 0 %, [first, second) above 33 %
// and [second, end) above 66 %; without `firstBlock` the first block is left as it is.
void LightLedBlocks(std::span<uint8_t> leds, uint32_t percent, uint32_t first, uint32_t second, bool firstBlock,
                    bool evenOnly);

// The rev-light styles 99 to 106 on a row of one byte per LED, as the SLI and SimPrecision
// boards draw them: bar, two-ended bar, three blocks, single LED, converging pair, even-LED
// blocks and the KERS share in the first block (105 draws nothing). Returns false, with the row
// untouched, for any other style.
bool DrawRevLedBar(std::span<uint8_t> leds, uint32_t percent, uint32_t style, uint32_t kersValue,
                   uint32_t kersMaximum);

// ceil(x) as a count from 0 to `limit`; NaN and values up to 0 give 0.
uint32_t CeilCount(float x, uint32_t limit);
// trunc(x) as a count from 0 to `limit`; NaN and values up to 0 give 0.
uint32_t TruncCount(float x, uint32_t limit);
// The lowest `count` bits set, at most 8.
uint8_t LowBits(uint32_t count);
