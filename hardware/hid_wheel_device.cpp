#include "hardware/hid_wheel_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/log.h"
#include "hardware/device_kind.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

std::vector<HidWheelDevice*> HidWheelDevices;
uint32_t HidWheelPresentCount = 0;
HidWheelRegistryRecord HidWheelRegistry;

namespace {

constexpr uint8_t LogitechLedCommand = 0x12;  // report byte 2 of the Logitech LED report
constexpr ReportSendRule DataRule{HidWheelSendIntervalMs, 0, "Error sending HID DataPacket"};

// By the model name the wheels register with; the Momo's one lamp is no rev light.
constexpr KindModel HidWheelModels[] = {
    {G27ProductId, "G27", 0, 5, 5, "Logitech - G27", &LogitechWheelLayout},
    {G29ProductId, "G29", 0, 5, 5, "Logitech - G29", &LogitechWheelLayout},
    {G923XboxProductId, "G923", 0, 5, 5, "Logitech - G923 Xbox", &LogitechWheelLayout},
    {G923PlayStationProductId, "G923", 0, 5, 5, "Logitech - G923 Playstation", &LogitechWheelLayout},
    {MomoProductId, "Momo", 0, 0, 1},
    {SrwS1ProductId, "SRW-S1", 0, 15, 15, "Steelseries - SRW-S1", &SrwS1Layout},
};

struct WheelModel {
    uint16_t vendorId;
    const KindModel& model;  // its product id, and the registration text: the model name
    const char* statusText;
    uint8_t reportByte1;
    uint8_t reportByte2;
    int32_t groupA, groupB, groupC;
};

constexpr WheelModel WheelModels[] = {
    {LogitechVendorId, HidWheelModels[0], "Logitech G27", 0xF8, 0x12, 2, 2, 1},
    {LogitechVendorId, HidWheelModels[1], "Logitech G29", 0xF8, 0x12, 2, 2, 1},
    {LogitechVendorId, HidWheelModels[2], "Logitech G923", 0xF8, 0x12, 2, 2, 1},
    {LogitechVendorId, HidWheelModels[3], "Logitech G923", 0xF8, 0x12, 2, 2, 1},
    {LogitechVendorId, HidWheelModels[4], "Logitech Momo", 0x09, 0x00, 0, 0, 1},
    {SteelseriesVendorId, HidWheelModels[5], "Steelseries SRW-S1", 0x40, 0x00, 5, 5, 5},
};

// The start-up animation: the LEDs one after the other; the wheels with fewer LEDs sit out the
// steps beyond them.
constexpr uint32_t IntroLastStep = 14;
constexpr uint32_t MomoIntroLastStep = 1;
constexpr uint32_t LogitechIntroLastStep = 4;

bool IsMomo(const HidWheelDevice& wheel) {
    return wheel.vendorId == LogitechVendorId && wheel.productId == MomoProductId;
}
bool IsG27OrG29(const HidWheelDevice& wheel) {
    return wheel.vendorId == LogitechVendorId && (wheel.productId == G27ProductId || wheel.productId == G29ProductId);
}
bool IsSrwS1(const HidWheelDevice& wheel) { return wheel.vendorId == SteelseriesVendorId; }

// The LED mask of one wheel: bit i is LED i. Bits beyond the wheel's LEDs are dropped.
struct LedMask {
    int ledCount;
    uint32_t bits = 0;

