#include "hardware/startup_animation.h"

#include <cstring>

#include "app/clock.h"
#include "app/log.h"
#include "hardware/fanatec_device.h"
#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/proshift_device.h"
#include "hardware/simdash_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/tm_device.h"
#include "settings/global_config.h"

namespace {

constexpr uint32_t StepCount = 24;
constexpr uint32_t StepPauseMs = 35;
constexpr uint32_t FinalPauseMs = 100;
constexpr const char* ProductWord = "VORNELUX";  // in capitals for the 7-segment letter table
constexpr uint8_t SimDashAnimationGear = 0x3C;

// The last step each kind takes part in.
constexpr uint32_t SimDashLastStep = 14;
constexpr uint32_t HidWheelLastStep = 14;
constexpr uint32_t MomoLastStep = 1;
constexpr uint32_t G27LastStep = 4;
constexpr uint32_t Gp2LastStep = 10;
constexpr uint32_t OneOfSixteenLastStep = 15;  // PROSHIFT and Thrustmaster
constexpr uint32_t HcsimLastStep = 12;
constexpr uint32_t SpLastStep = 9;

bool QuickStartSet() {
    char value[16] = "";
    GetGlobalSetting("quickstart", value, sizeof value);
    return std::strcmp(value, "true") == 0;
}

void SwitchEverythingOff() {
    if (SliPresentCount)
        for (SliDevice* device : SliDevices) ShutOffSliDevice(device, true);
    if (SimDashPresentCount) ShutOffSimDashDevices();
    if (FanatecPresentCount)
        for (FanatecDevice* device : FanatecDevices) ClearFanatecOutputs(device, true);
    if (HidWheelPresentCount)
        for (HidWheelDevice* wheel : HidWheelDevices) ShutOffHidWheel(wheel, true);
    if (Gp2PresentCount) ShutOffGp2Devices();
    if (GpePresentCount) ShutOffGpeDevices();
    if (ProShiftPresentCount) ShutOffProShiftDevices();
    if (HcsimPresentCount) ShutOffHcsimDevices();
    if (SpPresentCount) ShutOffSpDevices();
    if (Gp2SpPresentCount) ShutOffGp2SpDevices();
    if (Gp2Sp64PresentCount) ShutOffGp2Sp64Devices();
    if (TmPresentCount) ShutOffTmDevices();
}

// Bit `bit` of a byte; bits beyond the byte add nothing.
void SetBit(uint8_t& byte, uint32_t bit) {
    if (bit < 8) byte |= static_cast<uint8_t>(1u << bit);
}

// One LED of sixteen in two bytes: the low byte for steps 0 to 7, the high byte after.
void LightOneOfSixteen(uint8_t* bytes, uint32_t step) {
    bytes[0] = 0;
    bytes[1] = 0;
    if (step < 8)
        bytes[0] = static_cast<uint8_t>(1u << step);
    else if (step < 16)
        bytes[1] = static_cast<uint8_t>(1u << (step - 8));
}

void SimDashStep(uint32_t step) {
    if (step > SimDashLastStep) return;
    for (SimDashDevice* device : SimDashDevices) {
        uint8_t* report = device->dataReport;
        for (uint32_t i = 0; ProductWord[i]; ++i)
            report[SimDashDigitByte[2 + i]] = SimDashLetterGlyphs[ProductWord[i] - 'A'];
        report[SimDashGearByte] = SimDashAnimationGear;
        if (step == 0) report[SimDashRevLedByte] = report[SimDashRevLedByte + 1] = 0;
        report[SimDashRevLedBits[step].byte] |= SimDashRevLedBits[step].bit;  // the lit LEDs add up
        report[SimDashTypeByte] = SimDashDataType;
        if (!SendSimDashReport(device)) LogLine(0, "Error writing SimDash init packet");
    }
}

void HidWheelStep(uint32_t step) {
    if (step > HidWheelLastStep) return;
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
        if (wheel->productId == MomoProductId) {
            if (step > MomoLastStep) continue;
            report[2] = static_cast<uint8_t>(bit);
        } else if (wheel->productId == G27ProductId || wheel->productId == G29ProductId) {
            if (step > G27LastStep) continue;
            report[2] = 0x12;
            report[3] = static_cast<uint8_t>(bit);
        } else {
            report[2] = static_cast<uint8_t>(bit & 0xFF);
            report[3] = static_cast<uint8_t>(bit >> 8);
        }
        if (!SendHidWheelReport(wheel)) LogLine(0, "Error writing HID init packet");
    }
}

// GP2 and GPE: the four display fields fill up, the rev LEDs add one per step, the gear
// digit counts.
template <typename Device>
void FillGp2Report(Device* device, uint32_t step, bool testPattern) {
    uint8_t* report = device->report;
    if (step == 0) report[3] = 0xFF;
    if (step == 3) report[4] = 0xFF;
    if (step == 6) report[5] = 0xFF;
    if (step == 10) report[6] = 0xFF;
    SetBit(report[7], step);
    if (testPattern) {
        SetBit(report[9], step);
        SetBit(report[10], step);
    }
    SetGp2GearCode(device, step);
}

