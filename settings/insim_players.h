// What InSim reports about each Live for Speed player, keyed by player id. Only the InSim client
// thread writes it, under wConfMutex; the telemetry engine and the slot command builder read it
// under the same mutex. Built at program start, entries are never removed.
#pragma once

#include <cstdint>
#include <map>

constexpr uint8_t InSimFlagBlue = 0x1;
constexpr uint8_t InSimFlagYellow = 0x2;

struct InSimPlayerTime {
    uint32_t LastLapMs = 0;
    uint32_t LastSplitMs = 0;  // 0 after a completed lap until the next split
    uint32_t LapNumber = 0;
    uint32_t RacePosition = 0;
    uint8_t CarFlags = 0;  // InSimFlagBlue, InSimFlagYellow
};

extern std::map<uint8_t, InSimPlayerTime> InSimPlayerTimes;
