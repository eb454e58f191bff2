#include "hardware/fanatec_device.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/clock.h"
#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

const DigitGlyphs FanatecDigitGlyphs = {{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F}, 0, 0x80};
const uint8_t (&kSevenSegmentDigits)[10] = FanatecDigitGlyphs.digits;

const uint8_t kSevenSegmentLetters[46] = {
    0x50, 0x54, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x3F,  // r n 1..9 0
    0x77, 0x7C, 0x31, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x06, 0x0E, 0x76, 0x38, 0x55,
    0x37, 0x3F, 0x73, 0x67, 0x50, 0x6D, 0x31, 0x3E, 0x3E, 0x6A, 0x76, 0x66, 0x5B,  // A..Z
    0x00, 0x08, 0x18, 0x38, 0x39, 0x0C, 0x0E, 0x0F,  // [ \ ] ^ _ ` a b
};

std::vector<FanatecDevice*> FanatecDevices;
uint32_t FanatecPresentCount = 0;

namespace {

constexpr uint16_t FanatecProductIds[] = {
    FanatecCswV2ProductId, FanatecCswV2NumberedProductId, FanatecCslElitePs4OldProductId, FanatecDd1ProductId,
    FanatecDd2ProductId,   FanatecWheelProductId,         FanatecWheel2ProductId,         FanatecCswProductId,
    FanatecCslEliteProductId, FanatecCslElitePs4ProductId, FanatecPedalsProductId,        FanatecPedals2ProductId,
    FanatecCswOldProductId};
constexpr uint16_t WheelBaseProductIds[] = {FanatecCswV2ProductId,    FanatecCswV2NumberedProductId,
                                            FanatecDd1ProductId,      FanatecDd2ProductId,
                                            FanatecCswProductId,      FanatecCslEliteProductId,
                                            FanatecCslElitePs4ProductId};
// The bases whose reports are numbered.
constexpr uint16_t ReportIdOneProductIds[] = {FanatecCswV2NumberedProductId, FanatecDd1ProductId, FanatecDd2ProductId,
                                              FanatecCslElitePs4ProductId};
constexpr uint16_t CslEliteProductIds[] = {FanatecCslEliteProductId, FanatecCslElitePs4ProductId};

// By the product id the devices register as; the bases show the rim's digits and nine LEDs.
constexpr KindModel FanatecModels[] = {
    {FanatecCswV2ProductId, "Fanatec CSW v2", FanatecDigitCount, FanatecLedCount, FanatecLedCount,
     "Fanatec - CSW v2", &FanatecBaseLayout},
    {FanatecCswV2NumberedProductId, "Fanatec CSW v2", FanatecDigitCount, FanatecLedCount, FanatecLedCount,
     "Fanatec - CSW v2.5", &FanatecBaseLayout},
    {FanatecDd1ProductId, "Fanatec DD1", FanatecDigitCount, FanatecLedCount, FanatecLedCount, "Fanatec - DD1",
     &FanatecBaseLayout},
    {FanatecDd2ProductId, "Fanatec DD2", FanatecDigitCount, FanatecLedCount, FanatecLedCount, "Fanatec - DD2",
     &FanatecBaseLayout},
    {FanatecCswProductId, "Fanatec CSW", FanatecDigitCount, FanatecLedCount, FanatecLedCount, "Fanatec - CSW",
     &FanatecBaseLayout},
    {FanatecCslEliteProductId, "Fanatec CSL E WB", FanatecDigitCount, FanatecLedCount, FanatecLedCount,
     "Fanatec - CSL E WB", &FanatecBaseLayout},
    {FanatecCslElitePs4ProductId, "Fanatec CSL Elite PS4", FanatecDigitCount, FanatecLedCount, FanatecLedCount,
     "Fanatec - CSL Elite PS4", &FanatecBaseLayout},
    {FanatecOtherWheelRegistersAs, "Fanatec Wheel", FanatecDigitCount, 0, 0, "Fanatec - Wheel", &FanatecWheelLayout},
    {FanatecPedalsProductId, "Fanatec Pedals", 0, 0, 0},
    {FanatecPedals2ProductId, "Fanatec Pedals", 0, 0, 0},
};

constexpr ReportSendRule BlockRule{0, 1, "Error sending Fanatec DataPacket"};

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

// The rim's bar: a single LED or pair counted past LED 8 lights nothing, and style 106 without a
// KERS maximum shows the bar in the first block.
constexpr RevBarRules RimBarRules{true, true};

constexpr uint32_t IntroSteps = 10;
constexpr uint32_t IntroStepPauseMs = 200;
constexpr char IntroText[] = "[[VORNELUX[[";  // three characters per step, from the step on
constexpr uint8_t IntroRumbleLevel = 200;

constexpr float LowestSteeringRange = 90.0f;
constexpr float HighestSteeringRange = 1080.0f;
constexpr float FixedSteeringRange = 900.0f;  // the bases that take no other range
constexpr uint32_t HighestRumbleLevel = 100;
constexpr uint8_t LowestWheelRumble = 80;  // a wheel motor below this does not turn
constexpr uint32_t DotsBit = 10;           // bit 10 of the LED mask lights the three digits' dots

template <size_t N>
bool Listed(const uint16_t (&ids)[N], uint16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

uint16_t MappedProductId(uint16_t productId) {
    if (productId == FanatecCslElitePs4OldProductId) return FanatecCslElitePs4ProductId;
    if (productId == FanatecCswOldProductId) return FanatecCswProductId;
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

// Writes a block that differs from its copy, as one packet after the header; a rumble block is
// zeroed once it is on its way, so that each rumble command goes out once.
SendOutcome SendBlock(FanatecDevice& device, FanatecBlock& block, FanatecBlock& sent, bool clearAfterSending) {
    const SendOutcome outcome =
        WriteWhenChanged(device.deviceIndex, device.device, block, sent, BlockRule, device.header);
    if (clearAfterSending && outcome != SendOutcome::Skipped) block.fill(0);
    return outcome;
}

void WriteOffPacket(FanatecDevice& device, const FanatecBlock& off, FanatecBlock& sent, const char* failure) {
    WriteOffReport(device.deviceIndex, device.device, off, sent, 1, failure, device.header);
}

DigitRow DisplayDigits(FanatecDevice& device) {
    return {device.display.data() + 2, FanatecDigitCount, nullptr, &FanatecDigitGlyphs};
}

// The LED block from a mask of the nine LEDs: LED 0 in bit 0 of the first byte, LEDs 1 to 8 in
// bits 7 to 0 of the second.
void SetLedWord(FanatecDevice& device, uint32_t mask) {
    uint32_t bits = 0;
    for (uint32_t led = 0; led < FanatecLedCount; ++led)
        if (mask >> led & 1) bits |= 0x100u >> led;
    device.leds = {0x08, static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits), 0, 0};
}

void PlayPedalIntroStep(FanatecDevice& device, uint8_t level) {
    device.rumbleA = {0x01, 0x04, device.productId == FanatecPedalsProductId ? uint8_t{0} : level, level, 0};
    if (SendBlock(device, device.rumbleA, device.sentRumbleA, true) == SendOutcome::Failed)
        LogLine(0, "Error writing Fanatec init rumble packet");
}

void PlayWheelIntroStep(FanatecDevice& device, uint32_t step, uint8_t level, uint8_t pulse) {
    if (device.wheelBase && step + 1 < IntroSteps) {
        ComputeFanatecRevLeds(&device, (step + 1) * 10, RevStyleBar, 0, 0);
        if (SendBlock(device, device.leds, device.sentLeds, false) == SendOutcome::Failed)
            LogLine(0, "Error writing Fanatec init led packet");
    }
    const char* text = IntroText + step;
    ShowFanatecGlyphs(&device, FanatecLetterGlyph(text[0]), FanatecLetterGlyph(text[1]), FanatecLetterGlyph(text[2]));
    if (!SendFanatecDisplayPacket(&device)) LogLine(0, "Error writing Fanatec init seg packet");
    if (DeviceOutputOff(device.deviceIndex)) return;
    device.rumbleA = {0x01, 0x03, level, level, pulse};
    device.rumbleB = {0x00, 0x04, 0, level, pulse};
    if (SendBlock(device, device.rumbleA, device.sentRumbleA, true) == SendOutcome::Failed)
        LogLine(0, "Error writing Fanatec init rumble packet");
    if (SendBlock(device, device.rumbleB, device.sentRumbleB, true) == SendOutcome::Failed)
        LogLine(0, "Error writing Fanatec init rumble packet");
}

bool TakesAnyRange(uint16_t productId) { return Listed(CslEliteProductIds, productId); }

// Two empty packets, then the range; written whatever the device's output switch says, so that
// the wheel turns as far as the car's steering does. Each starts with the device's report id,
// as every packet to it must: a base with numbered reports refuses one that starts with 0.
void WriteSteeringRange(FanatecDevice& device, uint32_t range) {
    const uint8_t empty[FanatecReportLength] = {device.header[0]};
    const uint8_t angle[FanatecReportLength] = {device.header[0], 0xF8, 0x81, static_cast<uint8_t>(range),
                                                static_cast<uint8_t>(range >> 8), 0, 0, 0};
    for (const uint8_t* packet : {empty, empty, angle})
        WriteReport(device.device, {packet, FanatecReportLength}, 1, "Error sending Fanatec WheelAngle");
}

void SetSteeringRange(FanatecDevice& device, float value) {
    if (!(value >= LowestSteeringRange && value <= HighestSteeringRange)) return;  // NaN included
    if (!TakesAnyRange(device.productId)) value = FixedSteeringRange;
    const auto range = static_cast<int32_t>(WholeWrapped(value));
    if (range == device.lastSteeringRange) return;
    device.lastSteeringRange = range;
    WriteSteeringRange(device, static_cast<uint32_t>(range));
}

void SetRumble(FanatecDevice& device, const ElementView& view) {
    const bool pedalMotor = view.group == FunctionGroup::PedalRumble;
    (pedalMotor ? device.pedalRumbleOn : device.wheelRumbleOn) = view.element.argument != 0;
    const uint32_t level = view.w < HighestRumbleLevel ? view.w : HighestRumbleLevel;
    const auto twice = static_cast<uint8_t>(2 * level);
    device.rumbleA[0] = 1;
    if (IsFanatecPedals(device.productId)) {
        device.rumbleA[1] = 4;
        device.rumbleA[pedalMotor ? 3 : 2] = twice;
    } else if (pedalMotor) {
        device.rumbleB[1] = 4;
        device.rumbleB[2] = 0;
        device.rumbleB[3] = twice;
        device.rumbleB[4] = level != 0;
    } else {
        const uint8_t strength = level == 0 ? 0 : (twice > LowestWheelRumble ? twice : LowestWheelRumble);
        device.rumbleA[1] = 3;
        device.rumbleA[2] = strength;
        device.rumbleA[3] = strength;
        device.rumbleA[4] = level != 0;
    }
}

// The nine rev LEDs on a wheel base; the dots of all three digits on any Fanatec device.
void ShowLedMask(FanatecDevice& device, uint32_t mask) {
    if (device.wheelBase) SetLedWord(device, mask);
    if (mask >> DotsBit & 1)
        for (uint32_t digit = 0; digit < FanatecDigitCount; ++digit) DisplayDigits(device).SetDot(digit);
}

// The bar glyphs of the rev ring, left and right digit: they light the left digit from the
// bottom up along its left side and the right one along its right side.
const char* RevRingCharacters(float revs) {
    if (std::isnan(revs) || revs == 0.0f) return "[[";
    if (revs < 25.0f) return "\\\\";
    if (revs < 50.0f) return "]`";
    if (revs < 75.0f) return "^a";
    return "_b";
}

// Functions 8 and 9: the gear of the argument in the middle digit (function 8 leaves it
// blank), the rev ring around it.
void ShowRevRing(FanatecDevice& device, const OutputElement& e) {
    ShowFanatecGear(&device, e.argument);
    if (e.functionCode == OutFnFakeRevs) device.display[3] = FanatecLetterGlyph('[');
    const char* ring = RevRingCharacters(e.value);
    device.display[2] = FanatecLetterGlyph(ring[0]);
    device.display[4] = FanatecLetterGlyph(ring[1]);
}

void ShowLetterNumber(FanatecDevice& device, const ElementView& view) {
    const OutputElement& e = view.element;
    device.display[0] = 0x01;
    device.display[1] = 0x02;
    DisplayDigits(device).Set(view.a, FanatecLetterGlyph(PrefixLetter(e.functionCode)));
    SetFanatecDisplayNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a + 1),
                            e.blankLeadingZeros != 0);
}

