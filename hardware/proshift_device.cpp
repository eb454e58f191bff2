#include "hardware/proshift_device.h"

#include <cstring>

#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<ProShiftDevice*> ProShiftDevices;
uint32_t ProShiftPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 1;
constexpr ReportSendRule DataRule{ProShiftInterval, 0, "Error sending HID DataPacket"};

}  // namespace

ProShiftDevice* CreateProShiftDevice(const HidSlot& slot, uint32_t deviceIndex) {
    ProShiftDevice* device = AppendKindRecord(ProShiftDevices, ProShiftPresentCount, slot, deviceIndex);
    device->report[1] = ReportType;
    return device;
}

bool SendProShiftReport(ProShiftDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, {}, device->lastSendTime,
                                 DataRule);
}

bool ShutOffProShiftDevice(ProShiftDevice* device, bool write) {
    std::memset(device->report + 2, 0, ProShiftReportLength - 2);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, {}, 0, "Error shutting off HID device");
    return true;
}

bool ShutOffProShiftDevices() {
    for (ProShiftDevice* device : ProShiftDevices) ShutOffProShiftDevice(device, true);
    return true;
}
