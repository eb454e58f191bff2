#include "hardware/report_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "app/log.h"
#include "hardware/rev_light_styles.h"
#include "settings/device_settings.h"

namespace {

// The longest header and content written in one piece (a Fanatec packet is 8 bytes).
constexpr size_t MaxPacketLength = 72;

const DeviceSettings* SettingsOf(uint32_t deviceIndex) {
    return deviceIndex < static_cast<uint32_t>(MaxDevices) ? DeviceSettingsTable[deviceIndex] : nullptr;
}

void CopyReport(std::span<const uint8_t> report, std::span<uint8_t> copy) {
    if (copy.empty()) return;
    std::memcpy(copy.data(), report.data(), std::min(report.size(), copy.size()));
}

// The content as written: after the header where there is one.
bool WritePacket(HidDevice* device, std::span<const uint8_t> header, std::span<const uint8_t> content,
                 bool logFailure, uint32_t level, const char* failureText) {
    bool written = false;
    if (header.empty()) {
        written = HidWrite(device, content.data(), static_cast<uint32_t>(content.size())) >= 0;
    } else {
        uint8_t packet[MaxPacketLength];
        const size_t length = std::min(header.size() + content.size(), MaxPacketLength);
        std::memcpy(packet, header.data(), header.size());
        std::memcpy(packet + header.size(), content.data(), length - header.size());
        written = HidWrite(device, packet, static_cast<uint32_t>(length)) >= 0;
    }
    if (!written && logFailure) LogLine(level, "%s", failureText);
    return written;
}

// The send rule, with the interval where `lastSendTime` is given. The interval is looked at
// only once the report has changed, so that an unchanged report costs no clock read.
SendOutcome Send(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> content, std::span<uint8_t> lastSent,
                 uint32_t* lastSendTime, const ReportSendRule& rule, std::span<const uint8_t> header,
                 uint8_t* failing) {
    if (DeviceOutputOff(deviceIndex)) return SendOutcome::Skipped;
    const bool keepsCopy = !lastSent.empty();
    if (keepsCopy && std::equal(content.begin(), content.end(), lastSent.begin(), lastSent.end()))
        return SendOutcome::Skipped;
    const uint32_t now = lastSendTime ? ClockTickCount() : 0;
    if (lastSendTime && !ClockElapsed(now, *lastSendTime, rule.intervalMs)) return SendOutcome::Skipped;
    CopyReport(content, lastSent);
    const bool logFailure = !failing || !*failing;
    const bool written = WritePacket(device, header, content, logFailure, rule.failureLevel, rule.failureText);
    if (failing) *failing = written ? 0 : 1;
    if (!written) return SendOutcome::Failed;
    if (lastSendTime) *lastSendTime = now;
    return SendOutcome::Written;
}

// The three blocks: LEDs 0 to N / 3 - 1, up to ceil(2N / 3) - 1, and the rest (0-3, 4-8, 9-12
// on 13 LEDs; 0-4, 5-9, 10-14 on 15; 0-2, 3-5, 6-8 on 9).
uint32_t FirstBlockEnd(uint32_t n) { return n / 3; }

// The blocks above 0 %, 33 % and 66 %; without `firstBlock` the first one is left as it is.
void LightBarBlocks(std::span<uint8_t> leds, uint32_t percent, bool firstBlock, bool evenOnly) {
    const auto n = static_cast<uint32_t>(leds.size());
    const uint32_t second = CeilCount(2.0f * static_cast<float>(n) / 3.0f, n);
    if (firstBlock && percent > 0) LightLeds(leds, 0, FirstBlockEnd(n), evenOnly);
    if (percent > 33) LightLeds(leds, FirstBlockEnd(n), second, evenOnly);
    if (percent > 66) LightLeds(leds, second, n, evenOnly);
}

}  // namespace

bool DeviceOutputOff(uint32_t deviceIndex) {
    const DeviceSettings* settings = SettingsOf(deviceIndex);
    return settings && settings->outputOff;
}

bool DeviceClockOff(uint32_t deviceIndex) {
    const DeviceSettings* settings = SettingsOf(deviceIndex);
    return settings && settings->clockOff;
}

bool WriteReport(HidDevice* device, std::span<const uint8_t> bytes, uint32_t level, const char* failureText) {
    return WritePacket(device, {}, bytes, true, level, failureText);
}

SendOutcome WriteWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> content,
                             std::span<uint8_t> lastSent, const ReportSendRule& rule,
                             std::span<const uint8_t> header, uint8_t* failing) {
    return Send(deviceIndex, device, content, lastSent, nullptr, rule, header, failing);
}

bool SendReportWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                           std::span<uint8_t> lastSent, uint32_t& lastSendTime, const ReportSendRule& rule,
                           uint8_t* failing) {
    return Send(deviceIndex, device, report, lastSent, &lastSendTime, rule, {}, failing) != SendOutcome::Failed;
}

bool SendPassDue(uint32_t& lastPassTime, uint32_t intervalMs) {
    const uint32_t now = ClockTickCount();
    if (!ClockElapsed(now, lastPassTime, intervalMs)) return false;
    lastPassTime = now;
    return true;
}

bool WriteReportNow(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report, uint32_t level,
                    const char* failureText) {
    if (DeviceOutputOff(deviceIndex)) return true;
    return WriteReport(device, report, level, failureText);
}

bool WriteOffReport(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> content,
                    std::span<uint8_t> lastSent, uint32_t level, const char* failureText,
                    std::span<const uint8_t> header) {
    if (DeviceOutputOff(deviceIndex)) return true;
    CopyReport(content, lastSent);
    return WritePacket(device, header, content, true, level, failureText);
}

