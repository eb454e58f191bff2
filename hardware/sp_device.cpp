#include "hardware/sp_device.h"

#include <cstring>
#include <span>

#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<SpDevice*> SpDevices;
uint32_t SpPresentCount = 0;

namespace {

constexpr uint8_t ReportType = 6;
constexpr int OffClearedLast = 15;  // the switch-off clears bytes 5 to 15

constexpr ReportSendRule DataRule{SpDataInterval, 1, "Error sending SP DataPacket"};

std::span<uint8_t> Characters(SpDevice& device) { return {device.report + SpCharacterByte, SpCharacterCount}; }
std::span<uint8_t> RevLeds(SpDevice& device) { return {device.report + SpRevLedByte, SpRevLedCount}; }

void SetCharacter(SpDevice& device, uint64_t position, uint8_t code) {
    if (position < SpCharacterCount) device.report[SpCharacterByte + position] = code;
}

}  // namespace

SpDevice* CreateSpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    SpDevice* device = AppendKindRecord(SpDevices, SpPresentCount, slot, deviceIndex);
    device->report[1] = ReportType;
    std::memset(device->report + SpCharacterByte, BlankCharacter, SpCharacterCount);
    return device;
}

bool SendSpReport(SpDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, DataRule);
}

bool ShutOffSpDevice(SpDevice* device, bool write) {
    std::memset(device->report + SpCharacterByte, BlankCharacter, SpCharacterCount);
    std::memset(device->report + SpRevLedByte, 0, OffClearedLast - SpRevLedByte + 1);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, device->lastSentReport, 1,
                       "Error shutting off SP");
    return true;
}

bool ShutOffSpDevices() {
    for (SpDevice* device : SpDevices) ShutOffSpDevice(device, true);
    return true;
}

void FormatSpNumber(SpDevice* device, uint32_t divisor, uint32_t value, uint32_t digitCount, uint64_t position,
                    bool blankLeadingZeros) {
    WriteNumberDigits(Characters(*device), divisor, value, digitCount, position, blankLeadingZeros, 0);
}

void SetSpGearCode(SpDevice* device, uint64_t position, uint32_t gearCode) {
    SetCharacter(*device, position, BlankCharacter);
    if (gearCode == 0) {
        SetCharacter(*device, position + 1, 'r');
        return;
    }
    if (gearCode == 1) {
        SetCharacter(*device, position + 1, 'n');
        return;
    }
    const uint32_t gear = gearCode - 1;
    SetCharacter(*device, position + 1, static_cast<uint8_t>(gear % 10));
    if (gear >= 10) SetCharacter(*device, position, static_cast<uint8_t>(gear / 10 % 10));
}

void SetSpRevLeds(SpDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMaximum) {
    std::span<uint8_t> leds = RevLeds(*device);
    if (!DrawRevLedBar(leds, percent, style, kersValue, kersMaximum))
        std::memset(leds.data(), 0, leds.size());  // an unknown style leaves every LED off
}
