#include "games/insim_player_table.h"

#include <cstddef>
#include <cstring>

#include "games/insim_packets.h"

namespace {

constexpr size_t PlayerIdByte = 3;
constexpr size_t TimeOffset = 4;
constexpr size_t TimedPacketMinimum = TimeOffset + sizeof(uint32_t);

constexpr size_t CarCountByte = 3;
constexpr size_t CarsOffset = 4;
constexpr size_t CarEntrySize = 28;
constexpr size_t CarLapOffset = 2;  // u16
constexpr size_t CarPlayerIdOffset = 4;
constexpr size_t CarPositionOffset = 5;
constexpr size_t CarInfoOffset = 6;
constexpr uint8_t CarFlagsMask = InSimFlagBlue | InSimFlagYellow;

uint32_t ReadU32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint16_t ReadU16(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Runs one change under the settings lock; false when the lock could not be claimed.
template <typename Change>
bool UnderConfLock(const InSimSharedState& shared, Change change) {
    MutexHandle mutex = shared.ConfMutex ? *shared.ConfMutex : nullptr;
    if (!shared.Players || !AcquireMutex(mutex, MutexWaitMs)) return false;
    change(*shared.Players);
    ReleaseMutexHandle(mutex);
    return true;
}

// Lap and split packets: a player without an entry gets one with only this time set.
bool OnTimedPacket(const InSimSharedState& shared, const uint8_t* packet, bool lap) {
    if (packet[0] < TimedPacketMinimum) return true;
    uint8_t player = packet[PlayerIdByte];
    uint32_t time = ReadU32(packet + TimeOffset);
    return UnderConfLock(shared, [&](InSimPlayerTable& players) {
        InSimPlayerTime& entry = players[player];
        if (lap) {
            entry.LastLapMs = time;
            entry.LastSplitMs = 0;
        } else {
            entry.LastSplitMs = time;
        }
    });
}

// A car seen for the first time gets an empty entry; the next multi-car packet fills it.
bool OnCarEntry(const InSimSharedState& shared, const uint8_t* car) {
    uint8_t player = car[CarPlayerIdOffset];
    bool known = shared.Players && shared.Players->count(player) != 0;
    return UnderConfLock(shared, [&](InSimPlayerTable& players) {
        InSimPlayerTime& entry = players[player];
        if (!known) return;
        entry.LapNumber = ReadU16(car + CarLapOffset);
        entry.RacePosition = car[CarPositionOffset];
        entry.CarFlags = car[CarInfoOffset] & CarFlagsMask;
    });
}

}  // namespace

bool InSimOnLap(const InSimSharedState& shared, const uint8_t* packet) {
    return OnTimedPacket(shared, packet, true);
}

bool InSimOnSplit(const InSimSharedState& shared, const uint8_t* packet) {
    return OnTimedPacket(shared, packet, false);
}

bool InSimOnMultiCarInfo(const InSimSharedState& shared, const uint8_t* packet) {
    size_t size = packet[0];
    size_t fitting = size > CarsOffset ? (size - CarsOffset) / CarEntrySize : 0;
    if (fitting == 0) return true;
    size_t count = packet[CarCountByte] < fitting ? packet[CarCountByte] : fitting;
    for (size_t i = 0; i < count; ++i)
        if (!OnCarEntry(shared, packet + CarsOffset + i * CarEntrySize)) return false;
    return true;
}

bool InSimHandlePacket(const InSimSharedState& shared, const uint8_t* packet) {
    switch (packet[1]) {
    case InSimTypeLap: return InSimOnLap(shared, packet);
    case InSimTypeSplit: return InSimOnSplit(shared, packet);
    case InSimTypeMultiCar: return InSimOnMultiCarInfo(shared, packet);
    default: return true;
    }
}
