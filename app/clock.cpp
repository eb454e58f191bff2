#include "clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#include <thread>
#endif

namespace {

#ifdef _WIN32
uint32_t SystemTickCount() { return GetTickCount(); }

LocalClockTime SystemLocalTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

void SystemSleep(uint32_t milliseconds) { Sleep(milliseconds); }
#else
uint32_t SystemTickCount() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

LocalClockTime SystemLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm t{};
    localtime_r(&now.tv_sec, &t);
    return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
            static_cast<uint16_t>(t.tm_wday),        static_cast<uint16_t>(t.tm_mday),
            static_cast<uint16_t>(t.tm_hour),        static_cast<uint16_t>(t.tm_min),
            static_cast<uint16_t>(t.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

void SystemSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
#endif

const ClockSource systemClock{SystemTickCount, SystemLocalTime, SystemSleep};
const ClockSource* activeClock = &systemClock;

}  // namespace

uint32_t ClockTickCount() { return activeClock->TickCount(); }
LocalClockTime ClockLocalTime() { return activeClock->LocalTime(); }
void ClockSleep(uint32_t milliseconds) { activeClock->Sleep(milliseconds); }

void SetClockSource(const ClockSource* source) {
    activeClock = source ? source : &systemClock;
}