void Gp2Step(uint32_t step, bool testPattern) {
    if (step > Gp2LastStep) return;
    for (Gp2Device* device : Gp2Devices) {
        FillGp2Report(device, step, testPattern);
        if (!SendGp2Report(device)) LogLine(0, "Error writing GP2 init packet");
    }
}

void GpeStep(uint32_t step, bool testPattern) {
    static constexpr uint8_t TestNumber[4] = {0x40, 0xE2, 0x01, 0x00};  // 123456
    if (step > Gp2LastStep) return;
    for (GpeDevice* device : GpeDevices) {
        FillGp2Report(device, step, testPattern);
        std::memcpy(device->report + 27, TestNumber, sizeof TestNumber);
        if (!SendGpeReport(device)) LogLine(0, "Error writing GPE init packet");
    }
}

void ProShiftStep(uint32_t step) {
    if (step > OneOfSixteenLastStep) return;
    for (ProShiftDevice* device : ProShiftDevices) {
        std::memset(device->report + 2, 0, ProShiftReportLength - 2);
        LightOneOfSixteen(device->report + 2, step);
        if (!SendProShiftReport(device)) LogLine(0, "Error writing HID init packet");
    }
}

void HcsimStep(uint32_t step) {
    if (step > HcsimLastStep) return;
    for (HcsimDevice* device : HcsimDevices) {
        std::memcpy(device->report + HcsimCharacterByte, "Vornelux", HcsimCharacterCount);
        if (!SendHcsimReport(device)) LogLine(0, "Error writing HCSIM init packet");
    }
}

void SpStep(uint32_t step, bool testPattern) {
    if (step > SpLastStep) return;
    for (SpDevice* device : SpDevices) {
        std::memcpy(device->report + SpCharacterByte, testPattern ? "888" : "SLI", SpCharacterCount);
        device->report[14] = 0xC8;
        device->report[15] = 0xC8;
        device->report[SpRevLedByte + step] = 1;  // the lit LEDs add up
        if (!SendSpReport(device)) LogLine(0, "Error writing SP init packet");
    }
}

// GP2SP and GP2SP-64: the rev LEDs add one per step, the gear digit counts.
template <typename Device>
void FillGp2SpReport(Device* device, uint32_t step, bool testPattern) {
    uint8_t* report = device->report;
    SetBit(report[3], step);
    if (testPattern) {
        SetBit(report[4], step);
        SetBit(report[5], step);
    }
    report[2] = static_cast<uint8_t>(step == 0 ? 0 : step == 1 ? 9 : step - 1);
}

void Gp2SpStep(uint32_t step, bool testPattern) {
    if (step > Gp2LastStep) return;
    for (Gp2SpDevice* device : Gp2SpDevices) {
        FillGp2SpReport(device, step, testPattern);
        if (!SendGp2SpReport(device)) LogLine(0, "Error writing GP2SP init packet");
    }
    for (Gp2Sp64Device* device : Gp2Sp64Devices) {
        FillGp2SpReport(device, step, testPattern);
        if (!SendGp2Sp64Report(device)) LogLine(0, "Error writing GP2SP init packet");
    }
}

void TmStep(uint32_t step) {
    if (step > OneOfSixteenLastStep) return;
    for (TmDevice* device : TmDevices) {
        LightOneOfSixteen(device->ledReport + TmMaskByte, step);
        if (!SendTmReport(device)) LogLine(0, "Error writing HID init packet");
    }
}

void PlayStep(uint32_t step, bool testPattern) {
    if (SliPresentCount) WriteSliInitReport(step, testPattern);
    if (SimDashPresentCount) SimDashStep(step);
    if (FanatecPresentCount) PlayFanatecIntroStep(step);
    if (HidWheelPresentCount) HidWheelStep(step);
    if (Gp2PresentCount) Gp2Step(step, testPattern);
    if (GpePresentCount) GpeStep(step, testPattern);
    if (ProShiftPresentCount) ProShiftStep(step);
    if (HcsimPresentCount) HcsimStep(step);
    if (SpPresentCount) SpStep(step, testPattern);
    if (Gp2SpPresentCount || Gp2Sp64PresentCount) Gp2SpStep(step, testPattern);
    if (TmPresentCount) TmStep(step);
}

}  // namespace

void PlayStartupAnimation(bool force, bool testPattern) {
    if (!force && QuickStartSet()) return;
    SwitchEverythingOff();
    for (uint32_t step = 0; step < StepCount; ++step) {
        PlayStep(step, testPattern);
        ClockSleep(StepPauseMs);
    }
    ClockSleep(FinalPauseMs);
    SwitchEverythingOff();
}
