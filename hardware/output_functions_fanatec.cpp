// The output functions on the Fanatec devices: steering range (written at once), the rumble
// blocks, the rim's LEDs and display dots, rev lights, gear, the rev ring around the gear, and
// the numbers and three-digit deltas on the rim's three 7-segment digits.
#include <cmath>

#include "app/log.h"
#include "hardware/fanatec_device.h"
#include "hardware/hid_transport.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

namespace {

constexpr float LowestSteeringRange = 90.0f;
constexpr float HighestSteeringRange = 1080.0f;
constexpr float FixedSteeringRange = 900.0f;  // the bases that take no other range
constexpr uint16_t CslEliteBases[] = {0x0E03, 0x0E04};
constexpr uint32_t HighestRumbleLevel = 100;
constexpr uint8_t LowestWheelRumble = 80;  // a wheel motor below this does not turn
constexpr uint32_t DotsBit = 10;          // bit 10 of the LED mask lights the three digits' dots
constexpr uint8_t DotBit = 0x80;

bool TakesAnyRange(uint16_t productId) { return productId == CslEliteBases[0] || productId == CslEliteBases[1]; }

// Two empty packets, then the range; written whatever the device's output switch says, so that
// the wheel turns as far as the car's steering does. Each starts with the device's report id,
// as every packet to it must: a base with numbered reports refuses one that starts with 0.
void WriteSteeringRange(FanatecDevice& device, uint32_t range) {
    const uint8_t empty[FanatecReportLength] = {device.header[0]};
    const uint8_t angle[FanatecReportLength] = {device.header[0], 0xF8, 0x81, static_cast<uint8_t>(range),
                                                static_cast<uint8_t>(range >> 8), 0, 0, 0};
    for (const uint8_t* packet : {empty, empty, angle})
        if (HidWrite(device.device, packet, FanatecReportLength) < 0) LogLine(1, "Error sending Fanatec WheelAngle");
}

void SetSteeringRange(FanatecDevice& device, float value) {
    if (!(value >= LowestSteeringRange && value <= HighestSteeringRange)) return;  // NaN included
    if (!TakesAnyRange(device.productId)) value = FixedSteeringRange;
    const auto range = static_cast<int32_t>(WholeWrapped(value));
    if (range == device.lastSteeringRange) return;
    device.lastSteeringRange = range;
    WriteSteeringRange(device, static_cast<uint32_t>(range));
}

void SetRumble(FanatecDevice& device, const ElementView& view) {
    const bool pedalMotor = view.group == FunctionGroup::PedalRumble;
    (pedalMotor ? device.pedalRumbleOn : device.wheelRumbleOn) = view.element.argument != 0;
    const uint32_t level = view.w < HighestRumbleLevel ? view.w : HighestRumbleLevel;
    const auto twice = static_cast<uint8_t>(2 * level);
    device.rumbleA[0] = 1;
    if (IsFanatecPedals(device.productId)) {
        device.rumbleA[1] = 4;
        device.rumbleA[pedalMotor ? 3 : 2] = twice;
    } else if (pedalMotor) {
        device.rumbleB[1] = 4;
        device.rumbleB[2] = 0;
        device.rumbleB[3] = twice;
        device.rumbleB[4] = level != 0;
    } else {
        const uint8_t strength = level == 0 ? 0 : (twice > LowestWheelRumble ? twice : LowestWheelRumble);
        device.rumbleA[1] = 3;
        device.rumbleA[2] = strength;
        device.rumbleA[3] = strength;
        device.rumbleA[4] = level != 0;
    }
}

// The nine rev LEDs on a wheel base (LED 0 in the high byte, LEDs 1 to 8 in the low one); the
// dots of all three digits on any Fanatec device.
void ShowLedMask(FanatecDevice& device, uint32_t mask) {
    if (device.wheelBase) {
        uint32_t bits = 0;
        for (uint32_t led = 0; led < FanatecLedCount; ++led)
            if (mask >> led & 1) bits |= 0x100u >> led;
        device.leds = {0x08, static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits), 0, 0};
    }
    if (mask >> DotsBit & 1)
        for (int digit = 0; digit < FanatecDigitCount; ++digit) device.display[2 + digit] |= DotBit;
}

// The bar glyphs of the rev ring, left and right digit: they light the left digit from the
// bottom up along its left side and the right one along its right side.
const char* RevRingCharacters(float revs) {
    if (std::isnan(revs) || revs == 0.0f) return "[[";
    if (revs < 25.0f) return "\\\\";
    if (revs < 50.0f) return "]`";
    if (revs < 75.0f) return "^a";
    return "_b";
}

// Functions 8 and 9: the gear of the argument in the middle digit (function 8 leaves it
// blank), the rev ring around it.
void ShowRevRing(FanatecDevice& device, const OutputElement& e) {
    ShowFanatecGear(&device, e.argument);
    if (e.functionCode == OutFnFakeRevs) device.display[3] = FanatecLetterGlyph('[');
    const char* ring = RevRingCharacters(e.value);
    device.display[2] = FanatecLetterGlyph(ring[0]);
    device.display[4] = FanatecLetterGlyph(ring[1]);
}

void ShowLetterNumber(FanatecDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    device.display[0] = 0x01;
    device.display[1] = 0x02;
    device.display[2 + view.a] = FanatecLetterGlyph(PrefixLetter(e.functionCode));
    SetFanatecDisplayNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a + 1),
                            e.blankLeadingZeros != 0);
}

// Units of the seconds with their point, tenths, hundredths with their point when negative.
void ShowDelta3(FanatecDevice& device, const TimeSplit& split) {
    const uint64_t n = split.x / 10;
    const uint8_t units = kSevenSegmentDigits[n / 100 % 10] | DotBit;
    const uint8_t hundredths = kSevenSegmentDigits[n % 10] | (split.negative ? DotBit : 0);
    ShowFanatecGlyphs(&device, units, kSevenSegmentDigits[n / 10 % 10], hundredths);
}

}  // namespace

void RenderFanatecElement(FanatecDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::SteeringRange: SetSteeringRange(device, e.value); return;
        case FunctionGroup::WheelRumble:
        case FunctionGroup::PedalRumble: SetRumble(device, view); return;
        case FunctionGroup::LedMask: ShowLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument != RevLightCustomMask)
                ComputeFanatecRevLeds(&device, view.w, e.argument, view.extra1, view.extra2);
            return;
        case FunctionGroup::Gear: ShowFanatecGear(&device, view.w); return;
        case FunctionGroup::GearRevs: ShowRevRing(device, e); return;
        case FunctionGroup::Delta3: ShowDelta3(device, SplitTime(e.value)); return;
        case FunctionGroup::LetterNumber:
            if (view.a < FanatecDigitCount) ShowLetterNumber(device, view);
            return;
        case FunctionGroup::Number:
            if (view.a < FanatecDigitCount)
                SetFanatecDisplayNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a),
                                        e.blankLeadingZeros != 0);
            return;
        default: return;
    }
}
