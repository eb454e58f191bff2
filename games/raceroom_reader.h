// RaceRoom (game id 10): the block that the game itself writes in "$R3E", read on every tick
// of timer 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/game_pages.h"
#include "shared/telemetry_record.h"

constexpr size_t RaceRoomPageSize = 39320;

// Decodes the first 39320 bytes of the `size` bytes at `view` into the record. Live only
// while the game is neither paused nor in its menus; otherwise DataValid 0 and nothing else.
GameReadResult ReadRaceRoomTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record);
