#include "hardware/report_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "app/log.h"
#include "settings/device_settings.h"

namespace {

const DeviceSettings* SettingsOf(uint32_t deviceIndex) {
    return deviceIndex < static_cast<uint32_t>(MaxDevices) ? DeviceSettingsTable[deviceIndex] : nullptr;
}

bool Write(HidDevice* device, std::span<const uint8_t> report, uint32_t level, const char* failureText) {
    if (HidWrite(device, report.data(), static_cast<uint32_t>(report.size())) >= 0) return true;
    LogLine(level, "%s", failureText);
    return false;
}

void CopyReport(std::span<const uint8_t> report, std::span<uint8_t> copy) {
    if (copy.empty()) return;
    std::memcpy(copy.data(), report.data(), std::min(report.size(), copy.size()));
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

bool SendReportWhenChanged(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                           std::span<uint8_t> lastSent, uint32_t& lastSendTime, const ReportSendRule& rule) {
    if (DeviceOutputOff(deviceIndex)) return true;
    const bool keepsCopy = !lastSent.empty();
    if (keepsCopy && std::equal(report.begin(), report.end(), lastSent.begin(), lastSent.end())) return true;
    const uint32_t now = ClockTickCount();
    if (!ClockElapsed(now, lastSendTime, rule.intervalMs)) return true;
    if (keepsCopy) CopyReport(report, lastSent);
    if (!Write(device, report, rule.failureLevel, rule.failureText)) return false;
    lastSendTime = now;
    return true;
}

bool WriteReportNow(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report, uint32_t level,
                    const char* failureText) {
    if (DeviceOutputOff(deviceIndex)) return true;
    return Write(device, report, level, failureText);
}

bool WriteOffReport(uint32_t deviceIndex, HidDevice* device, std::span<const uint8_t> report,
                    std::span<uint8_t> lastSent, uint32_t level, const char* failureText) {
    if (DeviceOutputOff(deviceIndex)) return true;
    CopyReport(report, lastSent);
    return Write(device, report, level, failureText);
}

void WriteNumberDigits(std::span<uint8_t> characters, uint32_t divisor, uint32_t value, uint32_t digitCount,
                       uint64_t position, bool blankLeadingZeros, uint8_t zeroCode) {
    auto put = [&](uint32_t i, uint8_t code) {
        uint64_t at = position + i;
        if (at < characters.size()) characters[at] = code;
    };
    // Positions beyond the field are dropped anyway, so no more than its size are visited.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(digitCount, characters.size()));
    uint32_t weight = divisor;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t next = weight / 10;
        uint32_t digit = next ? (value % weight) / next % 10 : 0;
        put(i, static_cast<uint8_t>(zeroCode + digit));
        weight = next;
    }
    if (!blankLeadingZeros) return;
    uint32_t limit = divisor / 10;
    for (uint32_t i = 0; i + 1 < digitCount && i < count; ++i) {
        if (value < limit) put(i, BlankCharacter);
        limit /= 10;
    }
}

void StoreLittleEndian(std::span<uint8_t> report, uint64_t offset, uint32_t width, uint32_t value) {
    for (uint32_t i = 0; i < width && i < 4; ++i)
        if (offset + i < report.size()) report[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void SetNumberField(std::span<uint8_t> report, std::span<const NumberField> fields, uint32_t number, uint32_t value) {
    for (const NumberField& field : fields)
        if (field.number == number) StoreLittleEndian(report, field.byte, field.width, value);
}

void LightLeds(std::span<uint8_t> leds, uint32_t from, uint32_t to, bool evenOnly) {
    for (uint32_t i = from; i < to && i < leds.size(); ++i)
        if (!evenOnly || i % 2 == 0) leds[i] = 1;
}

void LightLedBlocks(std::span<uint8_t> leds, uint32_t percent, uint32_t first, uint32_t second, bool firstBlock,
                    bool evenOnly) {
    const auto end = static_cast<uint32_t>(leds.size());
    if (firstBlock && percent > 0) LightLeds(leds, 0, first, evenOnly);
    if (percent > 33) LightLeds(leds, first, second, evenOnly);
    if (percent > 66) LightLeds(leds, second, end, evenOnly);
}

namespace {

// The three blocks: LEDs 0 to N / 3 - 1, up to ceil(2N / 3) - 1, and the rest (0-3, 4-8, 9-12
// on 13 LEDs; 0-4, 5-9, 10-14 on 15; 0-2, 3-5, 6-8 on 9).
uint32_t FirstBlockEnd(uint32_t n) { return n / 3; }

void LightBarBlocks(std::span<uint8_t> leds, uint32_t percent, bool firstBlock, bool evenOnly) {
    const auto n = static_cast<uint32_t>(leds.size());
    LightLedBlocks(leds, percent, FirstBlockEnd(n), CeilCount(2.0f * static_cast<float>(n) / 3.0f, n), firstBlock,
                   evenOnly);
}

}  // namespace

bool DrawRevLedBar(std::span<uint8_t> leds, uint32_t percent, uint32_t style, uint32_t kersValue,
                   uint32_t kersMaximum) {
    const auto n = static_cast<uint32_t>(leds.size());
    const float p = static_cast<float>(percent);
    const float nf = static_cast<float>(n);
    const uint32_t count = CeilCount(nf / 100.0f * p, n);                  // styles 99 and 102
    const uint32_t pairs = CeilCount((nf * 0.5f + 1.0f) / 100.0f * p, n);  // styles 100 and 103
    if (style < 99 || style > 106) return false;
    if (style == 105) return true;
    if (style != 99) std::memset(leds.data(), 0, n);
    switch (style) {
        case 99:
            for (uint32_t i = 0; i < n; ++i) leds[i] = i < count ? 1 : 0;
            break;
        case 100:
            for (uint32_t i = 0; i < pairs; ++i) leds[i] = leds[n - 1 - i] = 1;
            break;
        case 101: LightBarBlocks(leds, percent, true, false); break;
        case 102:
            if (count > 0) leds[count - 1] = 1;
            break;
        case 103:
            if (pairs > 0) leds[pairs - 1] = leds[n - pairs] = 1;
            break;
        case 104: LightBarBlocks(leds, percent, true, true); break;
        case 106:
            // The first block shows the KERS share only, in floating point throughout (as
            // integers N / 3 / 100 and a maximum below 100 / 100 would be 0).
            if (kersMaximum > 0) {
                float share = std::floor(nf / 3.0f) / 100.0f * static_cast<float>(kersValue) /
                              (static_cast<float>(kersMaximum) / 100.0f);
                LightLeds(leds, 0, TruncCount(share, FirstBlockEnd(n)));
            }
            LightBarBlocks(leds, percent, false, false);
            break;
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
