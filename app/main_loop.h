// The main loop: what each tick of a main-window timer does, and the device arrival and
// removal notices that start the hot-plug check. Everything here runs on the UI thread.
#pragma once

#include <cstdint>

constexpr uint32_t FirstUpdateCheckMs = 10000;
constexpr uint32_t UpdateCheckPeriodMs = 14400000;  // 4 h
constexpr uint32_t GamePollPeriodMs = 1000;
constexpr uint32_t InputPollPeriodMs = 10;
constexpr uint32_t HotPlugDelayMs = 500;
constexpr uint32_t LedTestPeriodMs = 1000;

// Device-change events that start a hot-plug check (of any device type).
constexpr uint32_t DeviceArrivalEvent = 0x8000;         // DBT_DEVICEARRIVAL
constexpr uint32_t DeviceRemoveCompleteEvent = 0x8004;  // DBT_DEVICEREMOVECOMPLETE

// A tick of the main window's timer `timerId`: a hold or flash timer toggles its byte; timers
// 1 to 7 run their work; any other id does nothing.
void HandleMainTimerTick(uint32_t timerId);

// An arrival or a removal stops input polling and (re)starts the hot-plug timer, so that the
// check runs once the notices have settled; other events change nothing.
void HandleDeviceChangeNotice(uint32_t event);
