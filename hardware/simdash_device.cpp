#include "hardware/simdash_device.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<SimDashDevice*> SimDashDevices;
uint32_t SimDashPresentCount = 0;

const DigitGlyphs SimDashDigitGlyphs = {{0xD7, 0x14, 0xF2, 0xB6, 0x35, 0xA7, 0xE7, 0x16, 0xF7, 0xB7}, 0,
                                        SimDashDecimalPoint};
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
constexpr uint8_t MinusSegment = 0x20;  // segment g alone
constexpr char MonthNames[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr uint32_t LedMaskLeds = 13;

constexpr KindModel SimDashModels[] = {
    {SimDashProductId, "SimDash", SimDashDigitCount, SimDashRevLedCount, LedMaskLeds, "Siminstruments - The Dash",
     &SimDashLayout}};

constexpr ReportSendRule DataRule{0, 1, "Error sending SimDash DataPacket"};

// The LEDs of the LED mask: 0 to 9 are bits of the report, 10 to 12 the three colour bytes.
constexpr SimDashLedBit MaskLedBits[] = {
    {14, 0x40}, {13, 0x02}, {9, 0x40}, {13, 0x10}, {13, 0x80}, {13, 0x40}, {13, 0x01}, {13, 0x20}, {13, 0x08}, {13, 0x04},
};
constexpr uint32_t FirstColourLed = 10;

// The start-up animation: the product word in capitals for the letter table, a gear glyph, and
// the rev LEDs lit one more per step.
constexpr const char* IntroWord = "VORNELUX";
constexpr uint8_t IntroGearGlyph = 0x3C;
constexpr uint32_t IntroLastStep = 14;

void SetColourBytes(SimDashDevice& device, const uint8_t* colour) {
    std::memcpy(device.dataReport + SimDashColourByte, colour, 3);
}

void BlankText(SimDashDevice& device) { std::memset(device.dataReport + SimDashTextByte, ' ', SimDashTextLength); }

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

// The number as text into the LCD: "%*d" or "%0*d" in a width of the digit count (at most 31).
void FormatText(SimDashDevice& device, uint32_t value, uint32_t digits, uint32_t position, bool blankLeadingZeros) {
    int width = digits < 31 ? static_cast<int>(digits) : 31;
    char text[48];
    std::snprintf(text, sizeof text, blankLeadingZeros ? "%*d" : "%0*d", width, static_cast<int32_t>(value));
    SetSimDashText(&device, position, text);
}

void SetMonthLetters(const DigitRow& digits, uint16_t month) {
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t glyph = 0;
        if (month >= 1 && month <= 12) glyph = SimDashLetterGlyphs[MonthNames[month - 1][i] - 'A'];
        digits.Set(9 + i, glyph);
    }
}

// Closing sends every SimDash to sleep once it is off.
void SendEveryDeviceToSleep() {
    for (SimDashDevice* dash : SimDashDevices)
        if (!SendSimDashSleepReport(dash)) LogLine(0, "Error getting SimDash to sleep");
}

uint8_t LetterSegments(char letter) {
    switch (letter) {
        case 'F': return 0x63;
        case 'P': return 0x73;
        case 'L': return 0xC1;
        case 'S': return 0xA7;
        default: return 0;
    }
}

void ShowLedMask(SimDashDevice& device, uint32_t mask) {
    uint8_t* report = device.dataReport;
    report[SimDashIndicatorByte] = 0;
    report[9] &= static_cast<uint8_t>(~SimDashIndicatorBit);
    report[SimDashGearByte] &= static_cast<uint8_t>(~SimDashIndicatorBit);
    for (uint32_t led = 0; led < FirstColourLed; ++led)
        if (mask >> led & 1) report[MaskLedBits[led].byte] |= MaskLedBits[led].bit;
    // A lit colour LED is a colour channel switched off.
    for (uint32_t i = 0; i < 3; ++i)
        report[SimDashColourByte + i] = mask >> (FirstColourLed + i) & 1 ? 0 : device.colour[i];
}

