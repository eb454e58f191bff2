#include "hardware/simdash_device.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<SimDashDevice*> SimDashDevices;
uint32_t SimDashPresentCount = 0;

const uint8_t SimDashDigitGlyphs[10] = {0xD7, 0x14, 0xF2, 0xB6, 0x35, 0xA7, 0xE7, 0x16, 0xF7, 0xB7};
const uint8_t SimDashLetterGlyphs[26] = {0x77, 0xE5, 0xE0, 0xF4, 0xE3, 0x63, 0xB7, 0x75, 0x04, 0xD4, 0x67, 0xC1, 0x66,
                                         0x64, 0xE4, 0x73, 0x37, 0x60, 0xA7, 0xE1, 0xC4, 0xC4, 0xC6, 0x75, 0xB5, 0xF2};
const uint8_t SimDashGearGlyphs[SimDashGearCodeCount] = {0x09, 0x0D, 0x14, 0x9B, 0x9E, 0x3C,
                                                         0xAE, 0xAF, 0x16, 0xBF, 0xBE};
const uint8_t SimDashDigitByte[SimDashDigitCount] = {2, 3, 4, 5, 7, 6, 10, 11, 12, 15, 17, 16};
const SimDashLedBit SimDashRevLedBits[SimDashRevLedCount] = {
    {8, 0x40}, {8, 0x80}, {8, 0x08}, {8, 0x04}, {8, 0x20}, {8, 0x02}, {8, 0x01}, {8, 0x10},
    {9, 0x10}, {9, 0x08}, {9, 0x20}, {9, 0x02}, {9, 0x01}, {9, 0x04}, {9, 0x80},
};

namespace {

constexpr uint8_t GearGlyphBeyondTable = 0x80;
constexpr uint32_t RevStyleFirst = 99;
constexpr uint32_t RevStyleLast = 106;
constexpr char MonthNames[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool WriteReport(const SimDashDevice& device, const uint8_t* report) {
    return HidWrite(device.device, report, SimDashReportLength) >= 0;
}

void SetColourBytes(SimDashDevice& device, const uint8_t* colour) {
    std::memcpy(device.dataReport + SimDashColourByte, colour, 3);
}

void BlankText(SimDashDevice& device) { std::memset(device.dataReport + SimDashTextByte, ' ', SimDashTextLength); }

void SetDigit(SimDashDevice& device, uint64_t position, uint8_t glyph) {
    if (uint8_t* digit = SimDashDigit(&device, position)) *digit = glyph;
}

void LightRevLed(uint8_t* report, int led) {
    if (led < 0 || led >= SimDashRevLedCount) return;
    report[SimDashRevLedBits[led].byte] |= SimDashRevLedBits[led].bit;
}

// The styles that light whole thirds: the patterns of bytes 8 and 9 for up to a third, two
// thirds and above.
struct ThirdsPattern {
    uint8_t byte8;
    uint8_t byte9;
};

void LightThirds(uint8_t* report, uint32_t percent, const ThirdsPattern (&patterns)[3]) {
    if (percent == 0) return;
    const ThirdsPattern& pattern = patterns[percent < 34 ? 0 : percent < 67 ? 1 : 2];
    report[8] = pattern.byte8;
    report[9] |= pattern.byte9;
}

constexpr ThirdsPattern AllThirds[3] = {{0xEC, 0x00}, {0xFF, 0x18}, {0xFF, 0xBF}};
constexpr ThirdsPattern EvenThirds[3] = {{0x68, 0x00}, {0x69, 0x10}, {0x69, 0xB1}};

// LEDs 0 to k - 1 with k = truncate(5 / 100 x value / (maximum / 100)), at most 8.
void LightKersLeds(uint8_t* report, uint32_t kersValue, uint32_t kersMax) {
    if (kersMax == 0) return;
    double k = std::trunc(0.05 * kersValue / (kersMax / 100.0));
    int count = k >= 8.0 ? 8 : k >= 1.0 ? static_cast<int>(k) : 0;
    for (int led = 0; led < count; ++led) LightRevLed(report, led);
}

void FormatDigits(SimDashDevice& device, uint32_t divisor, uint32_t value, uint32_t digits, uint32_t position,
                  bool blankLeadingZeros) {
    uint32_t weight = divisor;
    for (uint64_t i = 0; i < digits && position + i < static_cast<uint64_t>(SimDashDigitCount); ++i) {
        // A divisor below 10 would leave a weight of 0: such digits show 0.
        uint32_t modulus = weight > 0 ? weight : 1;
        uint32_t next = weight / 10 > 0 ? weight / 10 : 1;
        SetDigit(device, position + i, SimDashDigitGlyphs[(value % modulus) / next % 10]);
        weight = next;
    }
    if (!blankLeadingZeros) return;
    uint32_t limit = divisor / 10;
    for (uint64_t i = 0; i + 1 < digits && position + i < static_cast<uint64_t>(SimDashDigitCount); ++i) {
        if (value < limit) SetDigit(device, position + i, 0);
        limit /= 10;
    }
}

void FormatText(SimDashDevice& device, uint32_t value, uint32_t digits, uint32_t position, bool blankLeadingZeros) {
    int width = digits < 31 ? static_cast<int>(digits) : 31;
    char text[48];
    std::snprintf(text, sizeof text, blankLeadingZeros ? "%*d" : "%0*d", width, static_cast<int32_t>(value));
    SetSimDashText(&device, position, text);
}

void SetMonthLetters(SimDashDevice& device, uint16_t month) {
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t glyph = 0;
        if (month >= 1 && month <= 12) glyph = SimDashLetterGlyphs[MonthNames[month - 1][i] - 'A'];
        SetDigit(device, 9 + i, glyph);
    }
}

}  // namespace

