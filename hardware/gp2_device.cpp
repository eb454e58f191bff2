#include "hardware/gp2_device.h"

#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<Gp2Device*> Gp2Devices;
uint32_t Gp2PresentCount = 0;
std::vector<GpeDevice*> GpeDevices;
uint32_t GpePresentCount = 0;

namespace {

constexpr uint8_t ReportType = 1;
constexpr int GearByte = 2;
constexpr int LedByte = 9;        // LEDs 0 to 7; byte 10 holds LEDs 8 to 11
constexpr int CustomRevByte = 7;  // the second rev bar
constexpr int LapsByte = 19;
constexpr int GpeDeltaSignByte = 25;
constexpr int GpeDeltaByte = 27;
constexpr uint16_t OldGearTableRelease = 0x0103;

// The four bars of eight LEDs and the second bar of eight; twelve indicator LEDs.
constexpr KindModel Gp2Models[] = {
    {WheelDisplayProductId, "SimPrecision Wheel Display", 0, 40, 12, "Precision - GP2", &WheelDisplayLayout},
    {SteeringWheelDisplayProductId, "Steering Wheel Display", 0, 40, 12, "Bralvik - GP2", &SteeringDisplayLayout},
    {SteeringWheelDisplay2ProductId, "Steering Wheel Display", 0, 40, 12, "Bralvik - GP2", &SteeringDisplayLayout},
};
constexpr KindModel GpeModels[] = {
    {SteeringWheelDisplayProductId, "Steering Wheel Display", 0, 40, 12, "Bralvik - GP2", &SteeringDisplayLayout}};

constexpr ReportSendRule Gp2Rule{Gp2DataInterval, 1, "Error sending GP2 DataPacket"};
constexpr ReportSendRule GpeRule{Gp2DataInterval, 1, "Error sending GPE DataPacket"};

constexpr NumberField Gp2Fields[] = {{1, 11, 2}, {2, 17, 2}, {3, 20, 1}, {4, 23, 1}, {5, 24, 1}, {6, 19, 1}};
constexpr NumberField GpeFields[] = {{1, 11, 2}, {2, 17, 2}, {4, 20, 1}, {5, 24, 1}, {6, 19, 1}};
// A field is looked up for every number element, so the two lists are indexed.
constexpr size_t FieldIndexSize = 7;
static_assert(NumberFieldsIndexable<FieldIndexSize>(Gp2Fields));
static_assert(NumberFieldsIndexable<FieldIndexSize>(GpeFields));
constexpr auto Gp2FieldIndex = IndexNumberFields<FieldIndexSize>(Gp2Fields);
constexpr auto GpeFieldIndex = IndexNumberFields<FieldIndexSize>(GpeFields);
// Where a time goes, by the element's argument: 32 bits of milliseconds.
constexpr NumberField Gp2TimeFields[] = {{1, 27, 4}, {2, 13, 4}};
constexpr NumberField GpeTimeFields[] = {{2, 13, 4}, {3, 49, 4}};

// The start-up animation's last step and the GPE's test number, 123456.
constexpr uint32_t IntroLastStep = 10;
constexpr uint8_t GpeIntroNumber[4] = {0x40, 0xE2, 0x01, 0x00};
constexpr int GpeIntroNumberByte = 27;

template <typename Record>
bool CreateRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot, uint32_t deviceIndex) {
    Record* device = CreateDisplayRecord(list, presentCount, slot, deviceIndex);
    if (!device) return false;
    device->report[1] = ReportType;
    device->report[GearByte] = BlankCharacter;
    return true;
}

template <typename Record>
void ClearReport(Record& device) {
    std::memset(device.report, 0, sizeof device.report);
    device.report[1] = ReportType;
}

