// What the readers of the shared memory that games write themselves (RaceRoom, the Assetto
// Corsa titles, the Project CARS titles, iRacing) have in common. A game writes its pages at
// its own size and version, so a reader copies a page only when the mapping holds the game's
// whole layout, and trusts no count, index or offset it finds in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/byte_fields.h"
#include "shared/telemetry_record.h"

// What one read of a game's pages came to. Every result but GameReadDone has set DataValid 0
// and changed nothing else; the shared-memory source logs those once per connection.
enum GameReadResult : int {
    GameReadDone = 0,                 // decoded, or found not live (DataValid 0)
    GameReadMainPageTooSmall,         // the game's mapping is smaller than its layout
    GameReadStaticPageTooSmall,       // Assetto Corsa's "acpmf_static"
    GameReadGraphicsPageTooSmall,     // Assetto Corsa's "acpmf_graphics"
    GameReadLayoutInvalid,            // a header count or offset points outside the mapping
    GameReadVersionMismatch,          // a layout version this reader does not know
};

// Copies the page into the image when the view holds all of it; else sets DataValid 0.
template <size_t Size>
bool CopyGamePage(const uint8_t* view, size_t size, BlockImage<Size>& image, TelemetryRecord& record) {
    if (CopyBlockImage(view, size, image)) return true;
    record.DataValid = 0;
    return false;
}

// The shift light of the games that give no shift point: rpm at 95 % of the maximum.
inline uint32_t UpshiftBit(double rpm, double maxRpm) {
    return rpm >= 0.95 * maxRpm ? DashUpshift : 0u;
}

// An array index read from a page: usable only when it selects one of the array's entries.
inline bool IndexWithin(int64_t index, size_t count) {
    return index >= 0 && static_cast<uint64_t>(index) < count;
}
