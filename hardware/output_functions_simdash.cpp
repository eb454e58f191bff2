// The output functions on the SimDash: brightness, LED mask, rev lights, gear, the numbers,
// times and deltas on the twelve 7-segment positions or in the LCD text (positions 12 to 43),
// the lap-time and delta texts, and the LCD colour.
#include <cstdio>

#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"
#include "hardware/simdash_device.h"

namespace {

constexpr uint8_t MinusSegment = 0x20;  // segment g alone
constexpr uint64_t LastDigitPosition = SimDashDigitCount - 1;

// The LEDs of the LED mask: 0 to 9 are bits of the report, 10 to 12 the three colour bytes.
constexpr SimDashLedBit MaskLedBits[] = {
    {14, 0x40}, {13, 0x02}, {9, 0x40}, {13, 0x10}, {13, 0x80}, {13, 0x40}, {13, 0x01}, {13, 0x20}, {13, 0x08}, {13, 0x04},
};
constexpr uint32_t FirstColourLed = 10;

uint8_t LetterSegments(char letter) {
    switch (letter) {
        case 'F': return 0x63;
        case 'P': return 0x73;
        case 'L': return 0xC1;
        case 'S': return 0xA7;
        default: return 0;
    }
}

void SetDigit(SimDashDevice& device, uint64_t position, uint8_t glyph) {
    if (uint8_t* digit = SimDashDigit(&device, position)) *digit = glyph;
}

void SetPoint(SimDashDevice& device, uint64_t position) {
    if (uint8_t* digit = SimDashDigit(&device, position)) *digit |= SimDashDecimalPoint;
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

void ShowLetterNumber(SimDashDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    const char letter = PrefixLetter(e.functionCode);
    if (view.a <= LastDigitPosition) {
        SetDigit(device, view.a, LetterSegments(letter));
    } else {
        const char text[] = {letter, 0};
        SetSimDashText(&device, view.a, text);
    }
    FormatSimDashNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a + 1),
                        e.blankLeadingZeros != 0);
}

// Six digits MSSmmm, leading zeros shown; on the left or right display the minutes and seconds
// get their points.
void ShowTime(SimDashDevice& device, const ElementView& view) {
    const uint32_t n = LastNineDigits(SplitTime(view.element.value).x);
    FormatSimDashNumber(&device, 1000000, n, 6, static_cast<uint32_t>(view.a), false);
    if (view.a == 6 || view.a == 0) {
        SetPoint(device, view.a);
        SetPoint(device, view.a + 2);
    }
}

void ShowDelta6(SimDashDevice& device, uint64_t a, const TimeSplit& split) {
    FormatSimDashNumber(&device, 100000, LastNineDigits(split.x), 5, static_cast<uint32_t>(a + 1), false);
    if (split.x < 10000) SetDigit(device, a + 1, 0);
    SetDigit(device, a, split.negative ? MinusSegment : 0);
    SetPoint(device, a + 2);
}

void ShowDelta4(SimDashDevice& device, uint64_t a, const TimeSplit& split) {
    FormatSimDashNumber(&device, 1000, LastNineDigits(split.x / 10), 3, static_cast<uint32_t>(a + 1), false);
    SetPoint(device, a + 1);
    SetDigit(device, a, split.negative ? MinusSegment : 0);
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
    device.colour[1] = static_cast<uint8_t>(view.extra1);
    device.colour[2] = static_cast<uint8_t>(view.extra2);
}

// Whether the element's position is one the rendering of its function can show: a number on a
// digit or in the text, a sign and delta digits on the 7-segment positions (from position 11 on
// the digits would run into the text), a text in the text.
bool PositionShown(const ElementView& view) {
    switch (view.group) {
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Number: return view.a <= SimDashLastTextPosition;
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4: return view.a < LastDigitPosition;
        case FunctionGroup::LapTimeText:
        case FunctionGroup::DeltaText: return view.a >= SimDashFirstTextPosition && view.a <= SimDashLastTextPosition;
        default: return true;
    }
}

void Render(SimDashDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::Brightness: SetSimDashBrightness(&device, view.w); return;
        case FunctionGroup::LedMask: ShowLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument != RevLightCustomMask)
                SetSimDashRevLeds(&device, view.w, e.argument, view.extra1, view.extra2);
            return;
        case FunctionGroup::Gear: SetSimDashGearDigit(&device, view.w); return;
        case FunctionGroup::LetterNumber: ShowLetterNumber(device, view); return;
        case FunctionGroup::Time: ShowTime(device, view); return;
        case FunctionGroup::Delta6: ShowDelta6(device, view.a, SplitTime(e.value)); return;
        case FunctionGroup::Delta4: ShowDelta4(device, view.a, SplitTime(e.value)); return;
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

void RenderSimDashElement(SimDashDevice& device, const ElementView& view) {
    if (!PositionShown(view)) return;  // dropped, with the points below
    Render(device, view);
    // After every element with digits: the points between the displays' groups.
    const OutputElement& e = view.element;
    if (e.digitCount == 0) return;
    if (e.argument == 0 || e.argument == 3) SetPoint(device, 2);
    if (e.argument == 9) SetPoint(device, 11);
}
