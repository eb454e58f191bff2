#include "hardware/sli_device.h"

#include <cstring>
#include <span>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<SliDevice*> SliDevices;
uint32_t SliPresentCount = 0;
uint32_t SliBrightnessGroups[SliBrightnessGroupCount] = {255, 255, 255, 255, 255};

namespace {

constexpr uint8_t DataReportType = 1;
constexpr uint8_t GlobalBrightnessType = 2;
constexpr uint8_t IndividualBrightnessType = 4;
constexpr uint8_t InitGearValue = 4;
constexpr uint32_t InitLastStep = 24;
constexpr uint32_t FirstGearBeyondDigit = 11;  // gear code 11 (tenth gear) has no digit

constexpr KindModel SliModels[] = {
    {SliMProductId, "SLI-M", 12, 13, SliOtherLedCount, "Bralvik - SLI-M", &SliMLayout},
    {SliProProductId, "SLI-PRO", 12, 13, SliOtherLedCount, "Bralvik - SLI-PRO", &SliProLayout},
    {SliF1ProductId, "SLI-F1", 8, 15, SliOtherLedCount, "Bralvik - SLI-F1", &SliF1Layout},
};

constexpr ReportSendRule DataRule{SliDataInterval, 1, "Error sending SLI DataPacket"};

constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* WeekdayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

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

bool IsF1(const SliDevice& device) { return device.productId == SliF1ProductId; }

SliGeometry GeometryOf(const SliDevice& device) { return SliModelGeometry(device.productId); }

// Rev LEDs, then the other LEDs: every LED byte of the model.
std::span<uint8_t> LedBytes(SliDevice& device) {
    SliGeometry geometry = GeometryOf(device);
    return {device.dataReport + SliRevLedByte, geometry.otherLedByte + SliOtherLedCount - SliRevLedByte};
}

std::span<uint8_t> RevLeds(SliDevice& device) {
    return {device.dataReport + SliRevLedByte, GeometryOf(device).revLeds};
}

std::span<uint8_t> OtherLeds(SliDevice& device) {
    return {device.dataReport + GeometryOf(device).otherLedByte, SliOtherLedCount};
}

void BlankCharacters(SliDevice& device) {
    const DigitRow row = SliCharacters(&device);
    std::memset(row.bytes, BlankCharacter, row.positions);
}

// Gear blank, every LED off, every character blank, the bytes behind the characters 0.
void BlankDataReport(SliDevice& device) {
    SliGeometry geometry = GeometryOf(device);
    device.dataReport[SliGearByte] = BlankCharacter;
    std::span<uint8_t> leds = LedBytes(device);
    std::memset(leds.data(), 0, leds.size());
    BlankCharacters(device);
    uint32_t behind = geometry.characterByte + geometry.characters;
    std::memset(device.dataReport + behind, 0, SliReportLength - behind);
}

void InitReports(SliDevice& device) {
    device.dataReport[1] = DataReportType;
    BlankDataReport(device);
    device.globalBrightnessReport[1] = GlobalBrightnessType;
    device.individualBrightnessReport[1] = IndividualBrightnessType;
    std::memset(device.individualBrightnessReport + 2, 0xFF, 27);
}

bool Create(const HidSlot& slot, uint32_t deviceIndex) { return AddSliDevice(slot, deviceIndex, slot.productId); }

void ShowClock(SliDevice& device, const LocalClockTime& time) {
    const bool colonLit = time.Milliseconds <= 500;  // blinks at 1 Hz
    const DigitRow row = SliCharacters(&device);
    device.dataReport[SliGearByte] = BlankCharacter;
    BlankCharacters(device);
    if (IsF1(device)) {
        FormatSliNumber(&device, 100, time.Hour, 2, 0, true);
        FormatSliNumber(&device, 100, time.Minute, 2, 2, false);
        if (colonLit) row.SetDot(1);
        if (time.DayOfWeek < 7) WriteText(row, 5, WeekdayNames[time.DayOfWeek]);
    } else {
        FormatSliNumber(&device, 100, time.Hour, 2, 1, true);
        FormatSliNumber(&device, 100, time.Minute, 2, 3, false);
        if (colonLit) {
            row.SetDot(2);
            row.SetDot(3);
        }
        FormatSliNumber(&device, 100, time.Day, 2, 6, true);
        if (time.Month >= 1 && time.Month <= 12) WriteText(row, 9, MonthNames[time.Month - 1]);
    }
}

// "r", "n", the gear number as a digit value, "_" from the tenth gear on.
uint8_t GearCharacter(uint32_t gearCode) {
    if (gearCode == 0) return 'r';
    if (gearCode == 1) return 'n';
    if (gearCode >= FirstGearBeyondDigit) return '_';
    return static_cast<uint8_t>(gearCode - 1);
}

void ShowNumber(SliDevice& device, const DigitRow& row, ElementView& view) {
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
void SetSliProDots(const DigitRow& row, const OutputElement& e) {
    for (const SliProDotRule& rule : SliProDots) {
        if (rule.digitCount != e.digitCount || rule.argument != e.argument) continue;
        for (uint8_t i = 0; i < rule.count; ++i) row.SetDot(rule.positions[i]);
    }
}

}  // namespace

SliGeometry SliModelGeometry(uint16_t productId) {
    const KindModel& model = SliModels[productId == SliF1ProductId ? 2 : productId == SliProProductId ? 1 : 0];
    const uint32_t otherLedByte = SliRevLedByte + model.revLeds;
    return {model.revLeds, otherLedByte, otherLedByte + SliOtherLedCount, model.digits};
}

bool AddSliDevice(const HidSlot& slot, uint32_t deviceIndex, uint16_t productId) {
    if (!FindKindModel(SliKind, productId)) return false;
    bool registered = RegisterOutputDevice(productId, slot.serial);
    PostUiText(UiCmdStatusText, IdcDisplay, slot.product);
    if (!registered) return false;
    SliDevice* device = AppendKindRecord(SliDevices, SliPresentCount, slot, deviceIndex);
    device->productId = productId;
    InitReports(*device);
    return true;
}

DigitRow SliCharacters(SliDevice* device) {
    const SliGeometry geometry = GeometryOf(*device);
    return {device->dataReport + geometry.characterByte, geometry.characters, nullptr, &DigitValueGlyphs};
}

uint8_t* SliCharacter(SliDevice* device, uint64_t position) { return SliCharacters(device).At(position); }

bool SendSliReport(SliDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->dataReport, device->lastSentDataReport,
                                 device->lastSendTime, DataRule);
}