// Units of the seconds with their point, tenths, hundredths with their point when negative.
void ShowDelta3(FanatecDevice& device, const TimeSplit& split) {
    const uint64_t n = split.x / 10;
    const uint8_t units = kSevenSegmentDigits[n / 100 % 10] | FanatecDigitGlyphs.dot;
    const uint8_t hundredths = kSevenSegmentDigits[n % 10] | (split.negative ? FanatecDigitGlyphs.dot : 0);
    ShowFanatecGlyphs(&device, units, kSevenSegmentDigits[n / 10 % 10], hundredths);
}

}  // namespace

bool IsFanatecPedals(uint16_t productId) {
    return productId == FanatecPedalsProductId || productId == FanatecPedals2ProductId;
}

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
        registered = RegisterOutputDevice(FanatecOtherWheelRegistersAs, slot.serial);
        PostUiText(UiCmdStatusText, IdcWheel, slot.product);
    }
    if (!registered) return false;
    record.lastSendTime = ClockTickCount();
    AddKindRecord(FanatecDevices, FanatecPresentCount, new FanatecDevice(record));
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
    if (IsFanatecPedals(device->productId)) return true;
    return SendBlock(*device, device->display, device->sentDisplay, false) != SendOutcome::Failed;
}

bool SendFanatecBlocks(FanatecDevice* device) {
    if (!SendPassDue(device->lastSendTime, FanatecSendIntervalMs)) return true;
    if (IsFanatecPedals(device->productId)) {
        // The pedals take their motor's block only.
        if (!device->wheelRumbleOn && !device->pedalRumbleOn) return true;
        return SendBlock(*device, device->rumbleA, device->sentRumbleA, true) != SendOutcome::Failed;
    }
    bool sent = SendFanatecDisplayPacket(device);
    if (device->wheelBase) sent &= SendBlock(*device, device->leds, device->sentLeds, false) != SendOutcome::Failed;
    if (device->wheelRumbleOn || device->pedalRumbleOn) {
        sent &= SendBlock(*device, device->rumbleB, device->sentRumbleB, true) != SendOutcome::Failed;
        sent &= SendBlock(*device, device->rumbleA, device->sentRumbleA, true) != SendOutcome::Failed;
    }
    return sent;
}