void ShowLetterNumber(SimDashDevice& device, const DigitRow& digits, const ElementView& view) {
    const OutputElement& e = view.element;
    const char letter = PrefixLetter(e.functionCode);
    if (digits.Holds(view.a)) {
        digits.Set(view.a, LetterSegments(letter));
    } else {
        const char text[] = {letter, 0};
        SetSimDashText(&device, view.a, text);
    }
    FormatSimDashNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a + 1),
                        e.blankLeadingZeros != 0);
}

// Six digits MSSmmm, leading zeros shown; on the left or right display the minutes and seconds
// get their points.
void ShowTime(SimDashDevice& device, const DigitRow& digits, const ElementView& view) {
    const uint32_t n = LastNineDigits(SplitTime(view.element.value).x);
    FormatSimDashNumber(&device, 1000000, n, 6, static_cast<uint32_t>(view.a), false);
    if (view.a == 6 || view.a == 0) {
        digits.SetDot(view.a);
        digits.SetDot(view.a + 2);
    }
}

// The digits go to the 7-segment positions or, from position 12 on, into the LCD text; the sign,
// the blank and the point only where the position is a 7-segment one.
void ShowDelta6(SimDashDevice& device, const DigitRow& digits, uint64_t a, const TimeSplit& split) {
    FormatSimDashNumber(&device, 100000, LastNineDigits(split.x), 5, static_cast<uint32_t>(a + 1), false);
    if (split.x < 10000) digits.Set(a + 1, 0);
    digits.Set(a, split.negative ? MinusSegment : 0);
    digits.SetDot(a + 2);
}

void ShowDelta4(SimDashDevice& device, const DigitRow& digits, uint64_t a, const TimeSplit& split) {
    FormatSimDashNumber(&device, 1000, LastNineDigits(split.x / 10), 3, static_cast<uint32_t>(a + 1), false);
    digits.SetDot(a + 1);
    digits.Set(a, split.negative ? MinusSegment : 0);
}

// "+SS.mmm" or "-SS.mmm" (the minutes are not shown).
void ShowDeltaText(SimDashDevice& device, uint64_t a, const TimeSplit& split) {
    char text[10];
    std::snprintf(text, sizeof text, "%s%02u.%03u", split.negative ? "-" : "+",
                  static_cast<unsigned>(split.x % 100000 / 1000), static_cast<unsigned>(split.x % 1000));
    SetSimDashText(&device, a, text);
}

// "M:SS.mmm".
void ShowLapTimeText(SimDashDevice& device, uint64_t a, const TimeSplit& split) {
    char text[10];
    std::snprintf(text, sizeof text, "%1u:%02u.%03u", static_cast<unsigned>(split.x % 1000000 / 100000),
                  static_cast<unsigned>(split.x % 100000 / 1000), static_cast<unsigned>(split.x % 1000));
    SetSimDashText(&device, a, text);
}

void SetColour(SimDashDevice& device, const ElementView& view) {
    device.colourSet = view.element.argument == 1 ? 1 : 0;
    device.colour[0] = static_cast<uint8_t>(view.w);
    device.colour[1] = static_cast<uint8_t>(WholeWrapped(view.element.extra1));
    device.colour[2] = static_cast<uint8_t>(WholeWrapped(view.element.extra2));
}

// Whether the element's position is one the rendering of its function can show: a number on a
// digit or in the text, a text in the text.
bool PositionShown(const ElementView& view) {
    switch (view.group) {
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: return view.a <= SimDashLastTextPosition;
        case FunctionGroup::LapTimeText:
        case FunctionGroup::DeltaText: return view.a >= SimDashFirstTextPosition && view.a <= SimDashLastTextPosition;
        default: return true;
    }
}

