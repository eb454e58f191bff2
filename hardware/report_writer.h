// What the report writers of the device kinds share: the device's output and clock switches,
// the change-detecting, rate-limited send with its failure logging, the immediate write of an
// off or brightness report, the digit writer of the segment and character displays, and the
// rev-light styles of the displays with one byte per LED.
#pragma once

#include <cstdint>
#include <span>

#include "hardware/hid_transport.h"

constexpr uint8_t BlankCharacter = 0x20;

// The switches of the device's settings record; a device index without one counts as enabled.
bool DeviceOutputOff(uint32_t deviceIndex);
bool DeviceClockOff(uint32_t deviceIndex);

// How a kind sends its data report: at most once per interval (0 where the kind's send pass
// keeps the interval itself); a failed write is logged with the text at that level.
struct ReportSendRule {
    uint32_t intervalMs;
    uint32_t failureLevel;
    const char* failureText;
};

enum class SendOutcome : uint8_t { Skipped, Written, Failed };

// One write of the bytes; a failure is logged at `level` and gives false.
bool WriteReport(HidDevice* device, std::span<const uint8_t> bytes, uint32_t level, const char* failureText);

// The send every kind shares, without the interval: nothing while the device's output is
// disabled or while `content` equals `lastSent`; otherwise the copy takes the content first, so
// that a failed write is not retried until the content changes, and `header` followed by the
// content is written. An empty `lastSent` keeps no copy: the content is written every time.
// With `failing` a run of failed writes is logged once (the flag is set by a failure and
// cleared by a success); without it every failure is logged.
SendOutcome WriteWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> content,
                             std::span<uint8_t> lastSent, const ReportSendRule& rule,
                             std::span<const uint8_t> header = {}, uint8_t* failing = nullptr);

// WriteWhenChanged once the rule's interval has passed since `lastSendTime`, which a successful
// write sets to the tick count. False when the write failed.
bool SendReportWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                           std::span<uint8_t> lastSent, uint32_t& lastSendTime, const ReportSendRule& rule,
                           uint8_t* failing = nullptr);

// A send pass that keeps its kind's interval itself: true once `intervalMs` have passed since
// the last pass, whose tick `lastPassTime` then takes, whether or not the pass writes anything.
bool SendPassDue(uint32_t& lastPassTime, uint32_t intervalMs);

// Writes the report at once (no comparison, no interval) unless the device's output is
// disabled; a failure is logged at `level` and returns false.
bool WriteReportNow(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report, uint32_t level,
                    const char* failureText);

// An off report: written as WriteReportNow does (after `header`); when it is written the
// last-sent copy (if the kind keeps one) takes its content, so that the next data report is
// compared with what the device shows now and is written even when it equals the one before
// the switch-off.
bool WriteOffReport(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> content,
                    std::span<uint8_t> lastSent, uint32_t level, const char* failureText,
                    std::span<const uint8_t> header = {});

// How a digit shows on a kind's displays: the code of each digit, of a dark position, and the
// bit of a position's decimal point.
struct DigitGlyphs {
    uint8_t digits[10];
    uint8_t blank;
    uint8_t dot;
};

// Digits as their values 0 to 9 (SLI, Formula Rim) and as the characters "0" to "9" (HCSIM);
// a dark position is a blank, bit 7 a position's point.
inline constexpr DigitGlyphs DigitValueGlyphs = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, BlankCharacter, 0x80};
inline constexpr DigitGlyphs DigitCharacterGlyphs = {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'},
                                                     BlankCharacter, 0x80};

// The digit or character positions of a display: position p is bytes[p], or, where the
// positions are scattered over a report, bytes[byteOfPosition[p]]. Positions beyond the row
// are dropped by every writer.
struct DigitRow {
    uint8_t* bytes;
    uint32_t positions;
    const uint8_t* byteOfPosition;  // null: the positions follow each other
    const DigitGlyphs* glyphs;