uint8_t* DigitRow::At(uint64_t position) const {
    if (!Holds(position)) return nullptr;
    return bytes + (byteOfPosition ? byteOfPosition[position] : position);
}

void DigitRow::Set(uint64_t position, uint8_t code) const {
    if (uint8_t* byte = At(position)) *byte = code;
}

void DigitRow::SetDot(uint64_t position) const {
    if (uint8_t* byte = At(position)) *byte |= glyphs->dot;
}

void WriteDigits(const DigitRow& row, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                 bool blankLeadingZeros) {
    // Positions beyond the row are dropped, so the loops end at its last position.
    uint32_t weight = divisor;
    for (uint64_t i = 0; i < digitCount && row.Holds(position + i); ++i) {
        const uint32_t next = weight / 10;
        const uint32_t digit = next ? (value % weight) / next % 10 : 0;
        row.Set(position + i, row.glyphs->digits[digit]);
        weight = next;
    }
    if (!blankLeadingZeros) return;
    uint32_t limit = divisor / 10;
    for (uint64_t i = 0; i + 1 < digitCount && row.Holds(position + i); ++i) {
        if (value < limit) row.Set(position + i, row.glyphs->blank);
        limit /= 10;
    }
}

void WriteText(const DigitRow& row, uint64_t position, const char* text) {
    for (size_t i = 0; text[i] && row.Holds(position + i); ++i) row.Set(position + i, static_cast<uint8_t>(text[i]));
}

void SetNumberField(std::span<uint8_t> report, std::span<const NumberField> fields, uint32_t number, uint32_t value) {
    for (const NumberField& field : fields)
        if (field.number == number) StoreLittleEndian(report, field.byte, field.width, value);
}

void SetLedBytes(std::span<uint8_t> leds, uint32_t mask) {
    for (size_t led = 0; led < leds.size(); ++led) leds[led] = led < 32 ? (mask >> led) & 1 : 0;
}

uint32_t LitLedMask(std::span<const uint8_t> leds) {
    uint32_t mask = 0;
    for (size_t led = 0; led < leds.size() && led < 32; ++led)
        if (leds[led]) mask |= 1u << led;
    return mask;
}

void LightLeds(std::span<uint8_t> leds, uint32_t from, uint32_t to, bool evenOnly) {
    for (uint32_t i = from; i < to && i < leds.size(); ++i)
        if (!evenOnly || i % 2 == 0) leds[i] = 1;
}

void LightOneOfSixteen(uint8_t* bytes, uint32_t step) {
    bytes[0] = 0;
    bytes[1] = 0;
    if (step < 8)
        bytes[0] = static_cast<uint8_t>(1u << step);
    else if (step < 16)
        bytes[1] = static_cast<uint8_t>(1u << (step - 8));
}

bool DrawRevLedBar(std::span<uint8_t> leds, uint32_t percent, uint32_t style, uint32_t kersValue,
                   uint32_t kersMaximum, RevBarRules rules) {
    if (!IsRevLightStyle(style)) return false;
    if (style == RevStyleUnchanged) return true;
    const auto n = static_cast<uint32_t>(leds.size());
    const float p = static_cast<float>(percent);
    const float nf = static_cast<float>(n);
    // Counted one beyond the bar, so that the kinds can tell a count past the last LED.
    const uint32_t count = CeilCount(nf / 100.0f * p, n + 1);                  // styles 99 and 102
    const uint32_t pairs = CeilCount((nf * 0.5f + 1.0f) / 100.0f * p, n + 1);  // styles 100 and 103
    auto onBar = [&](uint32_t c) { return c <= n ? c : rules.nothingBeyondTheBar ? 0 : n; };
    if (style != RevStyleBar) std::memset(leds.data(), 0, n);
    switch (style) {
        case RevStyleBar:
            for (uint32_t i = 0; i < n; ++i) leds[i] = i < count ? 1 : 0;
            break;
        case RevStyleFromBothEnds:
            for (uint32_t i = 0; i < pairs && i < n; ++i) leds[i] = leds[n - 1 - i] = 1;
            break;
        case RevStyleThirds: LightBarBlocks(leds, percent, true, false); break;
        case RevStyleSingle:
            if (uint32_t c = onBar(count)) leds[c - 1] = 1;
            break;
        case RevStyleClosingPair:
            if (uint32_t c = onBar(pairs)) leds[c - 1] = leds[n - c] = 1;
            break;
        case RevStyleEvenThirds: LightBarBlocks(leds, percent, true, true); break;
        case RevStyleKers:
            // The KERS share in floating point throughout (as integers N / 3 / 100 and a maximum
            // below 100 / 100 would be 0), at most the whole bar.
            if (kersMaximum > 0) {
                const float share = std::floor(nf / 3.0f) / 100.0f * static_cast<float>(kersValue) /
                                    (static_cast<float>(kersMaximum) / 100.0f);
                LightLeds(leds, 0, TruncCount(share, n));
            } else if (rules.barInFirstBlockWithoutKers) {
                LightLeds(leds, 0, std::min(count, FirstBlockEnd(n)));
            }
            LightBarBlocks(leds, percent, false, false);
            break;
        default: break;
    }
    return true;
}

uint32_t CeilCount(float x, uint32_t limit) {
    if (!(x > 0.0f)) return 0;
    float up = std::ceil(x);
    return up >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(up);
}

uint32_t TruncCount(float x, uint32_t limit) {
    if (!(x > 0.0f)) return 0;
    float down = std::trunc(x);
    return down >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(down);
}

uint8_t LowBits(uint32_t count) {
    return count >= 8 ? 0xFF : static_cast<uint8_t>((1u << count) - 1);
}
