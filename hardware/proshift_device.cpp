#include "hardware/proshift_device.h"

#include <cstring>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<ProShiftDevice*> ProShiftDevices;
uint32_t ProShiftPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 1;
constexpr int LedByte = 2;  // LEDs 0 to 7; byte 3 holds LEDs 8 to 15
constexpr uint32_t IntroLastStep = 15;

constexpr KindModel ProShiftModels[] = {
    {ProShiftProductId, "SymProjects PROSHIFT", 0, 0, 16, "SymProjects - ProShift", &ProShiftLayout}};

constexpr ReportSendRule DataRule{ProShiftInterval, 0, "Error sending HID DataPacket"};

void ClearLeds(ProShiftDevice& device) { std::memset(device.report + LedByte, 0, ProShiftReportLength - LedByte); }

}  // namespace

bool CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex) {
    ProShiftDevice* device = CreateDisplayRecord(ProShiftDevices, ProShiftPresentCount, slot, deviceIndex);
    if (device) device->report[1] = ReportType;
    return device != nullptr;
}

bool SendProShiftReport(ProShiftDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, {}, device->lastSendTime,
                                 DataRule, &device->writeFailing);
}

bool ShutOffProShiftDevice(ProShiftDevice* device, bool write) {
    ClearLeds(*device);
    if (write) WriteReportNow(device->deviceIndex, device->device, device->report, 0, "Error shutting off HID device");
    return true;
}

void RenderProShiftElement(ProShiftDevice& device, ElementView& view) {
    if (view.group != FunctionGroup::LedMask) return;
    ClearLeds(device);
    device.report[LedByte] = static_cast<uint8_t>(view.element.mask);
    device.report[LedByte + 1] = static_cast<uint8_t>(view.element.mask >> 8);
}

void PlayProShiftIntroStep(uint32_t step, bool) {
    if (step > IntroLastStep) return;
    for (ProShiftDevice* device : ProShiftDevices) {
        ClearLeds(*device);
        LightOneOfSixteen(device->report + LedByte, step);
        if (!SendProShiftReport(device)) LogLine(0, "Error writing HID init packet");
    }
}

const DeviceKindEntry ProShiftKind = {
    .kind = DeviceKind::ProShift,
    .name = "PROSHIFT",
    .models = ProShiftModels,
    .records = KindList<ProShiftDevice, ProShiftDevices, ProShiftPresentCount>::Records,
    .create = CreateProShiftDevice,
    .switchOff = OnRecord<ShutOffProShiftDevice>::Call,
    .send = OnRecord<SendProShiftReport>::Call,
    .apply = OnRecord<RenderProShiftElement>::Call,
    .animationStep = PlayProShiftIntroStep,
};
