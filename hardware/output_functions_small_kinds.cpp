// The output functions on the HCSIM (eight characters, a rev bar and eight LEDs), the
// Thrustmaster wheels (brightness and a 16-bit LED mask) and the PROSHIFT (a 16-bit LED mask).
#include <algorithm>
#include <cstring>
#include <optional>

#include "hardware/hcsim_device.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"
#include "hardware/proshift_device.h"
#include "hardware/report_writer.h"
#include "hardware/tm_device.h"

namespace {

constexpr int HcsimRevBarByte = 11;
constexpr int HcsimLedByte = 12;
constexpr uint32_t HcsimRevSegments = 8;
constexpr uint32_t HighestPercent = 100;

constexpr int ProShiftLedByte = 2;  // LEDs 0 to 7; byte 3 holds LEDs 8 to 15

constexpr uint32_t TmLedCount = 16;
constexpr uint32_t TmLastPairLed = 14;       // the two-ended styles run between LEDs 0 and 14
constexpr uint32_t TmStoredBarStyle = 140;   // a stored revledtype of 41: the bar

CharacterRow CharactersOf(HcsimDevice& device) {
    return {{device.report + HcsimCharacterByte, HcsimCharacterCount}, '0'};
}

void ShowHcsimCharacters(HcsimDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    const CharacterRow row = CharactersOf(device);
    if (!row.Holds(view.a)) return;  // a position the display does not have
    switch (view.group) {
        case FunctionGroup::LetterNumber:
            row.Set(view.a, static_cast<uint8_t>(PrefixLetter(e.functionCode)));
            FormatHcsimNumber(&device, e.divisor, view.w, e.digitCount, view.a + 1, e.blankLeadingZeros != 0);
            break;
        case FunctionGroup::Time:
            FormatHcsimNumber(&device, e.divisor, LastNineDigits(SplitTime(e.value).x), e.digitCount, view.a, false);
            break;
        case FunctionGroup::Delta6: ShowRowDelta6(row, view.a, SplitTime(e.value)); break;
        case FunctionGroup::Delta4: ShowRowDelta4(row, view.a, SplitTime(e.value), false); break;
        default:
            FormatHcsimNumber(&device, e.divisor, view.w, e.digitCount, view.a, e.blankLeadingZeros != 0);
            break;
    }
}

uint32_t Bit(uint32_t led) { return led < TmLedCount ? 1u << led : 0; }

// The Thrustmaster's rev mask by style from the percentage, single-precision products before
// the ceiling; every count is bounded to the wheel's LEDs, and 0 % lights nothing. Nothing for
// the styles the wheel does not draw.
std::optional<uint32_t> TmRevMask(uint32_t percent, uint32_t style) {
    const float p = static_cast<float>(percent);
    uint32_t mask = 0;
    switch (style) {
        case RevLightStyleBase:
        case TmStoredBarStyle:
            for (uint32_t led = 0, n = CeilCount(p * 0.15f, TmLedCount); led < n; ++led) mask |= Bit(led);
            return mask;
        case RevLightStyleBase + 1:
            for (uint32_t k = 0, n = CeilCount(p * 0.085f, TmLastPairLed + 1); k < n; ++k)
                mask |= Bit(k) | Bit(TmLastPairLed - k);
            return mask;
        case RevLightStyleBase + 3: {
            // The single moving LED: the n-th LED is LED n - 1, so the first one lights and a
            // full bar ends on the last LED instead of beyond it.
            const uint32_t n = CeilCount(p * 0.15f, TmLedCount);
            return n > 0 ? Bit(n - 1) : 0;
        }
        case RevLightStyleBase + 4: {
            // The front pair of the two-ended bar: the n-th pair is LEDs n - 1 and 14 - (n - 1),
            // as on the other kinds, so 1 % lights the outermost pair.
            const uint32_t n = CeilCount(p * 0.085f, TmLastPairLed + 1);
            return n > 0 ? Bit(n - 1) | Bit(TmLastPairLed - (n - 1)) : 0;
        }
        default: return std::nullopt;
    }
}

void SetTmMask(TmDevice& device, uint32_t mask) {
    device.ledReport[TmMaskByte] = static_cast<uint8_t>(mask);
    device.ledReport[TmMaskByte + 1] = static_cast<uint8_t>(mask >> 8);
}

}  // namespace

void RenderHcsimElement(HcsimDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::LedMask: device.report[HcsimLedByte] = static_cast<uint8_t>(e.mask); return;
        case FunctionGroup::RevLights:
            // The bar counts lit segments, whatever the style.
            if (e.argument != RevLightCustomMask)
                device.report[HcsimRevBarByte] = static_cast<uint8_t>(
                    CeilCount(static_cast<float>(std::min(view.w, HighestPercent)) * 0.08f, HcsimRevSegments));
            return;
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: ShowHcsimCharacters(device, view); return;
        default: return;
    }
}

void RenderTmElement(TmDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::Brightness) SetTmBrightness(&device, view.w);
    if (view.group == FunctionGroup::LedMask) SetTmMask(device, e.mask);
    if (view.group == FunctionGroup::RevLights && e.argument != RevLightCustomMask)
        if (std::optional<uint32_t> mask = TmRevMask(view.w, e.argument)) SetTmMask(device, *mask);
}

void RenderProShiftElement(ProShiftDevice& device, const ElementView& view) {
    if (view.group != FunctionGroup::LedMask) return;
    std::memset(device.report + ProShiftLedByte, 0, ProShiftReportLength - ProShiftLedByte);
    device.report[ProShiftLedByte] = static_cast<uint8_t>(view.element.mask);
    device.report[ProShiftLedByte + 1] = static_cast<uint8_t>(view.element.mask >> 8);
}
