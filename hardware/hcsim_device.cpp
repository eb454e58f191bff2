#include "hardware/hcsim_device.h"

#include <cstring>
#include <span>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<HcsimDevice*> HcsimDevices;
uint32_t HcsimPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 0x10;
constexpr int FieldsByte = 10;  // bytes 10 to 12: bar and LED fields
constexpr int FieldsLength = 3;

constexpr ReportSendRule DataRule{HcsimDataInterval, 1, "Error sending HCSIM DataPacket"};

std::span<uint8_t> Characters(HcsimDevice& device) {
    return {device.report + HcsimCharacterByte, HcsimCharacterCount};
}

void BlankCharacters(HcsimDevice& device) {
    std::memset(device.report + HcsimCharacterByte, BlankCharacter, HcsimCharacterCount);
}

}  // namespace

HcsimDevice* CreateHcsimDevice(const HidSlot& slot, uint32_t deviceIndex) {
    HcsimDevice* device = AppendKindRecord(HcsimDevices, HcsimPresentCount, slot, deviceIndex);
    device->report[1] = ReportType;
    BlankCharacters(*device);
    return device;
}

bool SendHcsimReport(HcsimDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, DataRule);
}

bool ShutOffHcsimDevice(HcsimDevice* device, bool write) {
    BlankCharacters(*device);
    std::memset(device->report + FieldsByte, 0, FieldsLength);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, device->lastSentReport, 1,
                       "Error shutting off HCSIM");
    return true;
}

bool ShutOffHcsimDevices() {
    for (HcsimDevice* device : HcsimDevices) ShutOffHcsimDevice(device, true);
    return true;
}

void FormatHcsimNumber(HcsimDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                       bool blankLeadingZeros) {
    WriteNumberDigits(Characters(*device), divisor, value, digitCount, position, blankLeadingZeros, '0');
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