    uint8_t* At(uint64_t position) const;  // null beyond the row
    bool Holds(uint64_t position) const { return position < positions; }
    void Set(uint64_t position, uint8_t code) const;
    void SetDot(uint64_t position) const;
};

// The number writer of every display with digits: `digitCount` decimal digits of `value` from
// `position` on, digit i having the weight divisor / 10^(i+1) (a weight below 1 gives the
// digit 0), each shown as its glyph. With `blankLeadingZeros` every position but the last
// whose limit (divisor / 10, then / 10 per position) exceeds the value goes dark.
void WriteDigits(const DigitRow& row, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                 bool blankLeadingZeros);
// The characters of a text from `position` on.
void WriteText(const DigitRow& row, uint64_t position, const char* text);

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
// Inline: the displays store a field per digit group of every element.
inline void StoreLittleEndian(std::span<uint8_t> report, uint64_t offset, uint32_t width, uint32_t value) {
    for (uint32_t i = 0; i < width && i < 4; ++i)
        if (offset + i < report.size()) report[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The fields of a long list found by their number without a scan: entry n is the field numbered
// n, or one of width 0 where none is. For a list whose numbers are below N and unique
// (NumberFieldsIndexable), the indexed SetNumberField stores what the scan of the list would.
template <size_t N>
struct NumberFieldIndex {
    NumberField byNumber[N];
};
template <size_t N>
constexpr bool NumberFieldsIndexable(std::span<const NumberField> fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].number >= N) return false;
        for (size_t j = 0; j < i; ++j)
            if (fields[j].number == fields[i].number) return false;
    }
    return true;
}
template <size_t N>
constexpr NumberFieldIndex<N> IndexNumberFields(std::span<const NumberField> fields) {
    NumberFieldIndex<N> index{};
    for (const NumberField& field : fields)
        if (field.number < N) index.byNumber[field.number] = field;
    return index;
}
template <size_t N>
void SetNumberField(std::span<uint8_t> report, const NumberFieldIndex<N>& index, uint32_t number, uint32_t value) {
    if (number >= N) return;
    const NumberField& field = index.byNumber[number];
    if (field.width) StoreLittleEndian(report, field.byte, field.width, value);
}

// A row of one byte per LED from a mask: LED i is 1 when bit i is set, else 0.
void SetLedBytes(std::span<uint8_t> leds, uint32_t mask);
// The mask of a row of one byte per LED: bit i set while LED i is lit.
uint32_t LitLedMask(std::span<const uint8_t> leds);
// LEDs `from` to `to` - 1 set to 1 (with `evenOnly` only those with an even index); indexes
// outside the row are dropped.
void LightLeds(std::span<uint8_t> leds, uint32_t from, uint32_t to, bool evenOnly = false);
// One LED of sixteen, bit `step` of the two bytes (low byte first); none from step 16 on.
void LightOneOfSixteen(uint8_t* bytes, uint32_t step);

// What the rev-light styles leave to the kind: whether a single LED or pair counted beyond the
// last LED lights nothing (else the last one), and whether style 106 without a KERS maximum
// shows the bar in the first block (else nothing).
struct RevBarRules {
    bool nothingBeyondTheBar = false;
    bool barInFirstBlockWithoutKers = false;
};

// The rev-light styles 99 to 106 on a row of N LEDs of one byte each: bar, two-ended bar, three
// blocks, single LED, converging pair, even-LED blocks and the KERS share (at most N LEDs) with
// the upper blocks; 105 draws nothing. Returns false, with the row untouched, for any other
// style.
bool DrawRevLedBar(std::span<uint8_t> leds, uint32_t percent, uint32_t style, uint32_t kersValue,
                   uint32_t kersMaximum, RevBarRules rules = {});

// ceil(x) as a count from 0 to `limit`; NaN and values up to 0 give 0.
uint32_t CeilCount(float x, uint32_t limit);
// trunc(x) as a count from 0 to `limit`; NaN and values up to 0 give 0.
uint32_t TruncCount(float x, uint32_t limit);
// The lowest `count` bits set, at most 8.
uint8_t LowBits(uint32_t count);
