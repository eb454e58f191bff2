#include "hardware/gp2sp_device.h"

#include <cstring>
#include <span>

#include "hardware/device_kind.h"
#include "hardware/report_writer.h"

std::vector<Gp2SpDevice*> Gp2SpDevices;
uint32_t Gp2SpPresentCount = 0;
std::vector<Gp2Sp64Device*> Gp2Sp64Devices;
uint32_t Gp2Sp64PresentCount = 0;

namespace {

constexpr uint8_t ReportId = 1;
constexpr int SplitByte = 56;  // GP2SP-64: channel 35 in the high, channel 36 in the low four bits
constexpr int ModeByte = 63;   // GP2SP-64: channels 42 to 44

constexpr ReportSendRule Gp2SpRule{Gp2SpDataInterval, 1, "Error sending GP2SP DataPacket"};
constexpr ReportSendRule Gp2Sp64Rule{Gp2Sp64DataInterval, 1, "Error sending GP2SP DataPacket"};

constexpr NumberField Gp2SpChannels[] = {
    {1, 47, 2},  {2, 22, 2},  {3, 20, 1},  {4, 38, 1},  {5, 17, 2},  {6, 6, 1},   {7, 11, 1},
    {8, 12, 2},  {9, 14, 2},  {10, 16, 1}, {11, 19, 1}, {12, 21, 1}, {13, 24, 1}, {14, 25, 2},
    {15, 27, 2}, {16, 37, 1}, {17, 7, 1},  {18, 8, 1},  {19, 9, 1},  {20, 10, 1}, {21, 29, 1},
    {22, 31, 1}, {23, 33, 1}, {24, 35, 1}, {25, 30, 1}, {26, 32, 1}, {27, 34, 1}, {28, 36, 1},
};

constexpr NumberField Gp2Sp64Channels[] = {
    {1, 28, 2},  {2, 18, 2},  {5, 15, 2},  {8, 10, 2},  {10, 50, 1}, {12, 17, 1}, {17, 6, 1},
    {18, 7, 1},  {19, 8, 1},  {20, 9, 1},  {21, 20, 1}, {22, 22, 1}, {23, 24, 1}, {24, 26, 1},
    {25, 21, 1}, {26, 23, 1}, {27, 25, 1}, {28, 27, 1}, {29, 12, 1}, {30, 51, 1}, {31, 52, 1},
    {32, 53, 2}, {33, 55, 1}, {34, 58, 1}, {37, 57, 1}, {38, 59, 1}, {39, 60, 1}, {40, 61, 1},
    {41, 13, 2},
};

void ClearReport(std::span<uint8_t> report) {
    std::memset(report.data(), 0, report.size());
    report[0] = ReportId;
}

template <typename Record>
Record* CreateRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot, uint32_t deviceIndex) {
    Record* device = AppendKindRecord(list, presentCount, slot, deviceIndex);
    device->report[0] = ReportId;
    return device;
}

template <typename Record>
bool ShutOffRecord(Record* device, bool write) {
    ClearReport(device->report);
    if (write)
        WriteOffReport(device->deviceIndex, device->device, device->report, device->lastSentReport, 1,
                       "Error shutting off GP2SP");
    return true;
}

// Channels 35, 36 and 42 to 44 of the GP2SP-64, which share bytes with each other; false for
// any other channel.
bool SetSharedChannel(uint8_t* report, uint32_t value, uint32_t channel) {
    const auto low = static_cast<uint8_t>(value);
    switch (channel) {
        case 35: report[SplitByte] = static_cast<uint8_t>(((value * 16) & 0xF0) | (report[SplitByte] & 0x0F)); return true;
        case 36: report[SplitByte] = static_cast<uint8_t>((report[SplitByte] & 0xF0) | low); return true;
        case 42:
            if (value != 0 && report[ModeByte] != 3) report[ModeByte] = 1;
            return true;
        case 43:
            if (value != 0) report[ModeByte] = 2;
            return true;
        case 44:
            if (value != 0) report[ModeByte] = 3;
            return true;
        default: return false;
    }
}

}  // namespace

Gp2SpDevice* CreateGp2SpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2SpDevices, Gp2SpPresentCount, slot, deviceIndex);
}

Gp2Sp64Device* CreateGp2Sp64Device(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2Sp64Devices, Gp2Sp64PresentCount, slot, deviceIndex);
}

bool SendGp2SpReport(Gp2SpDevice* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, Gp2SpRule);
}

bool SendGp2Sp64Report(Gp2Sp64Device* device) {
    return SendReportWhenChanged(device->deviceIndex, device->device, device->report, device->lastSentReport,
                                 device->lastSendTime, Gp2Sp64Rule);
}

bool ShutOffGp2SpDevice(Gp2SpDevice* device, bool write) { return ShutOffRecord(device, write); }
bool ShutOffGp2Sp64Device(Gp2Sp64Device* device, bool write) { return ShutOffRecord(device, write); }

bool ShutOffGp2SpDevices() {
    for (Gp2SpDevice* device : Gp2SpDevices) ShutOffGp2SpDevice(device, true);
    return true;
}

bool ShutOffGp2Sp64Devices() {
    for (Gp2Sp64Device* device : Gp2Sp64Devices) ShutOffGp2Sp64Device(device, true);
    return true;
}

void SetGp2SpDisplayField(Gp2SpDevice* device, uint32_t value, uint32_t channel) {
    SetNumberField(device->report, Gp2SpChannels, channel, value);
}

void SetGp2Sp64DisplayField(Gp2Sp64Device* device, uint32_t value, uint32_t channel) {
    if (!SetSharedChannel(device->report, value, channel)) SetNumberField(device->report, Gp2Sp64Channels, channel, value);
}
