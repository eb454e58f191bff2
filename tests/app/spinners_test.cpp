// The spinners' direction from their last report, and the step within each range.
#include <gtest/gtest.h>

#include "app/spinners.h"

namespace {

constexpr uint32_t ThumbPosition = 4;  // SB_THUMBPOSITION

uint32_t Report(uint32_t position) { return (position << 16) | ThumbPosition; }

TEST(Spinners, DirectionFromTheLastReport) {
    struct Case {
        uint32_t last;
        uint32_t now;
        bool up;
    } cases[] = {
        {0, 100, true},    // the up arrow at the top wraps to the bottom
        {100, 0, false},   // the down arrow at the bottom wraps to the top
        {5, 4, true},      // an up arrow lowers the position
        {4, 5, false},
        {100, 99, true},
        {1, 0, true},
        {0, 1, false},
        {99, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUpStep(Report(c.last), Report(c.now)), c.up) << c.last << " -> " << c.now;
    EXPECT_EQ(SpinnerStartReport, Report(0));
}

TEST(Spinners, StepsStayWithinTheirRange) {
    struct Case {
        int32_t value;
        bool up;
        SpinnerRange range;
        int32_t stepped;
    } cases[] = {
        {100, true, FlashPeriodRange, 150},  {5000, true, FlashPeriodRange, 5000},
        {50, false, FlashPeriodRange, 0},    {0, false, FlashPeriodRange, 0},
        {4950, true, FlashPeriodRange, 5000}, {99, true, FuelPercentRange, 100},
        {100, true, FuelPercentRange, 100},  {0, false, FuelPercentRange, 0},
        {1, false, RpmPercentRange, 1},      {2, false, RpmPercentRange, 1},
        {100, true, RpmPercentRange, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepWithin(c.value, c.up, c.range), c.stepped) << c.value << (c.up ? " up" : " down");
}

TEST(Spinners, ReportsStartAsPositionZero) {
    SpinnerLastReport[SpinnerRpmPercent] = Report(7);
    ResetSpinnerReports();
    for (uint32_t report : SpinnerLastReport) EXPECT_EQ(report, SpinnerStartReport);
}

}  // namespace