    void Light(int64_t led) {
        if (led >= 0 && led < ledCount) bits |= 1u << led;
    }
    void LightRange(int64_t first, int64_t count) {
        for (int64_t i = 0; i < count && i < ledCount; ++i) Light(first + i);
    }
};

// No count goes beyond the 16 bits of a mask.
int64_t MaskCount(float product) { return CeilCount(product, 16); }

// The counts are single precision and multiply before they divide, so that a count that is
// a whole number (15 / 100 x 100) comes out whole and its ceiling is not one more.

// truncate(value / 0.33): how far into a third of the range the percentage has come, in
// hundredths of the third.
float ThirdsProgress(float value) { return std::trunc(value * 100.0f / 33.0f); }

// group / 100 x amount.
float GroupShare(float group, float amount) { return group * amount / 100.0f; }

uint32_t RevMask(const HidWheelDevice& wheel, uint32_t percent, uint32_t style, uint32_t kersValue, uint32_t kersMax) {
    const int32_t a = wheel.groupA, b = wheel.groupB, c = wheel.groupC;
    const int32_t n = 2 * b + c;
    const float p = static_cast<float>(percent);
    const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
    const float fn = static_cast<float>(n);
    LedMask mask{std::clamp(a + b + c, 0, 16)};
    auto groups = [&](bool first) {
        if (first) mask.LightRange(0, a);
        if (percent > 33) mask.LightRange(a, b);
        if (percent > 66) mask.LightRange(a + b, c);
    };
    switch (style) {
        case RevStyleBar:
            if (percent > 0) mask.LightRange(0, MaskCount(GroupShare(fa, ThirdsProgress(p))));
            if (percent > 33) mask.LightRange(a, MaskCount(GroupShare(fb, ThirdsProgress(p - 33.0f))));
            if (percent > 66) mask.LightRange(a + b, MaskCount(GroupShare(fc, ThirdsProgress(p - 66.0f))));
            break;
        case RevStyleFromBothEnds: {
            int64_t k = MaskCount(GroupShare(fn * 0.5f + 1.0f, p));
            for (int64_t i = 0; i < k; ++i) {
                mask.Light(i);
                mask.Light(n - 1 - i);
            }
            break;
        }
        case RevStyleThirds: groups(percent > 0); break;
        case RevStyleSingle:
            if (percent > 0) mask.Light(MaskCount(GroupShare(fn, p)) - 1);
            break;
        case RevStyleClosingPair:
            if (percent > 0) {
                int64_t k = MaskCount(GroupShare(fn * 0.5f + 1.0f, p));
                mask.Light(k - 1);
                mask.Light(n - k);
            }
            break;
        case RevStyleEvenThirds:
            groups(percent > 0);
            mask.bits &= 0x5555;
            break;
        case RevStyleKers:
            if (kersMax > 0) {
                // truncate(KERS value / (KERS maximum / 100))
                float share = std::trunc(static_cast<float>(kersValue) * 100.0f / static_cast<float>(kersMax));
                mask.LightRange(0, MaskCount(GroupShare(fa, share)));
            }
            groups(false);
            break;
        default: break;
    }
    return mask.bits;
}

void StoreMask(HidWheelDevice& wheel, uint32_t mask, bool lowAndHigh) {
    if (lowAndHigh || IsSrwS1(wheel)) {
        wheel.ledReport[2] = static_cast<uint8_t>(mask & 0xFF);
        wheel.ledReport[3] = static_cast<uint8_t>((mask >> 8) & 0xFF);
    } else {
        wheel.ledReport[2] = LogitechLedCommand;
        wheel.ledReport[3] = static_cast<uint8_t>(mask & 0xFF);
    }
}

// Style 99 on a G923: the SDK draws the rev LEDs from the percentage on every SDK wheel.
void PlayG923RevLeds(HidWheelDevice& wheel, uint32_t percent) {
    uint32_t now = ClockTickCount();
    if (HidWheelRegistry.sdkIndices.empty() || !ClockElapsed(now, wheel.lastSendTime, HidWheelSendIntervalMs)) return;
    for (uint32_t index : HidWheelRegistry.sdkIndices)
        WheelSdkPlayLeds(index, static_cast<float>(percent), 1.0f, 100.0f);
    wheel.lastSendTime = now;
}

// The mask's bits beyond the wheel's LEDs are dropped.
uint32_t WheelLeds(const HidWheelDevice& wheel, uint32_t mask) {
    const int32_t leds = std::clamp(wheel.groupA + wheel.groupB + wheel.groupC, 0, 16);
    return mask & ((1u << leds) - 1);
}

// G27 and G29 take the Logitech LED command and eight LEDs, the SRW-S1 fifteen LEDs over two
// bytes, the other wheels eight LEDs in byte 2.
void ShowLedMask(HidWheelDevice& wheel, uint32_t mask) {
    const uint32_t leds = WheelLeds(wheel, mask);
    const bool logitech = IsG27OrG29(wheel);
    wheel.ledReport[2] = logitech ? LogitechLedCommand : static_cast<uint8_t>(leds);
    wheel.ledReport[3] = logitech ? static_cast<uint8_t>(leds) : IsSrwS1(wheel) ? static_cast<uint8_t>(leds >> 8) : 0;
}

}  // namespace

