// The one place that reads time: tick count, local time and sleep. Rate limits, animations,
// holds and the clock display all go through it, so tests can run them in virtual time.
// Intervals are compared as unsigned differences of tick counts, which stay right across the
// 49.7-day wrap of a 32-bit millisecond counter.
#pragma once

#include <cstdint>

struct LocalClockTime {
    uint16_t Year;
    uint16_t Month;
    uint16_t DayOfWeek;
    uint16_t Day;
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
    uint16_t Milliseconds;
};

struct ClockSource {
    uint32_t (*TickCount)();
    LocalClockTime (*LocalTime)();
    void (*Sleep)(uint32_t milliseconds);
};

uint32_t ClockTickCount();
LocalClockTime ClockLocalTime();
void ClockSleep(uint32_t milliseconds);

// True when at least `interval` ms passed from `since` to `now`.
inline bool ClockElapsed(uint32_t now, uint32_t since, uint32_t interval) {
    return static_cast<uint32_t>(now - since) >= interval;
}

// nullptr restores the system clock.
void SetClockSource(const ClockSource* source);
