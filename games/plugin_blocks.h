// Readers of the blocks that this system's own game-side plug-ins publish (layouts in
// shared/): the SCS truck simulators' block and the Kart Racing Pro block. Each copies the
// block out of the `size` bytes it is given and writes the record in place; a block shorter
// than its layout is not read (false, record untouched).
//
// The caller reads the SCS block on the shared-memory event thread only after "$ETS2Event$"
// was signalled within 100 ms, the Kart Racing Pro block on every tick of timer 4, and calls
// ProcessTelemetryUpdate after every round either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

// Euro Truck Simulator 2 and American Truck Simulator (53, 57): the 136 bytes the plug-in
// rewrites on every frame.
bool DecodeScsBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// Kart Racing Pro (43): the whole 1052-byte block. A state below "telemetry flowing" (2) sets
// DataValid 0 and leaves the rest of the record as it was; that state and any above it are
// decoded as live.
bool DecodeKartBlock(const uint8_t* block, size_t size, TelemetryRecord& record);