uint8_t* SimDashDigit(SimDashDevice* device, uint64_t position) {
    return position < static_cast<uint64_t>(SimDashDigitCount) ? &device->dataReport[SimDashDigitByte[position]] : nullptr;
}

void SetSimDashText(SimDashDevice* device, uint64_t position, const char* text) {
    for (size_t i = 0; text[i]; ++i, ++position)
        if (position >= SimDashFirstTextPosition && position <= SimDashLastTextPosition)
            device->dataReport[SimDashTextPositionBase + position] = static_cast<uint8_t>(text[i]);
}

SimDashDevice* CreateSimDashDevice(const HidSlot& slot, uint32_t deviceIndex) {
    SimDashDevice* device = AppendKindRecord(SimDashDevices, SimDashPresentCount, slot, deviceIndex);
    device->dataReport[SimDashTypeByte] = SimDashSleepType;
    SendSimDashReport(device);

    device->brightnessReport[SimDashTypeByte] = SimDashBrightnessType;
    device->dataReport[SimDashTypeByte] = SimDashDataType;
    BlankText(*device);
    std::memset(device->colour, SimDashDefaultColour, sizeof device->colour);
    device->colourSet = 0;
    SendSimDashReport(device);
    return device;
}

bool SendSimDashReport(SimDashDevice* device) {
    if (DeviceOutputOff(device->deviceIndex)) return true;
    device->dataReport[SimDashActiveByte] = 1;
    if (std::memcmp(device->dataReport, device->lastSentReport, SimDashReportLength) == 0) return true;
    std::memcpy(device->lastSentReport, device->dataReport, SimDashReportLength);
    if (WriteReport(*device, device->dataReport)) return true;
    LogLine(1, "Error sending SimDash DataPacket");
    return false;
}

void SendSimDashWhenDue(SimDashDevice* device) {
    uint32_t now = ClockTickCount();
    if (!ClockElapsed(now, device->lastSendTime, SimDashSendIntervalMs)) return;
    SendSimDashReport(device);
    device->lastSendTime = now;
}

bool ShutOffSimDashDevice(SimDashDevice* device, bool write) {
    std::memset(device->dataReport + 2, 0, 16);  // digits, rev and indicator LEDs, gear
    SetColourBytes(*device, device->colour);
    device->dataReport[SimDashActiveByte] = 1;
    BlankText(*device);
    if (!write) return true;
    std::memcpy(device->lastSentReport, device->dataReport, SimDashReportLength);
    if (WriteReport(*device, device->dataReport)) return true;
    LogLine(0, "Error turning off SimDash");
    return false;
}

