#include "hardware/tm_device.h"

#include <algorithm>
#include <optional>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<TmDevice*> TmDevices;
uint32_t TmPresentCount = 0;

namespace {

constexpr uint8_t LedHeader[] = {0x60, 0x00, 0x41, 0x02};
constexpr uint8_t BrightnessHeader[] = {0x60, 0x00, 0x41, 0x10};
constexpr int BrightnessByte = 4;
constexpr uint32_t LedCount = 16;
constexpr uint32_t LastPairLed = 14;  // the two-ended styles run between LEDs 0 and 14
constexpr uint32_t IntroLastStep = 15;

constexpr KindModel TmModels[] = {
    {TmPcRacerProductId, "Thrustmaster PC-Racer", 0, LedCount, LedCount, "Thrustmaster - PC-Racer", &PcRacerLayout},
    {TmPcRacerAdvancedProductId, "Thrustmaster PC-Racer Advanced", 0, LedCount, LedCount, "Thrustmaster - PC-Racer",
     &PcRacerLayout},
};

constexpr ReportSendRule DataRule{TmDataInterval, 1, "Error sending TM DataPacket"};

uint32_t Bit(uint32_t led) { return led < LedCount ? 1u << led : 0; }

// The rev mask by style from the percentage, single-precision products before the ceiling;
// every count is bounded to the wheel's LEDs, and 0 % lights nothing. Nothing for the styles the
// wheel does not draw.
std::optional<uint32_t> RevMask(uint32_t percent, uint32_t style) {
    const float p = static_cast<float>(percent);
    uint32_t mask = 0;
    switch (style) {
        case RevStyleBar:
        case RevStyleThrustmasterBar:
            for (uint32_t led = 0, n = CeilCount(p * 0.15f, LedCount); led < n; ++led) mask |= Bit(led);
            return mask;
        case RevStyleFromBothEnds:
            for (uint32_t k = 0, n = CeilCount(p * 0.085f, LastPairLed + 1); k < n; ++k)
                mask |= Bit(k) | Bit(LastPairLed - k);
            return mask;
        case RevStyleSingle: {
            // The single moving LED: the n-th LED is LED n - 1, so the first one lights and a
            // full bar ends on the last LED instead of beyond it.
            const uint32_t n = CeilCount(p * 0.15f, LedCount);
            return n > 0 ? Bit(n - 1) : 0;
        }
        case RevStyleClosingPair: {
            // The front pair of the two-ended bar: the n-th pair is LEDs n - 1 and 14 - (n - 1),
            // as on the other kinds, so 1 % lights the outermost pair.
            const uint32_t n = CeilCount(p * 0.085f, LastPairLed + 1);
            return n > 0 ? Bit(n - 1) | Bit(LastPairLed - (n - 1)) : 0;
        }
        default: return std::nullopt;
    }
}

void SetMask(TmDevice& device, uint32_t mask) {
    device.ledReport[TmMaskByte] = static_cast<uint8_t>(mask);
    device.ledReport[TmMaskByte + 1] = static_cast<uint8_t>(mask >> 8);
}

}  // namespace

bool CreateTmDevice(const HidSlot& slot, uint32_t deviceIndex) {
    if (!RegisterWithStatus(slot, IdcWheel, "TS-PC Racer")) return false;
    TmDevice* device = AppendKindRecord(TmDevices, TmPresentCount, slot, deviceIndex);
    std::copy(std::begin(LedHeader), std::end(LedHeader), device->ledReport);
    std::copy(std::begin(BrightnessHeader), std::end(BrightnessHeader), device->brightnessReport);
    return true;
}

bool SendTmReport(TmDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->ledReport, device->lastSentLedReport,
                                 device->lastSendTime, DataRule);
}

bool ShutOffTmDevice(TmDevice* device, bool write) {
    SetMask(*device, 0);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->ledReport, device->lastSentLedReport, 0,
                       "Error shutting off HID device");
    return true;
}

void SetTmBrightness(TmDevice* device, uint32_t value) {
    // 255 / value and 100 / that quotient would divide by zero for 0 and for values above 255.
    const uint32_t clamped = std::clamp<uint32_t>(value, 1, 255);
    const auto brightness = static_cast<uint8_t>(100 / (255 / clamped));
    if (brightness == device->brightnessReport[BrightnessByte]) return;
    device->brightnessReport[BrightnessByte] = brightness;
    WriteReportNow(device->deviceIndex, device->device, device->brightnessReport, 1,
                   "Error sending Global BrightnessPacket");
}

void RenderTmElement(TmDevice& device, ElementView& view) {
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::LedMask) SetMask(device, e.mask);
    if (view.group == FunctionGroup::RevLights && e.argument != RevLightCustomMask)
        if (std::optional<uint32_t> mask = RevMask(view.w, e.argument)) SetMask(device, *mask);
}

void PlayTmIntroStep(uint32_t step, bool) {
    if (step > IntroLastStep) return;
    for (TmDevice* device : TmDevices) {
        LightOneOfSixteen(device->ledReport + TmMaskByte, step);
        if (!SendTmReport(device)) LogLine(0, "Error writing HID init packet");
    }
}

const DeviceKindEntry ThrustmasterKind = {
    .kind = DeviceKind::Thrustmaster,
    .name = "Thrustmaster",
    .models = TmModels,
    .records = KindList<TmDevice, TmDevices, TmPresentCount>::Records,
    .create = CreateTmDevice,
    .switchOff = OnRecord<ShutOffTmDevice>::Call,
    .send = OnRecord<SendTmReport>::Call,
    .apply = OnRecord<RenderTmElement>::Call,
    .brightness = [](void* record, uint32_t, uint32_t value) {
        SetTmBrightness(static_cast<TmDevice*>(record), value);
    },
    .animationStep = PlayTmIntroStep,
};
