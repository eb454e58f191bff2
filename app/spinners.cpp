#include "app/spinners.h"

uint32_t SpinnerLastReport[SpinnerCount] = {SpinnerStartReport, SpinnerStartReport, SpinnerStartReport,
                                            SpinnerStartReport, SpinnerStartReport};

namespace {

constexpr uint32_t WrapPosition = 100;

uint32_t PositionOf(uint32_t report) { return report >> 16; }

}  // namespace

void ResetSpinnerReports() {
    for (uint32_t& report : SpinnerLastReport) report = SpinnerStartReport;
}

bool IsUpStep(uint32_t lastReport, uint32_t report) {
    const uint32_t previous = PositionOf(lastReport);
    const uint32_t now = PositionOf(report);
    if (previous == 0 && now == WrapPosition) return true;
    return previous > now && !(previous == WrapPosition && now == 0);
}

int32_t StepWithin(int32_t value, bool up, const SpinnerRange& range) {
    if (up && value < range.highest) return value + range.step;
    if (!up && value > range.lowest) return value - range.step;
    return value;
}