bool ShutOffSimDashDevices() {
    for (SimDashDevice* device : SimDashDevices) ShutOffSimDashDevice(device, true);
    return true;
}

bool SendSimDashSleepReport(SimDashDevice* device) {
    std::memset(device->dataReport + 2, 0, SimDashReportLength - 2);
    device->dataReport[SimDashTypeByte] = SimDashSleepType;
    device->dataReport[2] = 1;
    return SendSimDashReport(device);
}

void SetSimDashBrightness(SimDashDevice* device, uint32_t brightness) {
    if ((brightness & 0xFF) == device->brightnessReport[2] && brightness <= 255) return;
    device->brightnessReport[2] = static_cast<uint8_t>(brightness);
    if (DeviceOutputOff(device->deviceIndex) || WriteReport(*device, device->brightnessReport)) return;
    LogLine(1, "Error sending SimDash BrightPacket");
}

void SetSimDashGearDigit(SimDashDevice* device, uint32_t gearCode) {
    uint8_t glyph =
        gearCode < static_cast<uint32_t>(SimDashGearCodeCount) ? SimDashGearGlyphs[gearCode] : GearGlyphBeyondTable;
    uint8_t& digit = device->dataReport[SimDashGearByte];
    digit = static_cast<uint8_t>((digit & SimDashIndicatorBit) | glyph);
}

void SetSimDashRevLeds(SimDashDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMax) {
    uint8_t* report = device->dataReport;
    report[8] = 0;
    report[9] &= SimDashIndicatorBit;
    if (style < RevStyleFirst || style > RevStyleLast) return;

    const float p = static_cast<float>(percent);
    const int c = static_cast<int>(CeilCount(p * 0.15f, SimDashRevLedCount));
    const int half = static_cast<int>(CeilCount(p * 0.08f, 8));  // LED pairs from both ends
    switch (style) {
        case 99:
            for (int led = 0; led < c; ++led) LightRevLed(report, led);
            break;
        case 100:
            for (int i = 0; i < half; ++i) {
                LightRevLed(report, i);
                LightRevLed(report, 14 - i);
            }
            break;
        case 101: LightThirds(report, percent, AllThirds); break;
        case 102: LightRevLed(report, c - 1); break;
        case 103:
            // At 0 % there is no pair to light.
            if (half > 0) {
                LightRevLed(report, half - 1);
                LightRevLed(report, 14 - (half - 1));
            }
            break;
        case 104: LightThirds(report, percent, EvenThirds); break;
        case 106:
            if (percent > 33) {
                report[8] = 0x53;
                report[9] |= 0x18;
            }
            if (percent > 66) report[9] |= 0xBF;
            LightKersLeds(report, kersValue, kersMax);
            break;
        default: break;  // 105 shows nothing
    }
}

void FormatSimDashNumber(SimDashDevice* device, uint32_t divisor, uint32_t value, uint32_t digits, uint32_t position,
                         bool blankLeadingZeros) {
    if (position < SimDashFirstTextPosition)
        FormatDigits(*device, divisor, value, digits, position, blankLeadingZeros);
    else
        FormatText(*device, value, digits, position, blankLeadingZeros);
}

void SetSimDashTimeText(const LocalClockTime& time) {
    static constexpr uint8_t White[3] = {0xFF, 0xFF, 0xFF};
    for (SimDashDevice* device : SimDashDevices) {
        if (DeviceClockOff(device->deviceIndex)) continue;
        SetColourBytes(*device, device->colourSet ? device->colour : White);
        device->dataReport[SimDashTypeByte] = SimDashDataType;
        FormatSimDashNumber(device, 100, time.Hour, 2, 1, true);
        FormatSimDashNumber(device, 100, time.Minute, 2, 3, false);
        if (time.Milliseconds <= 500) device->dataReport[SimDashDigitByte[2]] |= SimDashDecimalPoint;  // the colon
        FormatSimDashNumber(device, 100, time.Day, 2, 6, true);
        SetMonthLetters(*device, time.Month);
        if (!SendSimDashReport(device)) LogLine(1, "Error setting time text on SimDash");
    }
}
