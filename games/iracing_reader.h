// iRacing (game id 2): the mapping "Local\\IRSDKMemMapFileName", which the game rewrites and
// then signals "Local\\IRSDKDataValidEvent". The mapping starts with a header that locates the
// variable headers, up to four rotating variable buffers and the session-info text; a variable
// is found by its name, its value read from the newest buffer.
//
// The shared-memory event thread waits up to 100 ms for the event and reads the mapping only
// when it was signalled; the engine is called after every round either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/game_pages.h"
#include "games/iracing_session_info.h"
#include "shared/telemetry_record.h"

constexpr size_t IRacingHeaderSize = 112;
constexpr size_t IRacingVarHeaderSize = 144;
constexpr size_t IRacingVarNameLength = 32;
constexpr int32_t IRacingMaxBuffers = 4;
constexpr int32_t IRacingMaxCars = 64;  // entries of the game's per-car arrays
constexpr int32_t IRacingStatusConnected = 1;

// The header of one mapping, each value taken once; every count and offset in it has been
// checked against the mapping's size.
struct IRacingHeader {
    const uint8_t* View;
    size_t Size;
    int32_t Status;
    SessionInfoText SessionInfo;  // empty when the stated text does not lie within the mapping
    int32_t VarCount;
    size_t VarHeaderOffset;
    int32_t BufferCount;  // 1 to 4
    size_t BufferLength;
    int32_t TickCount[IRacingMaxBuffers];
    size_t BufferOffset[IRacingMaxBuffers];
};

// Reads and checks the header of the `size` bytes at `view`: GameReadMainPageTooSmall when
// they cannot hold one, GameReadLayoutInvalid when the variable headers or a buffer lie
// outside them or the buffer count is not 1 to 4.
GameReadResult ReadIRacingHeader(const uint8_t* view, size_t size, IRacingHeader& header);

// The offset within a buffer of the first variable called `name` (compared over at most 32
// characters); -1 when the name is null, there are no variables, none has that name, or that
// variable's type, count and offset do not place it within one buffer.
int32_t FindIRacingVarOffset(const IRacingHeader* header, const char* name);

// Reads the newest buffer and the session-info text into the record. Live while the game is
// connected, the car is on track and the oil is above 0 degrees; otherwise DataValid 0 with
// only OilTemp and WaterTemp refreshed.
GameReadResult ReadIRacingTelemetry(const uint8_t* view, size_t size, TelemetryRecord& record);
