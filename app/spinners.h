// The main window's five spinners (the up-down pairs of arrows beside the read-only edits of
// the flash periods and the two percentages). Their default range runs from 100 at the bottom
// to 0 at the top and wraps, so an up arrow lowers the position; the direction of each press is
// worked out from the spinner's last report, and the program writes the edit's value itself.
#pragma once

#include <cstdint>

enum SpinnerSlot : int {
    SpinnerShiftPeriod = 0,  // 1010 beside 1001
    SpinnerPitPeriod = 1,    // 1011 beside 1002
    SpinnerFuelPeriod = 2,   // 1012 beside 1003
    SpinnerFuelPercent = 3,  // 1013 beside 1005
    SpinnerRpmPercent = 4,   // 1033 beside 1032
};
constexpr int SpinnerCount = 5;

// The last scroll report of each spinner: its position in the high 16 bits, the scroll code
// in the low 16 bits. Each starts as position 0 with SB_THUMBPOSITION.
constexpr uint32_t SpinnerStartReport = 4;
extern uint32_t SpinnerLastReport[SpinnerCount];
void ResetSpinnerReports();

// Up when the position wrapped from 0 to 100, or fell without wrapping from 100 to 0.
bool IsUpStep(uint32_t lastReport, uint32_t report);

struct SpinnerRange {
    int32_t lowest;
    int32_t highest;
    int32_t step;
};
constexpr SpinnerRange FlashPeriodRange{0, 5000, 50};
constexpr SpinnerRange FuelPercentRange{0, 100, 1};
constexpr SpinnerRange RpmPercentRange{1, 100, 1};

// One step: up only while below the range's top, down only while above its bottom.
int32_t StepWithin(int32_t value, bool up, const SpinnerRange& range);
