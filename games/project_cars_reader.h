// Project CARS (game id 51, "$pcars$") and Project CARS 2 with Automobilista 2, which share
// its second layout (52 and 59, "$pcars2$"): the block the games write themselves, read on
// every tick of timer 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/game_pages.h"
#include "shared/telemetry_record.h"

constexpr size_t ProjectCarsPageSize = 7316;
constexpr size_t ProjectCars2PageSize = 20576;
constexpr uint32_t ProjectCarsLayoutVersion = 5;
constexpr size_t ProjectCarsParticipants = 64;  // entries of the participant array

// Live while the game state is "playing" (2); otherwise DataValid 0 and nothing else. A block
// of another layout version than 5 gives GameReadVersionMismatch and DataValid 0.
GameReadResult ReadProjectCarsTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record);

// The same for the second layout, which carries no version the reader tests.
GameReadResult ReadProjectCars2Telemetry(const uint8_t* view, size_t size, TelemetryRecord& record);
