// Assetto Corsa (game id 48) and Assetto Corsa Competizione (49): the three pages the games
// write themselves, "acpmf_physics", "acpmf_static" and "acpmf_graphics", read on every tick
// of timer 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/game_pages.h"
#include "shared/telemetry_record.h"

constexpr size_t AcPhysicsPageSize = 772;
constexpr size_t AcStaticPageSize = 512;  // the last field read ends there
constexpr size_t AcGraphicsPageSize = 1488;
constexpr size_t AccGraphicsPageSize = 1492;
constexpr size_t AcCarSlots = 60;  // entries of the graphics page's per-car arrays

struct AcPages {
    const uint8_t* Physics;
    size_t PhysicsSize;
    const uint8_t* Static;
    size_t StaticSize;
    const uint8_t* Graphics;
    size_t GraphicsSize;
};

// One row of AccBrakeBiasOffsets: the car model as the static page names it, and how many
// percent its brake bias display lies below the raw front share.
struct AccBrakeBiasOffset {
    const char* Model;
    int Offset;
};

constexpr size_t AccBrakeBiasOffsetCount = 24;
extern const AccBrakeBiasOffset AccBrakeBiasOffsets[AccBrakeBiasOffsetCount];

// Live while the graphics page's status is neither "off" (0) nor "paused" (3); otherwise
// DataValid 0 and nothing else. A page smaller than the game's layout is not read.
GameReadResult ReadAssettoCorsaTelemetry(const AcPages& pages, TelemetryRecord& record);
GameReadResult ReadAccTelemetry(const AcPages& pages, TelemetryRecord& record);