// Four bars of eight LEDs in bytes 3 to 6 filling up one after the other, and the second bar
// of eight in byte 7 over the whole range.
void FillRevBar(uint8_t* report, uint32_t percent, uint32_t style) {
    if (style != RevStyleBar) return;
    const float p = static_cast<float>(percent);
    auto bits = [](float x) { return LowBits(CeilCount(x, 8)); };
    std::memset(report + 3, 0, 5);
    report[7] = bits(p * 0.08f);
    if (percent <= 27) {
        report[3] = bits(p * 0.27f);
    } else if (percent <= 54) {
        report[3] = 0xFF;
        report[4] = bits(static_cast<float>(percent - 27) * 0.27f);
    } else if (percent <= 71) {
        report[3] = report[4] = 0xFF;
        report[5] = bits(static_cast<float>(percent - 54) * 0.27f);
    } else {
        report[3] = report[4] = report[5] = 0xFF;
        report[6] = bits(static_cast<float>(percent - 71) * 0.19f);
    }
}

uint8_t GearCode(uint16_t release, uint32_t gearCode) {
    const uint32_t top = release == OldGearTableRelease ? 10 : 11;  // highest gear code shown as a number
    const uint8_t reverse = release == OldGearTableRelease ? 8 : 9;
    const uint8_t neutral = reverse - 1;
    if (gearCode == 0) return reverse;
    if (gearCode == 1 || gearCode > top) return neutral;
    return static_cast<uint8_t>(gearCode - 2);
}

bool ShowsLaps(uint32_t functionCode) { return functionCode >= OutFnLaps3 && functionCode <= OutFnLaps4NoZeros; }

// What the GP2 and the GPE render alike; false for a function each renders its own way.
template <typename Record>
bool RenderCommon(Record& device, const ElementView& view, std::span<const NumberField> timeFields) {
    const OutputElement& e = view.element;
    uint8_t* report = device.report;
    switch (view.group) {
        case FunctionGroup::LedMask:
            report[LedByte] = static_cast<uint8_t>(e.mask);
            report[LedByte + 1] = static_cast<uint8_t>(e.mask >> 8 & 0x0F);
            return true;
        case FunctionGroup::RevLights:
            if (e.argument == RevLightCustomMask)
                report[CustomRevByte] = static_cast<uint8_t>(e.mask);
            else
                SetGp2RevLeds(&device, view.w, e.argument);
            return true;
        case FunctionGroup::Gear: SetGp2GearCode(&device, view.w); return true;
        case FunctionGroup::LetterNumber:
            if (ShowsLaps(e.functionCode)) report[LapsByte] = static_cast<uint8_t>(view.w);
            return true;
        case FunctionGroup::Time:
            if (std::optional<uint32_t> ms = WholeMilliseconds(e.value))
                SetNumberField(device.report, timeFields, e.argument, *ms);
            return true;
        default: return false;
    }
}

// The display fields fill up, the rev LEDs add one per step, the gear digit counts; the GPE
// also shows its test number.
template <typename Record>
void FillIntroReport(Record& device, uint32_t step, bool testPattern) {
    auto setBit = [](uint8_t& byte, uint32_t bit) {
        if (bit < 8) byte |= static_cast<uint8_t>(1u << bit);  // bits beyond the byte add nothing
    };
    uint8_t* report = device.report;
    if (step == 0) report[3] = 0xFF;
    if (step == 3) report[4] = 0xFF;
    if (step == 6) report[5] = 0xFF;
    if (step == 10) report[6] = 0xFF;
    setBit(report[7], step);
    if (testPattern) {
        setBit(report[9], step);
        setBit(report[10], step);
    }
    SetGp2GearCode(&device, step);
    if constexpr (std::is_same_v<Record, GpeDevice>)
        std::memcpy(report + GpeIntroNumberByte, GpeIntroNumber, sizeof GpeIntroNumber);
}

template <typename Record>
void PlayIntroStep(const std::vector<Record*>& devices, uint32_t step, bool testPattern, bool (*send)(Record*),
                   const char* failure) {
    if (step > IntroLastStep) return;
    for (Record* device : devices) {
        FillIntroReport(*device, step, testPattern);
        if (!send(device)) LogLine(0, "%s", failure);
    }
}

}  // namespace