bool ShutOffSliDevice(SliDevice* device, bool write) {
    BlankDataReport(*device);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->dataReport, device->lastSentDataReport, 1,
                       "Error shutting off SLI");
    return true;
}

void SetSliRevLeds(SliDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMaximum) {
    DrawRevLedBar(RevLeds(*device), percent, style, kersValue, kersMaximum);  // other styles leave the LEDs
}

void FormatSliNumber(SliDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                     bool blankLeadingZeros) {
    WriteDigits(SliCharacters(device), divisor, value, digitCount, position, blankLeadingZeros);
}

void SetSliTimeText(const LocalClockTime& time) {
    for (SliDevice* device : SliDevices) {
        if (device->productId == SliMProductId || DeviceClockOff(device->deviceIndex)) continue;
        ShowClock(*device, time);
        if (!SendSliReport(device)) LogLine(1, "Error setting time text on SLI");
    }
}

void WriteSliInitReport(uint32_t step, bool testPattern) {
    if (step > InitLastStep) return;
    for (SliDevice* device : SliDevices) {
        const DigitRow row = SliCharacters(device);
        if (testPattern) {
            std::memset(row.bytes, '8', row.positions);
            device->dataReport[SliGearByte] = '8';
        } else {
            device->dataReport[SliGearByte] = InitGearValue;
            if (device->productId == SliMProductId) device->dataReport[SliGearByte] = BlankCharacter;
            if (device->productId == SliProProductId) WriteText(row, 2, "voRnelux");
            if (IsF1(*device)) WriteText(row, 0, "VornELUX");
        }
        // The LEDs fill up one more per step and stay lit; a step beyond the model's LEDs
        // lights nothing.
        std::span<uint8_t> leds = LedBytes(*device);
        if (step < leds.size()) leds[step] = 1;
        if (!SendSliReport(device)) LogLine(0, "Error writing SLI init packet");
    }
}