void Render(SimDashDevice& device, const DigitRow& digits, const ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::LedMask: ShowLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument != RevLightCustomMask)
                SetSimDashRevLeds(&device, view.w, e.argument, WholeWrapped(e.extra1), WholeWrapped(e.extra2));
            return;
        case FunctionGroup::Gear: SetSimDashGearDigit(&device, view.w); return;
        case FunctionGroup::LetterNumber: ShowLetterNumber(device, digits, view); return;
        case FunctionGroup::Time: ShowTime(device, digits, view); return;
        case FunctionGroup::Delta6: ShowDelta6(device, digits, view.a, SplitTime(e.value)); return;
        case FunctionGroup::Delta4: ShowDelta4(device, digits, view.a, SplitTime(e.value)); return;
        case FunctionGroup::DeltaText: ShowDeltaText(device, view.a, SplitTime(e.value)); return;
        case FunctionGroup::LapTimeText: ShowLapTimeText(device, view.a, SplitTime(e.value)); return;
        case FunctionGroup::LcdColour: SetColour(device, view); return;
        case FunctionGroup::Number:
            FormatSimDashNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a),
                                e.blankLeadingZeros != 0);
            return;
        default: return;
    }
}

}  // namespace

DigitRow SimDashDigits(SimDashDevice* device) {
    return {device->dataReport, SimDashDigitCount, SimDashDigitByte, &SimDashDigitGlyphs};
}

void SetSimDashText(SimDashDevice* device, uint64_t position, const char* text) {
    for (size_t i = 0; text[i]; ++i, ++position)
        if (position >= SimDashFirstTextPosition && position <= SimDashLastTextPosition)
            device->dataReport[SimDashTextPositionBase + position] = static_cast<uint8_t>(text[i]);
}

bool CreateSimDashDevice(const HidSlot& slot, uint32_t deviceIndex) {
    SimDashDevice* device = CreateDisplayRecord(SimDashDevices, SimDashPresentCount, slot, deviceIndex);
    if (!device) return false;
    device->dataReport[SimDashTypeByte] = SimDashSleepType;
    SendSimDashReport(device);

    device->brightnessReport[SimDashTypeByte] = SimDashBrightnessType;
    device->dataReport[SimDashTypeByte] = SimDashDataType;
    BlankText(*device);
    std::memset(device->colour, SimDashDefaultColour, sizeof device->colour);
    device->colourSet = 0;
    SendSimDashReport(device);
    return true;
}

bool SendSimDashReport(SimDashDevice* device) {
    if (DeviceOutputOff(device->deviceIndex)) return true;
    device->dataReport[SimDashActiveByte] = 1;
    return WriteWhenChanged(device->deviceIndex, device->device, device->dataReport, device->lastSentReport,
                            DataRule) != SendOutcome::Failed;
}

bool SendSimDashWhenDue(SimDashDevice* device) {
    return !SendPassDue(device->lastSendTime, SimDashSendIntervalMs) || SendSimDashReport(device);
}