bool CreateGp2Device(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2Devices, Gp2PresentCount, slot, deviceIndex);
}

bool CreateGpeDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(GpeDevices, GpePresentCount, slot, deviceIndex);
}

bool SendGp2Report(Gp2Device* device) { return SendRecordReport(*device, Gp2Rule); }
bool SendGpeReport(GpeDevice* device) { return SendRecordReport(*device, GpeRule); }

bool ShutOffGp2Device(Gp2Device* device, bool write) {
    ClearReport(*device);
    if (write) WriteRecordOffReport(*device, 1, "Error shutting off GP2");
    return true;
}

bool ShutOffGpeDevice(GpeDevice* device, bool write) {
    ClearReport(*device);
    if (write) WriteRecordOffReport(*device, 1, "Error shutting off GPE");
    return true;
}

void SetGp2RevLeds(Gp2Device* device, uint32_t percent, uint32_t style) { FillRevBar(device->report, percent, style); }
void SetGp2RevLeds(GpeDevice* device, uint32_t percent, uint32_t style) { FillRevBar(device->report, percent, style); }

void SetGp2GearCode(Gp2Device* device, uint32_t gearCode) {
    device->report[GearByte] = GearCode(device->release, gearCode);
}

void SetGp2GearCode(GpeDevice* device, uint32_t gearCode) {
    device->report[GearByte] = GearCode(device->release, gearCode);
}

void SetGp2DisplayField(Gp2Device* device, uint32_t value, uint32_t position) {
    SetNumberField(device->report, Gp2FieldIndex, position, value);
}

void SetGpeDisplayField(GpeDevice* device, uint32_t value, uint32_t position) {
    SetNumberField(device->report, GpeFieldIndex, position, value);
}

void RenderGp2Element(Gp2Device& device, ElementView& view) {
    if (RenderCommon(device, view, Gp2TimeFields)) return;
    if (view.group == FunctionGroup::Number) SetGp2DisplayField(&device, view.w, view.element.argument);
}

void RenderGpeElement(GpeDevice& device, ElementView& view) {
    if (RenderCommon(device, view, GpeTimeFields)) return;
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::Delta6) {
        device.report[GpeDeltaSignByte] = e.value < 0.0f ? 1 : 0;
        device.report[GpeDeltaByte] = static_cast<uint8_t>(WholeClamped(std::fabs(e.value) * 1000.0f, 0, UINT32_MAX));
    }
    if (view.group == FunctionGroup::Number) SetGpeDisplayField(&device, view.w, e.argument);
}

void PlayGp2IntroStep(uint32_t step, bool testPattern) {
    PlayIntroStep(Gp2Devices, step, testPattern, SendGp2Report, "Error writing GP2 init packet");
}

void PlayGpeIntroStep(uint32_t step, bool testPattern) {
    PlayIntroStep(GpeDevices, step, testPattern, SendGpeReport, "Error writing GPE init packet");
}

const DeviceKindEntry Gp2Kind = {
    .kind = DeviceKind::Gp2,
    .name = "GP2",
    .models = Gp2Models,
    .records = KindList<Gp2Device, Gp2Devices, Gp2PresentCount>::Records,
    .create = CreateGp2Device,
    .switchOff = OnRecord<ShutOffGp2Device>::Call,
    .send = OnRecord<SendGp2Report>::Call,
    .apply = OnRecord<RenderGp2Element>::Call,
    .animationStep = PlayGp2IntroStep,
};

const DeviceKindEntry GpeKind = {
    .kind = DeviceKind::Gpe,
    .name = "GPE",
    .models = GpeModels,
    .records = KindList<GpeDevice, GpeDevices, GpePresentCount>::Records,
    .create = CreateGpeDevice,
    .switchOff = OnRecord<ShutOffGpeDevice>::Call,
    .send = OnRecord<SendGpeReport>::Call,
    .apply = OnRecord<RenderGpeElement>::Call,
    .animationStep = PlayGpeIntroStep,
};
