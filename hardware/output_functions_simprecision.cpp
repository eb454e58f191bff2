// The output functions on the SimPrecision displays: the Formula Rim (SP) with its three
// characters and nine rev LEDs, and the Wheel Displays GP2SP and GP2SP-64, which take raw
// numbers in numbered channels and fields.
#include <span>

#include "hardware/gp2sp_device.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"
#include "hardware/report_writer.h"
#include "hardware/sp_device.h"

namespace {

constexpr int SpRumbleByte = 14;
constexpr int SpLedMaskCount = 11;  // LEDs 0 to 10 in bytes 5 to 15

constexpr int WheelDisplayGearByte = 2;
constexpr int WheelDisplayRevByte = 3;
constexpr int WheelDisplayLedByte = 4;  // LEDs 0 to 7; byte 5 holds LEDs 8 to 11
constexpr int Gp2Sp64ModeByte = 63;
constexpr int Gp2Sp64ReportByte = 62;  // function 94
constexpr uint32_t WheelDisplayRevLeds = 8;

// Times as 32 bits of milliseconds and deltas as signed 16 bits of hundredths, by argument.
constexpr NumberField Gp2SpTimeFields[] = {{0, 49, 4}, {1, 57, 4}, {2, 53, 4}};
constexpr NumberField Gp2Sp64TimeFields[] = {{0, 34, 4}, {1, 42, 4}, {2, 38, 4}};
constexpr NumberField Gp2SpDeltaFields[] = {{0, 39, 2}, {1, 43, 2}, {2, 45, 2}};
constexpr NumberField Gp2Sp64DeltaFields[] = {{0, 30, 2}, {2, 32, 2}};

CharacterRow CharactersOf(SpDevice& device) { return {{device.report + SpCharacterByte, SpCharacterCount}, 0}; }

void ShowSpRevMask(SpDevice& device, uint32_t mask) {
    for (int led = 0; led < SpRevLedCount; ++led) device.report[SpRevLedByte + led] = mask >> led & 1;
}

void ShowSpLedMask(SpDevice& device, uint32_t mask) {
    for (int led = 0; led < SpLedMaskCount; ++led) device.report[SpRevLedByte + led] = mask >> led & 1;
}

// Functions 8 and 9: the gear of the argument, in brackets while the shift light is on.
void ShowSpGearRevs(SpDevice& device, const OutputElement& e) {
    SetSpGearCode(&device, 0, e.argument);
    const bool shift = e.value == 100.0f;
    device.report[SpCharacterByte] = shift ? '[' : BlankCharacter;
    device.report[SpCharacterByte + 2] = shift ? ']' : BlankCharacter;
}

void ShowSpCharacters(SpDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    const CharacterRow row = CharactersOf(device);
    if (!row.Holds(view.a)) return;  // a position the rim's display does not have
    const bool blank = e.blankLeadingZeros != 0;
    switch (view.group) {
        case FunctionGroup::Gear: SetSpGearCode(&device, view.a, view.w); break;
        case FunctionGroup::LetterNumber:
            row.Set(view.a, static_cast<uint8_t>(PrefixLetter(e.functionCode)));
            FormatSpNumber(&device, e.divisor, view.w, e.digitCount, view.a + 1, blank);
            break;
        case FunctionGroup::Delta4: ShowRowDelta4(row, view.a, SplitTime(e.value), true); break;
        default: FormatSpNumber(&device, e.divisor, view.w, e.digitCount, view.a, blank); break;
    }
}

uint8_t WheelDisplayGear(uint32_t gearCode) {
    if (gearCode == 0) return 0;
    if (gearCode == 1) return 9;
    return static_cast<uint8_t>(gearCode - 1);
}

struct WheelDisplayFields {
    std::span<const NumberField> times;
    std::span<const NumberField> deltas;
};

// What the GP2SP and the GP2SP-64 render alike, channels through the kind's own writer.
template <typename Record>
void RenderWheelDisplay(Record& device, const ElementView& view, const WheelDisplayFields& fields,
                        void (*setChannel)(Record*, uint32_t, uint32_t)) {
    const OutputElement& e = view.element;
    uint8_t* report = device.report;
    switch (view.group) {
        case FunctionGroup::LedMask:
            report[WheelDisplayLedByte] = static_cast<uint8_t>(e.mask);
            report[WheelDisplayLedByte + 1] = static_cast<uint8_t>(e.mask >> 8 & 0x0F);
            break;
        case FunctionGroup::RevLights:
            // Of the styles only the bar (99) is drawn.
            if (e.argument == RevLightCustomMask)
                report[WheelDisplayRevByte] = static_cast<uint8_t>(e.mask);
            else if (e.argument == RevLightStyleBase)
                report[WheelDisplayRevByte] =
                    LowBits(CeilCount(static_cast<float>(view.w) * 0.08f, WheelDisplayRevLeds));
            break;
        case FunctionGroup::Gear: report[WheelDisplayGearByte] = WheelDisplayGear(view.w); break;
        case FunctionGroup::Time:
            if (std::optional<uint32_t> ms = WholeMilliseconds(e.value))
                SetNumberField(device.report, fields.times, e.argument, *ms);
            break;
        case FunctionGroup::Delta6: {
            const int64_t hundredths = WholeClamped(e.value * 100.0f, INT16_MIN, INT16_MAX);
            SetNumberField(device.report, fields.deltas, e.argument, static_cast<uint32_t>(hundredths));
            break;
        }
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Number: setChannel(&device, view.w, e.argument); break;
        default: break;
    }
}

}  // namespace

void RenderSpElement(SpDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::WheelRumble:
            if (e.functionCode == OutFnWheelRumble && e.argument != 0)
                device.report[SpRumbleByte] = static_cast<uint8_t>(2 * view.w);
            return;
        case FunctionGroup::LedMask: ShowSpLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument == RevLightCustomMask)
                ShowSpRevMask(device, e.mask);
            else
                SetSpRevLeds(&device, view.w, e.argument, view.extra1, view.extra2);
            return;
        case FunctionGroup::GearRevs: ShowSpGearRevs(device, e); return;
        case FunctionGroup::Gear:
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: ShowSpCharacters(device, view); return;
        default: return;
    }
}

void RenderGp2SpElement(Gp2SpDevice& device, const ElementView& view) {
    RenderWheelDisplay(device, view, {Gp2SpTimeFields, Gp2SpDeltaFields}, SetGp2SpDisplayField);
}

void RenderGp2Sp64Element(Gp2Sp64Device& device, const ElementView& view) {
    if (view.group == FunctionGroup::LedMask) device.report[Gp2Sp64ModeByte] = 0;
    if (view.group == FunctionGroup::ReportByte)
        device.report[Gp2Sp64ReportByte] = static_cast<uint8_t>(view.element.argument);
    RenderWheelDisplay(device, view, {Gp2Sp64TimeFields, Gp2Sp64DeltaFields}, SetGp2Sp64DisplayField);
}