bool ShutOffSimDashDevice(SimDashDevice* device, bool write) {
    std::memset(device->dataReport + 2, 0, 16);  // digits, rev and indicator LEDs, gear
    SetColourBytes(*device, device->colour);
    device->dataReport[SimDashActiveByte] = 1;
    BlankText(*device);
    if (!write) return true;
    // Written whatever the device's output switch says.
    std::memcpy(device->lastSentReport, device->dataReport, SimDashReportLength);
    return WriteReport(device->device, device->dataReport, 0, "Error turning off SimDash");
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
    WriteReportNow(device->deviceIndex, device->device, device->brightnessReport, 1,
                   "Error sending SimDash BrightPacket");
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
    if (!IsRevLightStyle(style)) return;

    const float p = static_cast<float>(percent);
    const int c = static_cast<int>(CeilCount(p * 0.15f, SimDashRevLedCount));
    const int half = static_cast<int>(CeilCount(p * 0.08f, 8));  // LED pairs from both ends
    switch (style) {
        case RevStyleBar:
            for (int led = 0; led < c; ++led) LightRevLed(report, led);
            break;
        case RevStyleFromBothEnds:
            for (int i = 0; i < half; ++i) {
                LightRevLed(report, i);
                LightRevLed(report, 14 - i);
            }
            break;
        case RevStyleThirds: LightThirds(report, percent, AllThirds); break;
        case RevStyleSingle: LightRevLed(report, c - 1); break;
        case RevStyleClosingPair:
            // At 0 % there is no pair to light.
            if (half > 0) {
                LightRevLed(report, half - 1);
                LightRevLed(report, 14 - (half - 1));
            }
            break;
        case RevStyleEvenThirds: LightThirds(report, percent, EvenThirds); break;
        case RevStyleKers:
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
        WriteDigits(SimDashDigits(device), divisor, value, digits, position, blankLeadingZeros);
    else
        FormatText(*device, value, digits, position, blankLeadingZeros);
}

void SetSimDashTimeText(const LocalClockTime& time) {
    static constexpr uint8_t White[3] = {0xFF, 0xFF, 0xFF};
    for (SimDashDevice* device : SimDashDevices) {
        if (DeviceClockOff(device->deviceIndex)) continue;
        const DigitRow digits = SimDashDigits(device);
        SetColourBytes(*device, device->colourSet ? device->colour : White);
        device->dataReport[SimDashTypeByte] = SimDashDataType;
        FormatSimDashNumber(device, 100, time.Hour, 2, 1, true);
        FormatSimDashNumber(device, 100, time.Minute, 2, 3, false);
        if (time.Milliseconds <= 500) digits.SetDot(2);  // the colon
        FormatSimDashNumber(device, 100, time.Day, 2, 6, true);
        SetMonthLetters(digits, time.Month);
        if (!SendSimDashReport(device)) LogLine(1, "Error setting time text on SimDash");
    }
}

void PlaySimDashIntroStep(uint32_t step, bool) {
    if (step > IntroLastStep) return;
    for (SimDashDevice* device : SimDashDevices) {
        uint8_t* report = device->dataReport;
        const DigitRow digits = SimDashDigits(device);
        for (uint32_t i = 0; IntroWord[i]; ++i) digits.Set(2 + i, SimDashLetterGlyphs[IntroWord[i] - 'A']);
        report[SimDashGearByte] = IntroGearGlyph;
        if (step == 0) report[SimDashRevLedByte] = report[SimDashRevLedByte + 1] = 0;
        report[SimDashRevLedBits[step].byte] |= SimDashRevLedBits[step].bit;  // the lit LEDs add up
        report[SimDashTypeByte] = SimDashDataType;
        if (!SendSimDashReport(device)) LogLine(0, "Error writing SimDash init packet");
    }
}

void RenderSimDashElement(SimDashDevice& device, ElementView& view) {
    if (!PositionShown(view)) return;  // dropped, with the points below
    const DigitRow digits = SimDashDigits(&device);
    Render(device, digits, view);
    // After every element with digits: the points between the displays' groups.
    const OutputElement& e = view.element;
    if (e.digitCount == 0) return;
    if (e.argument == 0 || e.argument == 3) digits.SetDot(2);
    if (e.argument == 9) digits.SetDot(11);
}

const DeviceKindEntry SimDashKind = {
    .kind = DeviceKind::SimDash,
    .name = "SimDash",
    .models = SimDashModels,
    .glyphs = &SimDashDigitGlyphs,
    .records = KindList<SimDashDevice, SimDashDevices, SimDashPresentCount>::Records,
    .create = CreateSimDashDevice,
    .switchOff = OnRecord<ShutOffSimDashDevice>::Call,
    .send = OnRecord<SendSimDashWhenDue>::Call,
    .apply = OnRecord<RenderSimDashElement>::Call,
    .brightness = [](void* record, uint32_t, uint32_t value) {
        SetSimDashBrightness(static_cast<SimDashDevice*>(record), value);
    },
    .animationStep = PlaySimDashIntroStep,
    .showClock = SetSimDashTimeText,
    .close = SendEveryDeviceToSleep,
};