void SetSliGlobalBrightness(SliDevice* device, uint32_t value) {
    const auto brightness = static_cast<int32_t>(value);
    if (brightness == device->lastGlobalBrightness) return;
    device->lastGlobalBrightness = brightness;
    device->globalBrightnessReport[2] = static_cast<uint8_t>(value);
    WriteReportNow(device->deviceIndex, device->device, device->globalBrightnessReport, 1,
                   "Error sending SLI Global BrightnessPacket");
}

void SetSliGroupBrightness(SliDevice* device, uint32_t group, uint32_t value) {
    if (group < 1 || group > SliBrightnessGroupCount || value == 0xFFFFFFFFu) return;
    SliBrightnessGroups[group - 1] = value;
    uint8_t* report = device->individualBrightnessReport;
    auto groupByte = [](uint32_t n) { return static_cast<uint8_t>(SliBrightnessGroups[n - 1]); };
    report[2] = groupByte(1);
    std::memset(report + 3, groupByte(4), 13);
    std::memset(report + 16, groupByte(5), 11);
    report[27] = groupByte(2);
    report[28] = groupByte(3);
    WriteReportNow(device->deviceIndex, device->device, device->individualBrightnessReport, 1,
                   "Error sending SLI Indivudual BrightnessPacket");
}

void SetSliBrightness(SliDevice* device, uint32_t argument, uint32_t value) {
    if (argument == 0)
        SetSliGlobalBrightness(device, value);
    else
        SetSliGroupBrightness(device, argument, value);
}

void RenderSliElement(SliDevice& device, ElementView& view) {
    OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::LedMask: SetLedBytes(OtherLeds(device), e.mask); return;
        case FunctionGroup::RevLights:
            // The custom rev table lights the model's rev LEDs only: on the 13-LED models the two
            // bytes behind them are indicator LEDs, which belong to the LED mask.
            if (e.argument == RevLightCustomMask)
                SetLedBytes(RevLeds(device), e.mask);
            else
                SetSliRevLeds(&device, view.w, e.argument, WholeWrapped(e.extra1), WholeWrapped(e.extra2));
            return;
        case FunctionGroup::Gear: device.dataReport[SliGearByte] = GearCharacter(view.w); return;
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Time:
        case FunctionGroup::Delta6:
        case FunctionGroup::Delta4:
        case FunctionGroup::Number: {
            const DigitRow row = SliCharacters(&device);
            if (!row.Holds(view.a)) return;  // a position the model's display does not have
            ShowNumber(device, row, view);
            if (device.productId == SliProProductId) SetSliProDots(row, e);
            return;
        }
        default: return;
    }
}

const DeviceKindEntry SliKind = {
    .kind = DeviceKind::Sli,
    .name = "SLI",
    .models = SliModels,
    .glyphs = &DigitValueGlyphs,
    .records = KindList<SliDevice, SliDevices, SliPresentCount>::Records,
    .create = Create,
    .switchOff = OnRecord<ShutOffSliDevice>::Call,
    .send = OnRecord<SendSliReport>::Call,
    .apply = OnRecord<RenderSliElement>::Call,
    .brightness = OnRecord<SetSliBrightness>::Call,
    .animationStep = WriteSliInitReport,
    .showClock = SetSliTimeText,
};