bool IsG923(const HidWheelDevice& wheel) {
    return wheel.vendorId == LogitechVendorId &&
           (wheel.productId == G923XboxProductId || wheel.productId == G923PlayStationProductId);
}

bool AddHidWheel(const HidSlot& slot, uint32_t deviceIndex, uint16_t vendorId, uint16_t productId,
                 const char* statusText, const char* registrationText, uint8_t reportByte1, uint8_t reportByte2,
                 int32_t groupA, int32_t groupB, int32_t groupC) {
    if (slot.vendorId != vendorId || slot.productId != productId) return false;
    PostUiText(UiCmdStatusText, IdcWheel, statusText);
    if (!RegisterOutputDevice(productId, registrationText)) return true;
    HidWheelDevice* wheel = AppendKindRecord(HidWheelDevices, HidWheelPresentCount, slot, deviceIndex);
    wheel->vendorId = vendorId;
    wheel->groupA = groupA;
    wheel->groupB = groupB;
    wheel->groupC = groupC;
    wheel->ledReport[1] = reportByte1;
    wheel->ledReport[2] = reportByte2;
    return true;
}

bool SetUpHidWheels(const HidSlot& slot, uint32_t deviceIndex) {
    bool matched = false;
    for (const WheelModel& wheel : WheelModels) {
        size_t before = HidWheelDevices.size();
        if (!AddHidWheel(slot, deviceIndex, wheel.vendorId, wheel.model.productId, wheel.statusText, wheel.model.name,
                         wheel.reportByte1, wheel.reportByte2, wheel.groupA, wheel.groupB, wheel.groupC))
            continue;
        matched = true;
        ++HidWheelRegistry.modelCount;
        if (HidWheelDevices.size() > before && IsG923(*HidWheelDevices.back())) StartG923Wheels();
    }
    return matched;
}

void StartG923Wheels() {
    uint32_t result = WheelSdkInitialise();
    if (result == WheelSdkAlreadyInitialised)
        std::printf("logiWheelInit warning. The TRUEFORCE SDK has already been initialized.\n");
    if (result == WheelSdkNotRegistered) {
        std::printf("logiWheelInit failed. The TRUEFORCE SDK dll has not been registered.\n");
        std::fflush(stdout);
        return;
    }
    bool created = EnumerateDirectInputWheels(HidWheelRegistry);
    std::fflush(stdout);
    if (!created || HidWheelRegistry.sdkIndices.empty()) {
        LogLine(0, "Error no logitech devices could be initialized");
        WheelSdkShutDown();
    }
}

void SetHidWheelRevLeds(HidWheelDevice* wheel, uint32_t percent, uint32_t style, uint32_t kersValue,
                        uint32_t kersMax) {
    if (IsMomo(*wheel)) return;
    percent = std::min<uint32_t>(percent, 100);
    if (IsG27OrG29(*wheel)) {
        if (style == RevStyleClosingPair) return;
        if (style == RevStyleFromBothEnds) style = RevStyleBar;
    }
    if (IsG923(*wheel) && style == RevStyleBar) {
        PlayG923RevLeds(*wheel, percent);
        return;
    }
    if (style == RevStyleUnchanged) return;
    StoreMask(*wheel, RevMask(*wheel, percent, style, kersValue, kersMax),
              style == RevStyleFromBothEnds || style == RevStyleClosingPair);
}

bool SendHidWheelReport(HidWheelDevice* wheel) {
    if (IsG923(*wheel)) return true;
    return SendReportWhenChanged(wheel->deviceIndex, wheel->device, wheel->ledReport, {}, wheel->lastSendTime,
                                 DataRule, &wheel->writeFailing);
}

