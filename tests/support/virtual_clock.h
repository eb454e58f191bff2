// Virtual time for tests: tick count and local time move only when the test (or a sleep of
// the code under test) moves them.
#pragma once

#include <cstdint>

#include "app/clock.h"

void UseVirtualClock(uint32_t startTick = 0);
void UseSystemClock();
void AdvanceVirtualClock(uint32_t milliseconds);
void SetVirtualTick(uint32_t tick);
void SetVirtualLocalTime(const LocalClockTime& time);
uint32_t VirtualSleptMilliseconds();  // total of every ClockSleep since UseVirtualClock