void SetFanatecDisplayNumber(FanatecDevice* device, uint32_t divisor, uint32_t value, uint32_t digits,
                             uint32_t position, bool blankLeadingZeros) {
    device->display[0] = 0x01;
    device->display[1] = 0x02;
    WriteDigits(DisplayDigits(*device), divisor, value, digits, position, blankLeadingZeros);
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
    if (style == RevStyleUnchanged) return;
    uint8_t leds[FanatecLedCount] = {};
    if (DrawRevLedBar(leds, percent, style, kersValue, kersMax, RimBarRules)) SetLedWord(*device, LitLedMask(leds));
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

void RenderFanatecElement(FanatecDevice& device, ElementView& view) {
    const OutputElement& e = view.element;
    switch (view.group) {
        case FunctionGroup::SteeringRange: SetSteeringRange(device, e.value); return;
        case FunctionGroup::WheelRumble:
        case FunctionGroup::PedalRumble: SetRumble(device, view); return;
        case FunctionGroup::LedMask: ShowLedMask(device, e.mask); return;
        case FunctionGroup::RevLights:
            if (e.argument != RevLightCustomMask)
                ComputeFanatecRevLeds(&device, view.w, e.argument, WholeWrapped(e.extra1), WholeWrapped(e.extra2));
            return;
        case FunctionGroup::Gear: ShowFanatecGear(&device, view.w); return;
        case FunctionGroup::GearRevs: ShowRevRing(device, e); return;
        case FunctionGroup::Delta3: ShowDelta3(device, SplitTime(e.value)); return;
        case FunctionGroup::LetterNumber:
            if (view.a < FanatecDigitCount) ShowLetterNumber(device, view);
            return;
        case FunctionGroup::Number:
            if (view.a < FanatecDigitCount)
                SetFanatecDisplayNumber(&device, e.divisor, view.w, e.digitCount, static_cast<uint32_t>(view.a),
                                        e.blankLeadingZeros != 0);
            return;
        default: return;
    }
}

const DeviceKindEntry FanatecKind = {
    .kind = DeviceKind::Fanatec,
    .name = "Fanatec",
    .models = FanatecModels,
    .glyphs = &FanatecDigitGlyphs,
    .records = KindList<FanatecDevice, FanatecDevices, FanatecPresentCount>::Records,
    .create = RegisterFanatecDevice,
    .switchOff = OnRecord<ClearFanatecOutputs>::Call,
    .send = OnRecord<SendFanatecBlocks>::Call,
    .apply = OnRecord<RenderFanatecElement>::Call,
    .animationStep = [](uint32_t step, bool) { PlayFanatecIntroStep(step); },
};
