// Decoders of the shared-memory blocks that games and game-side plug-ins publish: the rFactor
// family (and Panthera Racer) in the telemetry record's own layout, the SimBin titles, netKar
// PRO, OMSI and X-Motor Racing, plus the dispatch by game id, which also reaches the readers of
// this system's own plug-in blocks (games/plugin_blocks.h).
//
// Every decoder reads only the `size` bytes it is given (the mapped view; pass the view's
// region size) and writes the record in place. A block shorter than the game's block is not
// read: the decoder returns false and the record keeps every value.
//
// What the caller (the shared-memory source on timer 4 or the event thread) does around them:
// - picks the path by the record's HasDataEvent: without an event, decode on every timer tick;
//   with one, wait up to 100 ms on the event and decode only when it was signalled;
// - after decoding an OMSI block, resets the event (SharedMemoryEventNeedsReset), since the
//   OMSI plug-in leaves it signalled until the reader resets it;
// - NASCAR 2003 Season (54) has no block: each round waits 100 ms without decoding;
// - calls ProcessTelemetryUpdate after every round, decoded or not, signalled or not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

// rFactor, rFactor 2, rFactor Pro and the games built on them (ids 3-8, 50, 58): the block is
// a telemetry record of at least 1780 bytes, copied as 1784 (bytes beyond the block read as
// zero). The plug-ins publish tyre surface temperatures in kelvin: they become degrees Celsius,
// and the core temperatures are cleared.
bool DecodeRFactorBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// Panthera Racer (56): a telemetry record taken as it is, DataValid included.
bool DecodePantheraBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// GT Legends, DTM Experience, Race 07, GTR, GTR2 (9, 11, 12, 13, 14): 180 bytes. Gear -2 means
// no data: DataValid 0 and nothing else changes.
bool DecodeSimBinBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// netKar PRO (44): 92 bytes.
bool DecodeNetKarBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// OMSI and OMSI 2 (45, 46): 16 bytes.
bool DecodeOmsiBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// X-Motor Racing (47): 624 bytes.
bool DecodeXMotorBlock(const uint8_t* block, size_t size, TelemetryRecord& record);

// Decodes the block of game `gameId` (the id the connection was started for) with its
// decoder. False when the block was not read: too short, or no decoder for the id here.
// RaceRoom (10), the Assetto Corsa titles (48, 49), the Project CARS titles and Automobilista 2
// (51, 52, 59) and iRacing (2) write their own layouts, which their readers decode
// (ReadSharedMemoryBlock in games/shared_memory_source.h picks them); here their ids read
// nothing.
bool DecodeSharedMemoryBlock(uint32_t gameId, const uint8_t* block, size_t size,
                             TelemetryRecord& record);

// True for the games whose data event the reader resets after each read (OMSI).
bool SharedMemoryEventNeedsReset(uint32_t gameId);
