#include "virtual_clock.h"

#include <atomic>

namespace {

std::atomic<uint32_t> tick{0};
std::atomic<uint32_t> slept{0};
LocalClockTime localTime{2026, 12, 5, 18, 21, 42, 7, 0};

uint32_t VirtualTick() { return tick.load(); }
LocalClockTime VirtualLocalTime() { return localTime; }
void VirtualSleep(uint32_t milliseconds) {
    slept += milliseconds;
    tick += milliseconds;
}

const ClockSource virtualClock{VirtualTick, VirtualLocalTime, VirtualSleep};

}  // namespace

void UseVirtualClock(uint32_t startTick) {
    tick = startTick;
    slept = 0;
    SetClockSource(&virtualClock);
}

void UseSystemClock() { SetClockSource(nullptr); }
void AdvanceVirtualClock(uint32_t milliseconds) { tick += milliseconds; }
void SetVirtualTick(uint32_t value) { tick = value; }
void SetVirtualLocalTime(const LocalClockTime& time) { localTime = time; }
uint32_t VirtualSleptMilliseconds() { return slept.load(); }
