#include "hardware/sp_device.h"

#include <cstring>
#include <span>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<SpDevice*> SpDevices;
uint32_t SpPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 6;
constexpr int OffClearedLast = 15;  // the switch-off clears bytes 5 to 15
constexpr int RumbleByte = 14;
constexpr int LedMaskCount = 11;  // LEDs 0 to 10 in bytes 5 to 15
// The four-digit delta runs on from the characters into the bytes behind them: its digits are
// bytes 3 + a to 5 + a for a sign at character a.
constexpr uint32_t Delta4Positions = SpCharacterCount + 3;

constexpr KindModel SpModels[] = {
    {FormulaRimProductId, "SimPrecision Formula Rim", SpCharacterCount, SpRevLedCount, LedMaskCount,
     "Precision Formula Rim", &FanatecBaseLayout},
    {FormulaRim2ProductId, "SimPrecision Formula Rim", SpCharacterCount, SpRevLedCount, LedMaskCount,
     "Precision Formula Rim", &FanatecBaseLayout},
};

constexpr ReportSendRule DataRule{SpDataInterval, 1, "Error sending SP DataPacket"};

// The start-up animation: a word, both rumble bytes, the rev LEDs adding up.
constexpr uint32_t IntroLastStep = 9;
constexpr uint8_t IntroRumble = 0xC8;

DigitRow Characters(SpDevice& device) {
    return {device.report + SpCharacterByte, SpCharacterCount, nullptr, &DigitValueGlyphs};
}

std::span<uint8_t> RevLeds(SpDevice& device) { return {device.report + SpRevLedByte, SpRevLedCount}; }

void BlankCharacters(SpDevice& device) {
    std::memset(device.report + SpCharacterByte, BlankCharacter, SpCharacterCount);
}

// Functions 8 and 9: the gear of the argument, in brackets while the shift light is on.
void ShowGearRevs(SpDevice& device, const OutputElement& e) {
    SetSpGearCode(&device, 0, e.argument);
    const bool shift = e.value == 100.0f;
    device.report[SpCharacterByte] = shift ? '[' : BlankCharacter;
    device.report[SpCharacterByte + 2] = shift ? ']' : BlankCharacter;
}

void ShowCharacters(SpDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    const DigitRow row = Characters(device);
    if (!row.Holds(view.a)) return;  // a position the rim's display does not have
    const bool blank = e.blankLeadingZeros != 0;
    switch (view.group) {
        case FunctionGroup::Gear: SetSpGearCode(&device, view.a, view.w); break;
        case FunctionGroup::LetterNumber:
            row.Set(view.a, static_cast<uint8_t>(PrefixLetter(e.functionCode)));
            FormatSpNumber(&device, e.divisor, view.w, e.digitCount, view.a + 1, blank);
            break;
        case FunctionGroup::Delta4: {
            const DigitRow delta = {device.report + SpCharacterByte, Delta4Positions, nullptr, &DigitValueGlyphs};
            ShowRowDelta4(delta, view.a, SplitTime(e.value), true);
            break;
        }
        default: FormatSpNumber(&device, e.divisor, view.w, e.digitCount, view.a, blank); break;
    }
}

}  // namespace

bool CreateSpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    SpDevice* device = CreateDisplayRecord(SpDevices, SpPresentCount, slot, deviceIndex);
    if (!device) return false;
    device->report[1] = ReportType;
    BlankCharacters(*device);
    return true;
}

bool SendSpReport(SpDevice* device) { return SendRecordReport(*device, DataRule); }

bool ShutOffSpDevice(SpDevice* device, bool write) {
    BlankCharacters(*device);
    std::memset(device->report + SpRevLedByte, 0, OffClearedLast - SpRevLedByte + 1);
    if (write) WriteRecordOffReport(*device, 1, "Error shutting off SP");
    return true;
}

void FormatSpNumber(SpDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                    bool blankLeadingZeros) {
    WriteDigits(Characters(*device), divisor, value, digitCount, position, blankLeadingZeros);
}

void SetSpGearCode(SpDevice* device, uint64_t position, uint32_t gearCode) {
    const DigitRow row = Characters(*device);
    row.Set(position, BlankCharacter);
    if (gearCode == 0) {
        row.Set(position + 1, 'r');
        return;
    }
    if (gearCode == 1) {
        row.Set(position + 1, 'n');
        return;
    }
    const uint32_t gear = gearCode - 1;
    row.Set(position + 1, static_cast<uint8_t>(gear % 10));
    if (gear >= 10) row.Set(position, static_cast<uint8_t>(gear / 10 % 10));
}

void SetSpRevLeds(SpDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMaximum) {
    std::span<uint8_t> leds = RevLeds(*device);
    if (!DrawRevLedBar(leds, percent, style, kersValue, kersMaximum))
        std::memset(leds.data(), 0, leds.size());  // an unknown style leaves every LED off
}

void RenderSpElement(SpDevice& device, ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::WheelRumble:
            if (e.functionCode == OutFnWheelRumble && e.argument != 0)
                device.report[RumbleByte] = static_cast<uint8_t>(2 * view.w);
            return;
        case FunctionGroup::LedMask: SetLedBytes({device.report + SpRevLedByte, LedMaskCount}, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument == RevLightCustomMask)
                SetLedBytes(RevLeds(device), e.mask);
            else
                SetSpRevLeds(&device, view.w, e.argument, WholeWrapped(e.extra1), WholeWrapped(e.extra2));
            return;
        case FunctionGroup::GearRevs: ShowGearRevs(device, e); return;
        case FunctionGroup::Gear:
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: ShowCharacters(device, view); return;
        default: return;
    }
}

void PlaySpIntroStep(uint32_t step, bool testPattern) {
    if (step > IntroLastStep) return;
    for (SpDevice* device : SpDevices) {
        std::memcpy(device->report + SpCharacterByte, testPattern ? "888" : "SLI", SpCharacterCount);
        device->report[RumbleByte] = IntroRumble;
        device->report[RumbleByte + 1] = IntroRumble;
        device->report[SpRevLedByte + step] = 1;  // the lit LEDs add up
        if (!SendSpReport(device)) LogLine(0, "Error writing SP init packet");
    }
}

const DeviceKindEntry SpKind = {
    .kind = DeviceKind::Sp,
    .name = "SP",
    .models = SpModels,
    .glyphs = &DigitValueGlyphs,
    .records = KindList<SpDevice, SpDevices, SpPresentCount>::Records,
    .create = CreateSpDevice,
    .switchOff = OnRecord<ShutOffSpDevice>::Call,
    .send = OnRecord<SendSpReport>::Call,
    .apply = OnRecord<RenderSpElement>::Call,
    .animationStep = PlaySpIntroStep,
};
