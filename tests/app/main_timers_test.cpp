#include "app/main_timers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/log.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> recorded;

void Record(uint32_t id, uint32_t periodMs) { recorded.emplace_back(id, periodMs); }

struct MainTimersTest : ::testing::Test {
    ScopedWorkingDir dir;
    void SetUp() override {
        ResetLogForTests();
        OpenLog(4);
        ResetMainTimersForTests();
        ResetPhaseBytes();
        recorded.clear();
        SetMainTimerHook(Record);
    }
    void TearDown() override {
        SetMainTimerHook(nullptr);
        ResetMainTimersForTests();
        ResetPhaseBytes();
        ResetLogForTests();
    }
};

using Requests = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(MainTimersTest, TicksToggleTheByteOfTheirTimerAndNoOther) {
    struct Case {
        uint32_t id;
        std::atomic<uint8_t>* byte;  // null: not a flash or hold timer
    };
    const Case cases[] = {
        {TimerShiftLightBlink, &ShiftLightBlink}, {TimerPitLightBlink, &PitLightBlink},
        {TimerFuelLightBlink, &FuelLightBlink},   {1009, &FlashPhaseBytes[9]},
        {TimerLapTimeHold, &LapTimeHold},         {TimerGearDisplayHold, &GearDisplayHold},
        {TimerVirtualAbsHold, &VirtualAbsHold},   {2009, &HoldBytes[9]},
        {0, nullptr}, {TimerIdleClock, nullptr},  {999, nullptr}, {1010, nullptr}, {1999, nullptr},
        {2010, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ResetPhaseBytes();
        EXPECT_EQ(TogglePhaseByte(c.id), c.byte != nullptr);
        int lit = 0;
        for (int k = 0; k < PhaseByteCount; ++k) lit += FlashPhaseBytes[k] + HoldBytes[k];
        EXPECT_EQ(lit, c.byte ? 1 : 0);
        if (!c.byte) continue;
        EXPECT_EQ(*c.byte, 1);
        TogglePhaseByte(c.id);
        EXPECT_EQ(*c.byte, 0);
        *c.byte = 7;  // anything but 0 toggles to 0
        TogglePhaseByte(c.id);
        EXPECT_EQ(*c.byte, 0);
    }
}

TEST_F(MainTimersTest, ResetClearsEveryFlashAndHoldByte) {
    for (int k = 0; k < PhaseByteCount; ++k) FlashPhaseBytes[k] = HoldBytes[k] = 1;
    ResetPhaseBytes();
    for (int k = 0; k < PhaseByteCount; ++k) {
        EXPECT_EQ(FlashPhaseBytes[k], 0);
        EXPECT_EQ(HoldBytes[k], 0);
    }
}

TEST_F(MainTimersTest, EveryStartIsPassedOnAndOnlyStopsOfRunningTimers) {
    StopMainTimer(TimerLapTimeHold);  // never started
    StartMainTimer(TimerGearDisplayHold, 800);
    StartMainTimer(TimerGearDisplayHold, 800);  // a restart replaces the period
    StopMainTimer(TimerGearDisplayHold);
    StopMainTimer(TimerGearDisplayHold);
    StartMainTimer(TimerIdleClock, 100);
    StartMainTimer(TimerIdleClock, 250);
    StopMainTimer(TimerIdleClock);
    EXPECT_EQ(recorded, (Requests{{2001, 800}, {2001, 800}, {2001, 0}, {5, 100}, {5, 250}, {5, 0}}));
}

TEST_F(MainTimersTest, AnUnknownTimerIsRefusedWithALogLine) {
    StartMainTimer(3000, 100);
    StopMainTimer(0);
    EXPECT_TRUE(recorded.empty());
    std::string log = ReadFileText("lastlog.txt");
    EXPECT_NE(log.find("0: WARNING: No main-window timer has the id 3000"), std::string::npos) << log;
}

}  // namespace
