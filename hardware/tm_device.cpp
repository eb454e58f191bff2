#include "hardware/tm_device.h"

#include <algorithm>

#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<TmDevice*> TmDevices;
uint32_t TmPresentCount = 0;

namespace {

constexpr uint8_t LedHeader[] = {0x60, 0x00, 0x41, 0x02};
constexpr uint8_t BrightnessHeader[] = {0x60, 0x00, 0x41, 0x10};
constexpr int BrightnessByte = 4;

constexpr ReportSendRule DataRule{TmDataInterval, 1, "Error sending TM DataPacket"};

}  // namespace

TmDevice* CreateTmDevice(const HidSlot& slot, uint32_t deviceIndex) {
    TmDevice* device = AppendKindRecord(TmDevices, TmPresentCount, slot, deviceIndex);
    std::copy(std::begin(LedHeader), std::end(LedHeader), device->ledReport);
    std::copy(std::begin(BrightnessHeader), std::end(BrightnessHeader), device->brightnessReport);
    return device;
}

bool SendTmReport(TmDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->ledReport, device->lastSentLedReport,
                                 device->lastSendTime, DataRule);
}

bool ShutOffTmDevice(TmDevice* device, bool write) {
    device->ledReport[TmMaskByte] = device->ledReport[TmMaskByte + 1] = 0;
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->ledReport, device->lastSentLedReport, 0,
                       "Error shutting off HID device");
    return true;
}

bool ShutOffTmDevices() {
    for (TmDevice* device : TmDevices) ShutOffTmDevice(device, true);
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
