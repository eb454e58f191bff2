// The output functions on the SLI: brightness, LED mask, rev lights, gear and the numbers,
// times and deltas on the character positions. The SLI-F1's positions lie two bytes further
// on; its character row starts there, so the positions are the same numbers on every model.
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"
#include "hardware/sli_device.h"

namespace {

constexpr uint32_t FirstGearBeyondDigit = 11;  // gear code 11 (tenth gear) has no digit

struct SliProDotRule {
    uint32_t digitCount;
    uint32_t argument;
    uint8_t count;
    uint8_t positions[3];
};
// The decimal points the SLI-PRO lights after a number, by its digit count and position.
constexpr SliProDotRule SliProDots[] = {
    {3, 3, 1, {3}}, {3, 0, 1, {2}}, {6, 6, 3, {6, 7, 8}}, {6, 0, 3, {0, 2, 3}}, {7, 6, 1, {8}}, {7, 0, 1, {2}},
};

CharacterRow CharactersOf(SliDevice& device) {
    const SliGeometry geometry = SliModelGeometry(device.productId);
    return {{device.dataReport + geometry.characterByte, geometry.characters}, 0};
}

void ShowBrightness(SliDevice& device, uint32_t argument, uint32_t brightness) {
    if (argument == 0)
        SetSliGlobalBrightness(&device, brightness);
    else if (argument <= static_cast<uint32_t>(SliBrightnessGroupCount))
        SetSliGroupBrightness(&device, argument, brightness);
}

void ShowLedMask(SliDevice& device, uint32_t mask) {
    uint8_t* leds = device.dataReport + SliModelGeometry(device.productId).otherLedByte;
    for (int led = 0; led < SliOtherLedCount; ++led) leds[led] = (mask >> led) & 1;
}

// The custom rev table lights the model's rev LEDs only: on the 13-LED models the two bytes
// behind them are indicator LEDs, which belong to the LED mask.
void ShowRevMask(SliDevice& device, uint32_t mask) {
    const uint32_t revLeds = SliModelGeometry(device.productId).revLeds;
    for (uint32_t led = 0; led < revLeds; ++led) device.dataReport[SliRevLedByte + led] = (mask >> led) & 1;
}

// "r", "n", the gear number as a digit value, "_" from the tenth gear on.
uint8_t GearCharacter(uint32_t gearCode) {
    if (gearCode == 0) return 'r';
    if (gearCode == 1) return 'n';
    if (gearCode >= FirstGearBeyondDigit) return '_';
    return static_cast<uint8_t>(gearCode - 1);
}

void ShowNumber(SliDevice& device, const CharacterRow& row, ElementView& view) {
    OutputElement& e = view.element;
    const bool blank = e.blankLeadingZeros != 0;
    switch (view.group) {
        case FunctionGroup::LetterNumber:
            row.Set(view.a, static_cast<uint8_t>(PrefixLetter(e.functionCode)));
            FormatSliNumber(&device, e.divisor, view.w, e.digitCount, view.a + 1, blank);
            ++e.digitCount;  // the letter takes a position
            break;
        case FunctionGroup::Time:
            FormatSliNumber(&device, e.divisor, LastNineDigits(SplitTime(e.value).x), e.digitCount, view.a, false);
            break;
        case FunctionGroup::Delta6:
            ShowRowDelta6(row, view.a, SplitTime(e.value));
            ++e.digitCount;  // the sign takes a position
            break;
        case FunctionGroup::Delta4: ShowRowDelta4(row, view.a, SplitTime(e.value), true); break;
        default: FormatSliNumber(&device, e.divisor, view.w, e.digitCount, view.a, blank); break;
    }
}

// The points are lit after the number has been written, never toggled: a number that is
// rewritten with the same digits keeps its points, and an element that the SLI does not show
// changes no point.
void SetSliProDots(const CharacterRow& row, const OutputElement& e) {
    for (const SliProDotRule& rule : SliProDots) {
        if (rule.digitCount != e.digitCount || rule.argument != e.argument) continue;
        for (uint8_t i = 0; i < rule.count; ++i) row.SetDot(rule.positions[i]);
    }
}

}  // namespace

void RenderSliElement(SliDevice& device, ElementView& view) {
    OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::Brightness: ShowBrightness(device, e.argument, view.w); return;
        case FunctionGroup::LedMask: ShowLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument == RevLightCustomMask)
                ShowRevMask(device, e.mask);
            else
                SetSliRevLeds(&device, view.w, e.argument, view.extra1, view.extra2);
            return;
        case FunctionGroup::Gear: device.dataReport[SliGearByte] = GearCharacter(view.w); return;
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: {
            const CharacterRow row = CharactersOf(device);
            if (!row.Holds(view.a)) return;  // a position the model's display does not have
            ShowNumber(device, row, view);
            if (device.productId == SliProProductId) SetSliProDots(row, e);
            return;
        }
        default: return;
    }
}
