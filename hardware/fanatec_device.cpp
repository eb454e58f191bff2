#include "hardware/fanatec_device.h"

#include <algorithm>
#include <iterator>

#include "app/clock.h"
#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/report_writer.h"
#include "hardware/ui_command.h"

const uint8_t kSevenSegmentDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

const uint8_t kSevenSegmentLetters[46] = {
    0x50, 0x54, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x3F,  // r n 1..9 0
    0x77, 0x7C, 0x31, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x06, 0x0E, 0x76, 0x38, 0x55,
    0x37, 0x3F, 0x73, 0x67, 0x50, 0x6D, 0x31, 0x3E, 0x3E, 0x6A, 0x76, 0x66, 0x5B,  // A..Z
    0x00, 0x08, 0x18, 0x38, 0x39, 0x0C, 0x0E, 0x0F,  // [ \ ] ^ _ ` a b
};

std::vector<FanatecDevice*> FanatecDevices;
uint32_t FanatecPresentCount = 0;

namespace {

constexpr uint16_t FanatecProductIds[] = {0x0001, 0x0004, 0x0005, 0x0006, 0x0007, 0x0011, 0x0197,
                                          0x038E, 0x0E03, 0x0E04, 0x1839, 0x183B, 0xDAA0};
constexpr uint16_t WheelBaseProductIds[] = {0x0001, 0x0004, 0x0006, 0x0007, 0x038E, 0x0E03, 0x0E04};
// The bases whose reports are numbered.
constexpr uint16_t ReportIdOneProductIds[] = {0x0004, 0x0006, 0x0007, 0x0E04};
constexpr uint16_t CslEliteProductIds[] = {0x0E03, 0x0E04};
constexpr uint16_t PedalsWithOneLevel = 0x1839;  // the other pedal set drives two bytes
constexpr uint16_t OtherWheelsRegisterAs = 0x9999;

constexpr FanatecBlock RumbleBOff = {0x01, 0x04, 0, 0, 0};
constexpr FanatecBlock RumbleAOff = {0x01, 0x03, 0, 0, 0};
constexpr FanatecBlock DisplayOff = {0x01, 0x02, 0, 0, 0};
constexpr FanatecBlock LedsOff = {0x08, 0, 0, 0, 0};

constexpr int RimIdByte = 30;
constexpr int32_t RimReadTimeoutMs = 10;
constexpr uint32_t KnownRimCount = 11;
// By rim id; the two base families name the same rims differently.
constexpr const char* CslEliteRimNames[KnownRimCount] = {
    "CSL-Elite no Rim",        "CSL-Elite BMW",            "CSL-Elite Formula", "CSL-Elite Porsche GT",
    "CSL-Elite Universal HUB", "CSL-Elite Universal Xbox", "CSL-Elite Xbox",    "CSL-Elite Xbox",
    "CSL-Elite PS4",           "CSL-Elite McLaren",        "CSL-Elite F1"};
constexpr const char* ClubSportRimNames[KnownRimCount] = {
    "ClubSport no Rim",        "ClubSport BMW",            "ClubSport Formula",  "ClubSport Porsche GT",
    "ClubSport Universal HUB", "ClubSport Universal Xbox", "ClubSport CSL Xbox", "ClubSport CSL Xbox",
    "ClubSport CSL PS4",       "ClubSport McLaren",        "ClubSport F1"};

enum RevLightStyle : uint32_t {
    StyleBar = 99,
    StyleFromBothEnds = 100,
    StyleThirds = 101,
    StyleSingle = 102,
    StylePairClosing = 103,
    StyleEvenThirds = 104,
    StyleUnchanged = 105,
    StyleKers = 106,
};

constexpr uint32_t IntroSteps = 10;
constexpr uint32_t IntroStepPauseMs = 200;
constexpr char IntroText[] = "[[VORNELUX[[";  // three characters per step, from the step on
constexpr uint8_t IntroRumbleLevel = 200;

template <size_t N>
bool Listed(const uint16_t (&ids)[N], uint16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

uint16_t MappedProductId(uint16_t productId) {
    if (productId == 0x0005) return 0x0E04;
    if (productId == 0xDAA0) return 0x038E;
    return productId;
}

// A record as creation leaves it; the report id and wheel-base flag follow the product id.
FanatecDevice NewRecord(const HidSlot& slot, uint32_t deviceIndex) {
    FanatecDevice record{};
    CopyFieldText(record.serial, slot.serial);
    record.deviceIndex = deviceIndex;
    record.device = slot.outputDevice;
    record.productId = MappedProductId(slot.productId);
    record.header = {Listed(ReportIdOneProductIds, record.productId) ? uint8_t{1} : uint8_t{0}, 0xF8, 0x09};
    record.display = {0x01, 0x02, 0, 0, 0};
    record.leds = {0x08, 0, 0, 0, 0};
    record.rumbleA = {0x01, 0, 0, 0, 0};
    record.wheelBase = Listed(WheelBaseProductIds, record.productId) ? 1 : 0;
    return record;
}

bool WritePacket(FanatecDevice& device, const FanatecBlock& block) {
    uint8_t report[FanatecReportLength];
    std::copy(device.header.begin(), device.header.end(), report);
    std::copy(block.begin(), block.end(), report + device.header.size());
    return HidWrite(device.device, report, FanatecReportLength) >= 0;
}

// Writes a block that differs from its copy. The copy takes the block before the write, so a
// failed write is not repeated until the content changes again; a rumble block is zeroed
// once it is on its way.
bool SendIfChanged(FanatecDevice& device, FanatecBlock& block, FanatecBlock& sent, bool clearAfterSending) {
    if (block == sent) return true;
    sent = block;
    const FanatecBlock packet = block;
    if (clearAfterSending) block.fill(0);
    if (WritePacket(device, packet)) return true;
    LogLine(1, "Error sending Fanatec DataPacket");
    return false;
}

void WriteOffPacket(FanatecDevice& device, const FanatecBlock& off, FanatecBlock& sent, const char* failure) {
    sent = off;
    if (!WritePacket(device, off)) LogLine(1, "%s", failure);
}

// LED k of the nine as its bit in the 9-bit LED word (LED 0 the highest); LEDs beyond the
// rim's nine light nothing.
uint32_t LedBit(int64_t led) { return led >= 0 && led < FanatecLedCount ? 0x100u >> led : 0; }

// LEDs 0 to count - 1.
uint32_t LedBar(uint32_t count) {
    uint32_t bits = 0;
    for (uint32_t led = 0; led < count && led < static_cast<uint32_t>(FanatecLedCount); ++led) bits |= LedBit(led);
    return bits;
}

// ceil(percent x factor) in single precision, as a count of at most 10: "more than nine" is
// all the styles need to know beyond the rim's LEDs.
uint32_t LitCount(uint32_t percent, float factor) { return CeilCount(static_cast<float>(percent) * factor, 10); }

uint32_t Thirds(uint32_t count, uint32_t belowFour) {
    if (count > 6) return 9;
    if (count > 3) return 6;
    return belowFour;
}

// The KERS gauge, 0 to 3 LEDs: truncate(3 x value / maximum), for a maximum above 0.
uint32_t KersLeds(uint32_t kersValue, uint32_t kersMax) {
    return TruncCount(static_cast<float>(3.0 * kersValue / kersMax), FanatecLedCount);
}

// The LED word of a style, or nothing for a value that is no style that draws.
std::optional<uint32_t> RevLedBits(uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMax) {
    const uint32_t c = LitCount(percent, 0.09f);
    const uint32_t pairs = LitCount(percent, 0.055f);
    switch (style) {
        case StyleBar: return LedBar(c);
        case StyleFromBothEnds: {
            uint32_t bits = 0;
            for (int64_t i = 0; i < pairs; ++i) bits |= LedBit(i) | LedBit(8 - i);
            return bits;
        }
        case StyleThirds:
        case StyleEvenThirds: return LedBar(Thirds(c, c > 0 ? 3 : 0));
        case StyleSingle: return c >= 1 && c <= 9 ? LedBit(c - 1) : 0;
        case StylePairClosing:
            // At 0 % nothing is lit: there is no LED before the first.
            return pairs == 0 ? 0 : LedBit(int64_t{pairs} - 1) | LedBit(9 - int64_t{pairs});
        case StyleKers: {
            uint32_t bits = LedBar(Thirds(c, c));
            if (kersMax > 0) bits = (bits & ~LedBar(3)) | LedBar(KersLeds(kersValue, kersMax));
            return bits;
        }
        default: return std::nullopt;
    }
}

void PlayPedalIntroStep(FanatecDevice& device, uint8_t level) {
    device.rumbleA = {0x01, 0x04, device.productId == PedalsWithOneLevel ? uint8_t{0} : level, level, 0};
    if (!DeviceOutputOff(device.deviceIndex) && !SendIfChanged(device, device.rumbleA, device.sentRumbleA, true))
        LogLine(0, "Error writing Fanatec init rumble packet");
}

void PlayWheelIntroStep(FanatecDevice& device, uint32_t step, uint8_t level, uint8_t pulse) {
    const bool off = DeviceOutputOff(device.deviceIndex);
    if (device.wheelBase && step + 1 < IntroSteps) {
        ComputeFanatecRevLeds(&device, (step + 1) * 10, StyleBar, 0, 0);
        if (!off && !SendIfChanged(device, device.leds, device.sentLeds, false))
            LogLine(0, "Error writing Fanatec init led packet");
    }
    const char* text = IntroText + step;
    ShowFanatecGlyphs(&device, FanatecLetterGlyph(text[0]), FanatecLetterGlyph(text[1]), FanatecLetterGlyph(text[2]));
    if (!SendFanatecDisplayPacket(&device)) LogLine(0, "Error writing Fanatec init seg packet");
    if (off) return;
    device.rumbleA = {0x01, 0x03, level, level, pulse};
    device.rumbleB = {0x00, 0x04, 0, level, pulse};
    if (!SendIfChanged(device, device.rumbleA, device.sentRumbleA, true))
        LogLine(0, "Error writing Fanatec init rumble packet");
    if (!SendIfChanged(device, device.rumbleB, device.sentRumbleB, true))
        LogLine(0, "Error writing Fanatec init rumble packet");
}

}  // namespace

bool IsFanatecPedals(uint16_t productId) { return productId == 0x1839 || productId == 0x183B; }

bool RegisterFanatecDevice(const HidSlot& slot, uint32_t deviceIndex) {
    if (!Listed(FanatecProductIds, slot.productId)) return false;
    FanatecDevice record = NewRecord(slot, deviceIndex);
    bool registered = false;
    if (IsFanatecPedals(record.productId)) {
        PostUiText(UiCmdStatusText, IdcPedals, slot.product);
        registered = RegisterOutputDevice(record.productId, slot.serial);
    } else if (record.wheelBase) {
        record.rimId = DetectFanatecRim(&record).value_or(0);
        registered = RegisterOutputDevice(record.productId, slot.serial, record.rimId);
    } else {
        registered = RegisterOutputDevice(OtherWheelsRegisterAs, slot.serial);
        PostUiText(UiCmdStatusText, IdcWheel, slot.product);
    }
    if (!registered) return false;
    record.lastSendTime = ClockTickCount();
    FanatecDevices.push_back(new FanatecDevice(record));
    ++FanatecPresentCount;
    return true;
}

std::optional<uint32_t> DetectFanatecRim(FanatecDevice* device) {
    HidDevice* hid = device->device;
    if (!hid) return std::nullopt;
    const uint32_t length = hid->inputReportLength;
    std::vector<uint8_t> report(std::max<uint32_t>(length, 1));
    const int32_t received = HidReadTimeout(hid, report.data(), length, RimReadTimeoutMs);
    if (received < 1 || length <= static_cast<uint32_t>(RimIdByte)) return std::nullopt;
    const uint32_t rim = report[RimIdByte];
    const bool cslElite = Listed(CslEliteProductIds, device->productId);
    if (rim < KnownRimCount) {
        PostUiText(UiCmdStatusText, IdcWheel, (cslElite ? CslEliteRimNames : ClubSportRimNames)[rim]);
    } else {
        PostUiText(UiCmdStatusText, IdcWheel, cslElite ? "CSL-Elite unknown Rim" : "ClubSport unknown Rim");
        LogLine(0, "Unknown Fanatec Rim detected: %x", rim);
    }
    return rim;
}

bool ClearFanatecOutputs(FanatecDevice* device, bool write) {
    device->display.fill(0);
    device->leds.fill(0);
    device->rumbleA.fill(0);
    device->rumbleB.fill(0);
    if (!write || DeviceOutputOff(device->deviceIndex)) return true;
    if (IsFanatecPedals(device->productId)) {
        // The pedals' one motor takes the second motor's command.
        WriteOffPacket(*device, RumbleBOff, device->sentRumbleA, "Error shutting off Fanatec rumble");
        return true;
    }
    WriteOffPacket(*device, RumbleBOff, device->sentRumbleB, "Error shutting off Fanatec rumble");
    WriteOffPacket(*device, RumbleAOff, device->sentRumbleA, "Error shutting off Fanatec rumble");
    WriteOffPacket(*device, DisplayOff, device->sentDisplay, "Error shutting off Fanatec segments");
    if (device->wheelBase) WriteOffPacket(*device, LedsOff, device->sentLeds, "Error shutting off Fanatec LEDs");
    return true;
}

bool SendFanatecDisplayPacket(FanatecDevice* device) {
    if (DeviceOutputOff(device->deviceIndex) || IsFanatecPedals(device->productId)) return true;
    return SendIfChanged(*device, device->display, device->sentDisplay, false);
}

void SendFanatecBlocks(FanatecDevice* device) {
    const uint32_t now = ClockTickCount();
    if (!ClockElapsed(now, device->lastSendTime, FanatecSendIntervalMs)) return;
    const bool pedals = IsFanatecPedals(device->productId);
    const bool off = DeviceOutputOff(device->deviceIndex);
    const bool rumble = device->wheelRumbleOn || device->pedalRumbleOn;
    if (!pedals) SendFanatecDisplayPacket(device);
    if (!off && !pedals && device->wheelBase) SendIfChanged(*device, device->leds, device->sentLeds, false);
    if (rumble && !off && !pedals) SendIfChanged(*device, device->rumbleB, device->sentRumbleB, true);
    if (rumble && !off) SendIfChanged(*device, device->rumbleA, device->sentRumbleA, true);
    device->lastSendTime = now;
}

void SetFanatecDisplayNumber(FanatecDevice* device, uint32_t divisor, uint32_t value, uint32_t digits,
                             uint32_t position, bool blankLeadingZeros) {
    device->display[0] = 0x01;
    device->display[1] = 0x02;
    uint32_t place = std::max(divisor, 1u);
    for (uint64_t i = 0; i < digits && position + i < FanatecDigitCount; ++i) {
        const uint32_t next = std::max(place / 10, 1u);
        device->display[2 + position + i] = kSevenSegmentDigits[(value % place) / next % 10];
        place = next;
    }
    if (!blankLeadingZeros) return;
    uint32_t limit = divisor / 10;
    for (uint64_t i = 0; i + 1 < digits && position + i < FanatecDigitCount; ++i) {
        if (value < limit) device->display[2 + position + i] = 0;
        limit /= 10;
    }
}

void ShowFanatecGlyphs(FanatecDevice* device, uint8_t left, uint8_t middle, uint8_t right) {
    device->display = {0x01, 0x02, left, middle, right};
}

uint8_t FanatecLetterGlyph(char character) {
    const uint32_t row = static_cast<uint8_t>(character) - static_cast<uint32_t>(FirstLetterCharacter);
    return row < std::size(kSevenSegmentLetters) ? kSevenSegmentLetters[row] : 0;
}

void ShowFanatecGear(FanatecDevice* device, uint32_t gearCode) {
    constexpr uint32_t Rows = std::size(kSevenSegmentLetters);
    constexpr uint32_t FirstTwoDigitGear = 11;  // gear 10
    if (gearCode < FirstTwoDigitGear)
        ShowFanatecGlyphs(device, 0, kSevenSegmentLetters[gearCode], 0);
    else if (gearCode == FirstTwoDigitGear)
        ShowFanatecGlyphs(device, kSevenSegmentDigits[1], kSevenSegmentDigits[0], 0);
    else if (gearCode - 10 < Rows)
        ShowFanatecGlyphs(device, kSevenSegmentDigits[1], kSevenSegmentLetters[gearCode - 10], 0);
    else
        ShowFanatecGlyphs(device, 0, 0, 0);
}

void ComputeFanatecRevLeds(FanatecDevice* device, uint32_t percent, uint32_t style, uint32_t kersValue,
                           uint32_t kersMax) {
    const std::optional<uint32_t> bits = RevLedBits(percent, style, kersValue, kersMax);
    if (!bits) return;
    uint8_t high = static_cast<uint8_t>(*bits >> 8);
    uint8_t low = static_cast<uint8_t>(*bits);
    if (style == StyleEvenThirds) {
        high &= 0x55;
        low &= 0x55;
    }
    device->leds[0] = 0x08;
    device->leds[1] = high;
    device->leds[2] = low;
}

void PlayFanatecIntroStep(uint32_t step) {
    if (step >= IntroSteps) return;
    const bool last = step + 1 == IntroSteps;
    const uint8_t level = last ? 0 : IntroRumbleLevel;
    const uint8_t pulse = last ? 0 : 1;
    for (FanatecDevice* device : FanatecDevices) {
        ClockSleep(IntroStepPauseMs);
        if (IsFanatecPedals(device->productId))
            PlayPedalIntroStep(*device, level);
        else
            PlayWheelIntroStep(*device, step, level, pulse);
    }
}
