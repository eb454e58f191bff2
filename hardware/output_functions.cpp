#include "hardware/output_functions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "hardware/kind_table.h"
#include "hardware/output_rendering.h"

namespace {

constexpr uint32_t NineDigits = 1000000000;

ElementView ViewOf(OutputElement& element) {
    return {element,
            GroupOf(element.functionCode),
            WholeWrapped(element.value),
            element.argument};
}

// The divisions in 32 bits where the number fits: a 64-bit one is a library call on the 32-bit
// program.
uint32_t Remainder(uint64_t n, uint32_t divisor) {
    return n <= UINT32_MAX ? static_cast<uint32_t>(n) % divisor : static_cast<uint32_t>(n % divisor);
}

constexpr char LetterOf(uint32_t functionCode) {
    if (functionCode >= OutFnLaps3 && functionCode <= OutFnLaps4NoZeros) return 'L';
    if (functionCode == OutFnPosition || functionCode == OutFnPositionNoZeros) return 'P';
    if (functionCode >= OutFnFuelPercent && functionCode <= OutFnFuel5NoZeros) return 'F';
    if (functionCode >= OutFnFuelMax3 && functionCode <= OutFnFuelMax5) return 'F';
    if (functionCode == OutFnSector) return 'S';
    return 0;
}

constexpr FunctionGroup ClassifyFunction(uint32_t functionCode) {
    switch (functionCode) {
        case OutFnBrightness: return FunctionGroup::Brightness;
        case OutFnSteeringRange: return FunctionGroup::SteeringRange;
        case OutFnWheelRumble:
        case OutFnEngineRumble: return FunctionGroup::WheelRumble;
        case OutFnPedalRumble: return FunctionGroup::PedalRumble;
        case OutFnLedMask: return FunctionGroup::LedMask;
        case OutFnRevLights: return FunctionGroup::RevLights;
        case OutFnGear:
        case OutFnGearDisplay: return FunctionGroup::Gear;
        case OutFnFakeRevs:
        case OutFnGearRevs: return FunctionGroup::GearRevs;
        case OutFnSectorTime:
        case OutFnLapTime6:
        case OutFnLastLapTime:
        case OutFnBestLapTime: return FunctionGroup::Time;
        case OutFnDeltaToBest6:
        case OutFnDeltaToSessionBest6:
        case OutFnDeltaToOptimal6:
        case OutFnDeltaToSessionOptimal6: return FunctionGroup::Delta6;
        case OutFnLapTime8: return FunctionGroup::LapTimeText;
        case OutFnLcdColour: return FunctionGroup::LcdColour;
        case OutFnReportByte: return FunctionGroup::ReportByte;
        default: break;
    }
    if (LetterOf(functionCode)) return FunctionGroup::LetterNumber;
    if (functionCode >= OutFnDeltaToSessionBest4 && functionCode <= OutFnDeltaToBest4) return FunctionGroup::Delta4;
    if (functionCode >= OutFnDeltaToSessionBest3 && functionCode <= OutFnDeltaToBest3) return FunctionGroup::Delta3;
    if (functionCode >= OutFnDeltaToSessionBest7 && functionCode <= OutFnDeltaToBest7) return FunctionGroup::DeltaText;
    return FunctionGroup::Number;
}

// Every function code up to the last one the builder produces, classified once: an element's
// group is looked up for every element of every command.
constexpr auto GroupByCode = [] {
    std::array<FunctionGroup, OutFnPitLimiter + 1> groups{};
    for (uint32_t code = 0; code < groups.size(); ++code) groups[code] = ClassifyFunction(code);
    return groups;
}();

}  // namespace

FunctionGroup GroupOf(uint32_t functionCode) {
    return functionCode < GroupByCode.size() ? GroupByCode[functionCode] : ClassifyFunction(functionCode);
}

char PrefixLetter(uint32_t functionCode) { return LetterOf(functionCode); }

int64_t WholeClamped(float value, int64_t low, int64_t high) {
    if (std::isnan(value)) return 0;
    // Nearly every value fits in 32 bits, and that conversion is one instruction, where a 64-bit
    // one on the 32-bit program is an x87 sequence that switches the rounding mode twice.
    if (value >= -2147483648.0f && value < 2147483648.0f) {
        const int64_t whole = static_cast<int32_t>(value);
        if (whole <= low) return low;
        if (whole >= high) return high;
        return whole;
    }
    const double whole = std::trunc(static_cast<double>(value));
    if (whole <= static_cast<double>(low)) return low;
    if (whole >= static_cast<double>(high)) return high;
    return static_cast<int64_t>(whole);
}

uint32_t WholeWrapped(float value) {
    // Every element's value and extras come through here. In the signed 32-bit range (which no
    // NaN is in) the clamps cannot bite, and the wrap of the whole part is that of its int32.
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<uint32_t>(static_cast<int32_t>(value));
    return static_cast<uint32_t>(WholeClamped(value, INT32_MIN, UINT32_MAX));
}

TimeSplit SplitTime(float seconds) {
    const float t = std::fabs(seconds);
    const auto s = static_cast<uint32_t>(WholeClamped(t, 0, UINT32_MAX));
    // In single precision, as the value came: 83.7 s is 83700 ms here, 83699 in double.
    const float milliseconds = t * 1000.0f;
    const uint32_t ms = Remainder(static_cast<uint64_t>(WholeClamped(milliseconds, 0, INT64_MAX)), 1000);
    return {uint64_t{s / 60} * 100000 + s % 60 * 1000 + ms, seconds < 0.0f};
}

std::optional<uint32_t> WholeMilliseconds(float seconds) {
    const float milliseconds = seconds * 1000.0f;
    if (!(milliseconds >= 0.0f)) return std::nullopt;
    return static_cast<uint32_t>(WholeClamped(milliseconds, 0, UINT32_MAX));
}

uint32_t LastNineDigits(uint64_t n) { return Remainder(n, NineDigits); }

void ShowRowDelta6(const DigitRow& row, uint64_t a, const TimeSplit& split) {
    WriteDigits(row, 100000, LastNineDigits(split.x), 5, a + 1, false);
    if (split.x < 10000) row.Set(a + 1, BlankCharacter);
    row.Set(a, split.negative ? '-' : BlankCharacter);
}

void ShowRowDelta4(const DigitRow& row, uint64_t a, const TimeSplit& split, bool dot) {
    WriteDigits(row, 1000, LastNineDigits(split.x / 10), 3, a + 1, false);
    // The hundredths were just written, so their point is lit rather than toggled.
    if (dot) row.SetDot(a + 3);
    row.Set(a, split.negative ? '-' : '+');
}

void ApplyOutputElements(const DeviceCommand& command, const AddressedRecords& records) {
    // The addressed records with their kinds, in the table's order: found once for all elements.
    struct Target {
        const DeviceKindEntry* kind;
        void* record;
    };
    Target targets[DeviceKindCount];
    size_t targetCount = 0;
    for (size_t k = 0; k < DeviceKindCount; ++k)
        if (records.records[k]) targets[targetCount++] = {DeviceKinds()[k], records.records[k]};

    const uint32_t count = std::min<uint32_t>(command.elementCount, MaxOutputElements);
    for (uint32_t i = 0; i < count; ++i) {
        OutputElement element = command.elements[i];
        ElementView view = ViewOf(element);
        for (size_t t = 0; t < targetCount; ++t) {
            const DeviceKindEntry& kind = *targets[t].kind;
            if (view.group == FunctionGroup::Brightness && kind.brightness)
                kind.brightness(targets[t].record, view.element.argument, view.w);
            kind.apply(targets[t].record, view);
        }
    }
}
