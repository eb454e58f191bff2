#include "hardware/gp2sp_device.h"

#include <cstring>
#include <span>

#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<Gp2SpDevice*> Gp2SpDevices;
uint32_t Gp2SpPresentCount = 0;
std::vector<Gp2Sp64Device*> Gp2Sp64Devices;
uint32_t Gp2Sp64PresentCount = 0;

namespace {

constexpr uint8_t ReportId = 1;
constexpr int GearByte = 2;
constexpr int RevByte = 3;
constexpr int LedByte = 4;     // LEDs 0 to 7; byte 5 holds LEDs 8 to 11
constexpr int SplitByte = 56;  // GP2SP-64: channel 35 in the high, channel 36 in the low four bits
constexpr int ReportByte = 62;  // GP2SP-64: function 94
constexpr int ModeByte = 63;   // GP2SP-64: channels 42 to 44
constexpr uint32_t RevLeds = 8;

// One rev bar of eight LEDs, twelve indicator LEDs.
constexpr KindModel Gp2SpModels[] = {
    {WheelDisplayProductId, "SimPrecision Wheel Display", 0, RevLeds, 12, "Precision - GP2", &WheelDisplayLayout}};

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

// A channel is looked up for every number element, so the two lists are indexed.
constexpr size_t ChannelIndexSize = 42;
static_assert(NumberFieldsIndexable<ChannelIndexSize>(Gp2SpChannels));
static_assert(NumberFieldsIndexable<ChannelIndexSize>(Gp2Sp64Channels));
constexpr auto Gp2SpChannelIndex = IndexNumberFields<ChannelIndexSize>(Gp2SpChannels);
constexpr auto Gp2Sp64ChannelIndex = IndexNumberFields<ChannelIndexSize>(Gp2Sp64Channels);

// Times as 32 bits of milliseconds and deltas as signed 16 bits of hundredths, by argument.
constexpr NumberField Gp2SpTimeFields[] = {{0, 49, 4}, {1, 57, 4}, {2, 53, 4}};
constexpr NumberField Gp2Sp64TimeFields[] = {{0, 34, 4}, {1, 42, 4}, {2, 38, 4}};
constexpr NumberField Gp2SpDeltaFields[] = {{0, 39, 2}, {1, 43, 2}, {2, 45, 2}};
constexpr NumberField Gp2Sp64DeltaFields[] = {{0, 30, 2}, {2, 32, 2}};

constexpr uint32_t IntroLastStep = 10;

template <typename Record>
bool CreateRecord(std::vector<Record*>& list, uint32_t& presentCount, const HidSlot& slot, uint32_t deviceIndex) {
    Record* device = CreateDisplayRecord(list, presentCount, slot, deviceIndex);
    if (device) device->report[0] = ReportId;
    return device != nullptr;
}

template <typename Record>
bool ShutOffRecord(Record* device, bool write) {
    std::memset(device->report, 0, sizeof device->report);
    device->report[0] = ReportId;
    if (write) WriteRecordOffReport(*device, 1, "Error shutting off GP2SP");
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

uint8_t GearCode(uint32_t gearCode) {
    if (gearCode == 0) return 0;
    if (gearCode == 1) return 9;
    return static_cast<uint8_t>(gearCode - 1);
}

struct WheelDisplayFields {
    std::span<const NumberField> times;
    std::span<const NumberField> deltas;
};

// What the GP2SP and the GP2SP-64 render alike, channels through the kind's own writer.
template <typename Record>
void RenderWheelDisplay(Record& device, const ElementView& view, const WheelDisplayFields& fields,
                        void (*setChannel)(Record*, uint32_t, uint32_t)) {
    const OutputElement& e = view.element;
    uint8_t* report = device.report;
    switch (view.group) {
        case FunctionGroup::LedMask:
            report[LedByte] = static_cast<uint8_t>(e.mask);
            report[LedByte + 1] = static_cast<uint8_t>(e.mask >> 8 & 0x0F);
            break;
        case FunctionGroup::RevLights:
            // Of the styles only the bar (99) is drawn.
            if (e.argument == RevLightCustomMask)
                report[RevByte] = static_cast<uint8_t>(e.mask);
            else if (e.argument == RevStyleBar)
                report[RevByte] = LowBits(CeilCount(static_cast<float>(view.w) * 0.08f, RevLeds));
            break;
        case FunctionGroup::Gear: report[GearByte] = GearCode(view.w); break;
        case FunctionGroup::Time:
            if (std::optional<uint32_t> ms = WholeMilliseconds(e.value))
                SetNumberField(device.report, fields.times, e.argument, *ms);
            break;
        case FunctionGroup::Delta6: {
            const int64_t hundredths = WholeClamped(e.value * 100.0f, INT16_MIN, INT16_MAX);
            SetNumberField(device.report, fields.deltas, e.argument, static_cast<uint32_t>(hundredths));
            break;
        }
        case FunctionGroup::LetterNumber:
        case FunctionGroup::Number: setChannel(&device, view.w, e.argument); break;
        default: break;
    }
}

// The rev LEDs add one per step, the gear digit counts.
template <typename Record>
void FillIntroReport(Record& device, uint32_t step, bool testPattern) {
    auto setBit = [](uint8_t& byte, uint32_t bit) {
        if (bit < 8) byte |= static_cast<uint8_t>(1u << bit);  // bits beyond the byte add nothing
    };
    uint8_t* report = device.report;
    setBit(report[RevByte], step);
    if (testPattern) {
        setBit(report[LedByte], step);
        setBit(report[LedByte + 1], step);
    }
    report[GearByte] = static_cast<uint8_t>(step == 0 ? 0 : step == 1 ? 9 : step - 1);
}

template <typename Record>
void PlayIntroStep(const std::vector<Record*>& devices, uint32_t step, bool testPattern, bool (*send)(Record*)) {
    if (step > IntroLastStep) return;
    for (Record* device : devices) {
        FillIntroReport(*device, step, testPattern);
        if (!send(device)) LogLine(0, "Error writing GP2SP init packet");
    }
}

}  // namespace

bool CreateGp2SpDevice(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2SpDevices, Gp2SpPresentCount, slot, deviceIndex);
}