bool ShutOffHidWheel(HidWheelDevice* wheel, bool write) {
    wheel->ledReport[3] = 0;
    // The SRW-S1 keeps LEDs in byte 2 as well; the Momo has its only lamps there (lit by the
    // start-up animation), and its model value of the byte is 0.
    if (IsSrwS1(*wheel) || IsMomo(*wheel)) wheel->ledReport[2] = 0;
    if (!write) return true;
    if (IsG923(*wheel)) {
        for (uint32_t index : HidWheelRegistry.sdkIndices) WheelSdkPlayLeds(index, 0.0f, 1.0f, 1.0f);
        return true;
    }
    return WriteReportNow(wheel->deviceIndex, wheel->device, wheel->ledReport, 0, "Error shutting off HID device");
}

void RenderHidWheelElement(HidWheelDevice& wheel, ElementView& view) {
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::LedMask) ShowLedMask(wheel, e.mask);
    if (view.group == FunctionGroup::RevLights && e.argument != RevLightCustomMask)
        SetHidWheelRevLeds(&wheel, view.w, e.argument, WholeWrapped(e.extra1), WholeWrapped(e.extra2));
}

void PlayHidWheelIntroStep(uint32_t step, bool) {
    if (step > IntroLastStep) return;
    const uint32_t bit = 1u << step;
    for (HidWheelDevice* wheel : HidWheelDevices) {
        uint8_t* report = wheel->ledReport;
        report[3] = 0;
        if (IsG923(*wheel)) {
            for (uint32_t index : HidWheelRegistry.sdkIndices)
                WheelSdkPlayLeds(index, static_cast<float>(step), 1.0f, 14.0f);
            continue;
        }
        // A wheel with fewer LEDs sits out the steps beyond them; the others go on.
        if (IsMomo(*wheel)) {
            if (step > MomoIntroLastStep) continue;
            report[2] = static_cast<uint8_t>(bit);
        } else if (IsG27OrG29(*wheel)) {
            if (step > LogitechIntroLastStep) continue;
            report[2] = LogitechLedCommand;
            report[3] = static_cast<uint8_t>(bit);
        } else {
            report[2] = static_cast<uint8_t>(bit & 0xFF);
            report[3] = static_cast<uint8_t>(bit >> 8);
        }
        if (!SendHidWheelReport(wheel)) LogLine(0, "Error writing HID init packet");
    }
}

void ReleaseHidWheels(HidWheelRegistryRecord& registry) {
    for (uint32_t index : registry.sdkIndices) WheelSdkClose(index);
    for (void* device : registry.directInputDevices) ReleaseDirectInputDevice(device);
    WheelSdkShutDown();
    registry.sdkIndices.clear();
    registry.directInputDevices.clear();
}

void DestroyHidWheelRegistry() { ReleaseHidWheels(HidWheelRegistry); }

const DeviceKindEntry HidWheelKind = {
    .kind = DeviceKind::HidWheel,
    .name = "HID wheel",
    .models = HidWheelModels,
    .records = KindList<HidWheelDevice, HidWheelDevices, HidWheelPresentCount>::Records,
    .create = SetUpHidWheels,
    .switchOff = OnRecord<ShutOffHidWheel>::Call,
    .send = OnRecord<SendHidWheelReport>::Call,
    .apply = OnRecord<RenderHidWheelElement>::Call,
    .animationStep = PlayHidWheelIntroStep,
    .close = DestroyHidWheelRegistry,
};

#ifndef _WIN32
// A build without Win32 has neither DirectInput nor the vendor's SDK.
uint32_t WheelSdkInitialise() { return WheelSdkNotRegistered; }
uint32_t WheelSdkShutDown() { return WheelSdkNotInitialised; }
uint32_t WheelSdkPlayLeds(uint32_t, float, float, float) { return WheelSdkNotInitialised; }
uint32_t WheelSdkClose(uint32_t) { return WheelSdkNotInitialised; }
bool EnumerateDirectInputWheels(HidWheelRegistryRecord&) {
    std::printf("Direct input create failed\n");
    return false;
}
void ReleaseDirectInputDevice(void*) {}
#endif
