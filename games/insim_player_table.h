// The InSim client thread's packet handlers: lap, split and multi-car packets into the player
// table (InSimPlayerTimes), each change made under the settings lock. The lookup happens
// before the lock is taken: the client thread is the table's only writer.
//
// Every handler reads only the bytes its packet's size byte covers: a lap or split packet too
// short for its time is ignored, and a multi-car packet applies only the car entries that lie
// within it.
#pragma once

#include <cstdint>
#include <map>

#include "app/sync.h"
#include "settings/insim_players.h"

using InSimPlayerTable = std::map<uint8_t, InSimPlayerTime>;

// What the handlers work on: the settings lock and the table it guards.
struct InSimSharedState {
    MutexHandle* ConfMutex = nullptr;
    InSimPlayerTable* Players = nullptr;
};

// Each returns false when the lock could not be claimed within 5000 ms; the rest of the packet
// is then not applied. `packet` holds the whole packet.
bool InSimOnLap(const InSimSharedState& shared, const uint8_t* packet);
bool InSimOnSplit(const InSimSharedState& shared, const uint8_t* packet);
// Takes and releases the lock once per car entry.
bool InSimOnMultiCarInfo(const InSimSharedState& shared, const uint8_t* packet);

// Hands a packet to its handler by type; every other type is ignored (true).
bool InSimHandlePacket(const InSimSharedState& shared, const uint8_t* packet);