bool CreateGp2Sp64Device(const HidSlot& slot, uint32_t deviceIndex) {
    return CreateRecord(Gp2Sp64Devices, Gp2Sp64PresentCount, slot, deviceIndex);
}

bool SendGp2SpReport(Gp2SpDevice* device) { return SendRecordReport(*device, Gp2SpRule); }
bool SendGp2Sp64Report(Gp2Sp64Device* device) { return SendRecordReport(*device, Gp2Sp64Rule); }

bool ShutOffGp2SpDevice(Gp2SpDevice* device, bool write) { return ShutOffRecord(device, write); }
bool ShutOffGp2Sp64Device(Gp2Sp64Device* device, bool write) { return ShutOffRecord(device, write); }

void SetGp2SpDisplayField(Gp2SpDevice* device, uint32_t value, uint32_t channel) {
    SetNumberField(device->report, Gp2SpChannelIndex, channel, value);
}

void SetGp2Sp64DisplayField(Gp2Sp64Device* device, uint32_t value, uint32_t channel) {
    if (!SetSharedChannel(device->report, value, channel))
        SetNumberField(device->report, Gp2Sp64ChannelIndex, channel, value);
}

void RenderGp2SpElement(Gp2SpDevice& device, ElementView& view) {
    RenderWheelDisplay(device, view, {Gp2SpTimeFields, Gp2SpDeltaFields}, SetGp2SpDisplayField);
}

void RenderGp2Sp64Element(Gp2Sp64Device& device, ElementView& view) {
    if (view.group == FunctionGroup::LedMask) device.report[ModeByte] = 0;
    if (view.group == FunctionGroup::ReportByte) device.report[ReportByte] = static_cast<uint8_t>(view.element.argument);
    RenderWheelDisplay(device, view, {Gp2Sp64TimeFields, Gp2Sp64DeltaFields}, SetGp2Sp64DisplayField);
}

void PlayGp2SpIntroStep(uint32_t step, bool testPattern) {
    PlayIntroStep(Gp2SpDevices, step, testPattern, SendGp2SpReport);
}

void PlayGp2Sp64IntroStep(uint32_t step, bool testPattern) {
    PlayIntroStep(Gp2Sp64Devices, step, testPattern, SendGp2Sp64Report);
}

const DeviceKindEntry Gp2SpKind = {
    .kind = DeviceKind::Gp2Sp,
    .name = "GP2SP",
    .models = Gp2SpModels,
    .records = KindList<Gp2SpDevice, Gp2SpDevices, Gp2SpPresentCount>::Records,
    .create = CreateGp2SpDevice,
    .switchOff = OnRecord<ShutOffGp2SpDevice>::Call,
    .send = OnRecord<SendGp2SpReport>::Call,
    .apply = OnRecord<RenderGp2SpElement>::Call,
    .animationStep = PlayGp2SpIntroStep,
};

const DeviceKindEntry Gp2Sp64Kind = {
    .kind = DeviceKind::Gp2Sp64,
    .name = "GP2SP-64",
    .models = Gp2SpModels,
    .records = KindList<Gp2Sp64Device, Gp2Sp64Devices, Gp2Sp64PresentCount>::Records,
    .create = CreateGp2Sp64Device,
    .switchOff = OnRecord<ShutOffGp2Sp64Device>::Call,
    .send = OnRecord<SendGp2Sp64Report>::Call,
    .apply = OnRecord<RenderGp2Sp64Element>::Call,
    .animationStep = PlayGp2Sp64IntroStep,
};
