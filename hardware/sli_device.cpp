#include "hardware/sli_device.h"

#include <cmath>
#include <cstring>
#include <span>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/report_writer.h"
#include "hardware/ui_command.h"

std::vector<SliDevice*> SliDevices;
uint32_t SliPresentCount = 0;
uint32_t SliBrightnessGroups[SliBrightnessGroupCount] = {255, 255, 255, 255, 255};

namespace {

constexpr uint8_t DataReportType = 1;
constexpr uint8_t GlobalBrightnessType = 2;
constexpr uint8_t IndividualBrightnessType = 4;
constexpr uint8_t DotBit = 0x80;
constexpr uint8_t InitGearValue = 4;
constexpr uint32_t InitLastStep = 24;

constexpr ReportSendRule DataRule{SliDataInterval, 1, "Error sending SLI DataPacket"};

constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* WeekdayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

bool IsF1(const SliDevice& device) { return device.productId == SliF1ProductId; }

SliGeometry GeometryOf(const SliDevice& device) { return SliModelGeometry(device.productId); }

std::span<uint8_t> Characters(SliDevice& device) {
    SliGeometry geometry = GeometryOf(device);
    return {device.dataReport + geometry.characterByte, geometry.characters};
}

// Rev LEDs, then the other LEDs: every LED byte of the model.
std::span<uint8_t> LedBytes(SliDevice& device) {
    SliGeometry geometry = GeometryOf(device);
    return {device.dataReport + SliRevLedByte, geometry.otherLedByte + SliOtherLedCount - SliRevLedByte};
}

std::span<uint8_t> RevLeds(SliDevice& device) {
    return {device.dataReport + SliRevLedByte, GeometryOf(device).revLeds};
}

void SetCharacter(SliDevice& device, uint64_t position, uint8_t code) {
    if (uint8_t* character = SliCharacter(&device, position)) *character = code;
}

void WriteText(SliDevice& device, uint64_t position, const char* text) {
    for (size_t i = 0; text[i]; ++i) SetCharacter(device, position + i, static_cast<uint8_t>(text[i]));
}

void SetDot(SliDevice& device, uint64_t position) {
    if (uint8_t* character = SliCharacter(&device, position)) *character |= DotBit;
}

// Gear blank, every LED off, every character blank, the bytes behind the characters 0.
void BlankDataReport(SliDevice& device) {
    SliGeometry geometry = GeometryOf(device);
    device.dataReport[SliGearByte] = BlankCharacter;
    std::span<uint8_t> leds = LedBytes(device);
    std::memset(leds.data(), 0, leds.size());
    std::span<uint8_t> characters = Characters(device);
    std::memset(characters.data(), BlankCharacter, characters.size());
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

}  // namespace

SliGeometry SliModelGeometry(uint16_t productId) {
    if (productId == SliF1ProductId) return {15, 18, 29, 8};
    return {13, 16, 27, 12};
}

bool AddSliDevice(const HidSlot& slot, uint32_t deviceIndex, uint16_t productId) {
    if (productId != SliMProductId && productId != SliProProductId && productId != SliF1ProductId) return false;
    bool registered = RegisterOutputDevice(productId, slot.serial);
    PostUiText(UiCmdStatusText, IdcDisplay, slot.product);
    if (!registered) return false;
    SliDevice* device = AppendKindRecord(SliDevices, SliPresentCount, slot, deviceIndex);
    device->productId = productId;
    InitReports(*device);
    return true;
}

uint8_t* SliCharacter(SliDevice* device, uint64_t position) {
    SliGeometry geometry = GeometryOf(*device);
    return position < geometry.characters ? device->dataReport + geometry.characterByte + position : nullptr;
}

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
    WriteNumberDigits(Characters(*device), divisor, value, digitCount, position, blankLeadingZeros, 0);
}

void SetSliTimeText(const LocalClockTime& time) {
    const bool colonLit = time.Milliseconds <= 500;  // blinks at 1 Hz
    for (SliDevice* device : SliDevices) {
        if (device->productId == SliMProductId || DeviceClockOff(device->deviceIndex)) continue;
        device->dataReport[SliGearByte] = BlankCharacter;
        std::span<uint8_t> characters = Characters(*device);
        std::memset(characters.data(), BlankCharacter, characters.size());
        if (IsF1(*device)) {
            FormatSliNumber(device, 100, time.Hour, 2, 0, true);
            FormatSliNumber(device, 100, time.Minute, 2, 2, false);
            if (colonLit) SetDot(*device, 1);
            if (time.DayOfWeek < 7) WriteText(*device, 5, WeekdayNames[time.DayOfWeek]);
        } else {
            FormatSliNumber(device, 100, time.Hour, 2, 1, true);
            FormatSliNumber(device, 100, time.Minute, 2, 3, false);
            if (colonLit) {
                SetDot(*device, 2);
                SetDot(*device, 3);
            }
            FormatSliNumber(device, 100, time.Day, 2, 6, true);
            if (time.Month >= 1 && time.Month <= 12) WriteText(*device, 9, MonthNames[time.Month - 1]);
        }
        if (!SendSliReport(device)) LogLine(1, "Error setting time text on SLI");
    }
}

void WriteSliInitReport(uint32_t step, bool testPattern) {
    if (step > InitLastStep) return;
    for (SliDevice* device : SliDevices) {
        if (testPattern) {
            std::span<uint8_t> characters = Characters(*device);
            std::memset(characters.data(), '8', characters.size());
            device->dataReport[SliGearByte] = '8';
        } else {
            device->dataReport[SliGearByte] = InitGearValue;
            if (device->productId == SliMProductId) device->dataReport[SliGearByte] = BlankCharacter;
            if (device->productId == SliProProductId) WriteText(*device, 2, "voRnelux");
            if (IsF1(*device)) WriteText(*device, 0, "VornELUX");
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
