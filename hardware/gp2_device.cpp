#include "hardware/gp2_device.h"

#include <cstring>
#include <span>

#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<Gp2Device*> Gp2Devices;
uint32_t Gp2PresentCount = 0;
std::vector<GpeDevice*> GpeDevices;
uint32_t GpePresentCount = 0;

namespace {

constexpr uint8_t ReportType = 1;
constexpr int GearByte = 2;
constexpr uint16_t OldGearTableRelease = 0x0103;

constexpr ReportSendRule Gp2Rule{Gp2DataInterval, 1, "Error sending GP2 DataPacket"};
constexpr ReportSendRule GpeRule{Gp2DataInterval, 1, "Error sending GPE DataPacket"};

constexpr NumberField Gp2Fields[] = {{1, 11, 2}, {2, 17, 2}, {3, 20, 1}, {4, 23, 1}, {5, 24, 1}, {6, 19, 1}};
constexpr NumberField GpeFields[] = {{1, 11, 2}, {2, 17, 2}, {4, 20, 1}, {5, 24, 1}, {6, 19, 1}};

template <typename Record>
Record* CreateRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot, uint32_t deviceIndex) {
    Record* device = AppendKindRecord(list, presentCount, slot, deviceIndex);
    device->report[1] = ReportType;
    device->report[GearByte] = BlankCharacter;
    return device;
}

void ClearReport(std::span<uint8_t> report) {
    std::memset(report.data(), 0, report.size());
    report[1] = ReportType;
}

// Four bars of eight LEDs in bytes 3 to 6 filling up one after the other, and the second bar
// of eight in byte 7 over the whole range.
void FillRevBar(uint8_t* report, uint32_t percent, uint32_t style) {
    if (style != 99) return;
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

}  // namespace

Gp2Device* CreateGp2Device(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2Devices, Gp2PresentCount, slot, deviceIndex);
}

GpeDevice* CreateGpeDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(GpeDevices, GpePresentCount, slot, deviceIndex);
}

bool SendGp2Report(Gp2Device* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, Gp2Rule);
}

bool SendGpeReport(GpeDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, GpeRule);
}

bool ShutOffGp2Device(Gp2Device* device, bool write) {
    ClearReport(device->report);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, device->lastSentReport, 1,
                       "Error shutting off GP2");
    return true;
}

bool ShutOffGpeDevice(GpeDevice* device, bool write) {
    ClearReport(device->report);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, device->lastSentReport, 1,
                       "Error shutting off GPE");
    return true;
}

bool ShutOffGp2Devices() {
    for (Gp2Device* device : Gp2Devices) ShutOffGp2Device(device, true);
    return true;
}

bool ShutOffGpeDevices() {
    for (GpeDevice* device : GpeDevices) ShutOffGpeDevice(device, true);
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
    SetNumberField(device->report, Gp2Fields, position, value);
}

void SetGpeDisplayField(GpeDevice* device, uint32_t value, uint32_t position) {
    SetNumberField(device->report, GpeFields, position, value);
}
