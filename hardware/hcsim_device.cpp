#include "hardware/hcsim_device.h"

#include <algorithm>
#include <cstring>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<HcsimDevice*> HcsimDevices;
uint32_t HcsimPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 0x10;
constexpr int FieldsByte = 10;  // bytes 10 to 12: bar and LED fields
constexpr int FieldsLength = 3;
constexpr int RevBarByte = 11;
constexpr int LedByte = 12;
constexpr uint32_t RevSegments = 8;
constexpr uint32_t HighestPercent = 100;

constexpr KindModel HcsimModels[] = {
    {HcsimProductId, "Hardcore Simracing 8 Segment", HcsimCharacterCount, RevSegments, 8,
     "Hardcore Simracing - 8 Segment", &HcsimLayout}};

constexpr ReportSendRule DataRule{HcsimDataInterval, 1, "Error sending HCSIM DataPacket"};

constexpr uint32_t IntroLastStep = 12;
constexpr char IntroWord[] = "Vornelux";

DigitRow Characters(HcsimDevice& device) {
    return {device.report + HcsimCharacterByte, HcsimCharacterCount, nullptr, &DigitCharacterGlyphs};
}

void BlankCharacters(HcsimDevice& device) {
    std::memset(device.report + HcsimCharacterByte, BlankCharacter, HcsimCharacterCount);
}

void ShowCharacters(HcsimDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    const DigitRow row = Characters(device);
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

}  // namespace

bool CreateHcsimDevice(const HidSlot& slot, uint32_t deviceIndex) {
    HcsimDevice* device = CreateDisplayRecord(HcsimDevices, HcsimPresentCount, slot, deviceIndex);
    if (!device) return false;
    device->report[1] = ReportType;
    BlankCharacters(*device);
    return true;
}

bool SendHcsimReport(HcsimDevice* device) { return SendRecordReport(*device, DataRule); }

bool ShutOffHcsimDevice(HcsimDevice* device, bool write) {
    BlankCharacters(*device);
    std::memset(device->report + FieldsByte, 0, FieldsLength);
    if (write) WriteRecordOffReport(*device, 1, "Error shutting off HCSIM");
    return true;
}

void FormatHcsimNumber(HcsimDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                       bool blankLeadingZeros) {
    WriteDigits(Characters(*device), divisor, value, digitCount, position, blankLeadingZeros);
}

void SetHcsimTimeText(const LocalClockTime& time) {
    for (HcsimDevice* device : HcsimDevices) {
        if (DeviceClockOff(device->deviceIndex)) continue;
        // Digits written one by one: a formatted text would leave its terminating zero in
        // character 6, where the display must show a blank.
        BlankCharacters(*device);
        FormatHcsimNumber(device, 100, time.Hour, 2, 2, false);
        FormatHcsimNumber(device, 100, time.Minute, 2, 4, false);
        if (!SendHcsimReport(device)) LogLine(1, "Error setting time text on HCSIM");
    }
}

void RenderHcsimElement(HcsimDevice& device, ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::LedMask: device.report[LedByte] = static_cast<uint8_t>(e.mask); return;
        case FunctionGroup::RevLights:
            // The bar counts lit segments, whatever the style.
            if (e.argument != RevLightCustomMask)
                device.report[RevBarByte] = static_cast<uint8_t>(
                    CeilCount(static_cast<float>(std::min(view.w, HighestPercent)) * 0.08f, RevSegments));
            return;
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: ShowCharacters(device, view); return;
        default: return;
    }
}

void PlayHcsimIntroStep(uint32_t step, bool) {
    if (step > IntroLastStep) return;
    for (HcsimDevice* device : HcsimDevices) {
        std::memcpy(device->report + HcsimCharacterByte, IntroWord, HcsimCharacterCount);
        if (!SendHcsimReport(device)) LogLine(0, "Error writing HCSIM init packet");
    }
}

const DeviceKindEntry HcsimKind = {
    .kind = DeviceKind::Hcsim,
    .name = "HCSIM",
    .models = HcsimModels,
    .glyphs = &DigitCharacterGlyphs,
    .records = KindList<HcsimDevice, HcsimDevices, HcsimPresentCount>::Records,
    .create = CreateHcsimDevice,
    .switchOff = OnRecord<ShutOffHcsimDevice>::Call,
    .send = OnRecord<SendHcsimReport>::Call,
    .apply = OnRecord<RenderHcsimElement>::Call,
    .animationStep = PlayHcsimIntroStep,
    .showClock = SetHcsimTimeText,
};
