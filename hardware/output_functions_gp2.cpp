// The output functions on the GP2 and GPE: LED mask, rev bar, gear, lap count, times in
// milliseconds, the GPE's delta, and raw numbers in the fields that the device formats itself.
#include <cmath>
#include <span>

#include "hardware/gp2_device.h"
#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"
#include "hardware/report_writer.h"

namespace {

constexpr int LedByte = 9;       // LEDs 0 to 7; byte 10 holds LEDs 8 to 11
constexpr int CustomRevByte = 7;  // the second rev bar
constexpr int LapsByte = 19;
constexpr int GpeDeltaSignByte = 25;
constexpr int GpeDeltaByte = 27;

// Where a time goes, by the element's argument: 32 bits of milliseconds.
constexpr NumberField Gp2TimeFields[] = {{1, 27, 4}, {2, 13, 4}};
constexpr NumberField GpeTimeFields[] = {{2, 13, 4}, {3, 49, 4}};

bool ShowsLaps(uint32_t functionCode) { return functionCode >= OutFnLaps3 && functionCode <= OutFnLaps4NoZeros; }

// What the GP2 and the GPE render alike; false for a function each renders its own way.
template <typename Record>
bool RenderCommon(Record& device, const ElementView& view, std::span<const NumberField> timeFields) {
    const OutputElement& e = view.element;
    uint8_t* report = device.report;
    switch (view.group) {
        case FunctionGroup::LedMask:
            report[LedByte] = static_cast<uint8_t>(e.mask);
            report[LedByte + 1] = static_cast<uint8_t>(e.mask >> 8 & 0x0F);
            return true;
        case FunctionGroup::RevLights:
            if (e.argument == RevLightCustomMask)
                report[CustomRevByte] = static_cast<uint8_t>(e.mask);
            else
                SetGp2RevLeds(&device, view.w, e.argument);
            return true;
        case FunctionGroup::Gear: SetGp2GearCode(&device, view.w); return true;
        case FunctionGroup::LetterNumber:
            if (ShowsLaps(e.functionCode)) report[LapsByte] = static_cast<uint8_t>(view.w);
            return true;
        case FunctionGroup::Time:
            if (std::optional<uint32_t> ms = WholeMilliseconds(e.value))
                SetNumberField(device.report, timeFields, e.argument, *ms);
            return true;
        default: return false;
    }
}

}  // namespace

void RenderGp2Element(Gp2Device& device, const ElementView& view) {
    if (RenderCommon(device, view, Gp2TimeFields)) return;
    if (view.group == FunctionGroup::Number) SetGp2DisplayField(&device, view.w, view.element.argument);
}

void RenderGpeElement(GpeDevice& device, const ElementView& view) {
    if (RenderCommon(device, view, GpeTimeFields)) return;
    const OutputElement& e = view.element;
    if (view.group == FunctionGroup::Delta6) {
        device.report[GpeDeltaSignByte] = e.value < 0.0f ? 1 : 0;
        device.report[GpeDeltaByte] = static_cast<uint8_t>(WholeClamped(std::fabs(e.value) * 1000.0f, 0, UINT32_MAX));
    }
    if (view.group == FunctionGroup::Number) SetGpeDisplayField(&device, view.w, e.argument);
}
