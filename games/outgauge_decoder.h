// Decoding half of the OutGauge receiver (Live for Speed, BeamNG, Richard Burns Rally, Rigs of
// Rods): one received datagram into the record. ReceiveOutGaugePacket wraps it: it waits up to
// 1 s on the socket, receives at most 512 bytes, gives OutGaugeSocketError or OutGaugeTimeout
// itself and otherwise returns what DecodeOutGaugePacket returns.
//
// What the receiver thread does with the result (not done here):
// - OutGaugeDecoded: GameRunning = 1, then ProcessTelemetryUpdate;
// - OutGaugeTimeout or OutGaugeEmpty: ClearOutputsIfPending, GameRunning = 0, DataValid = 0,
//   "Socket timeout" at level 4;
// - OutGaugeUnknownSize: the level-0 warning about an unknown packet, record untouched;
// - OutGaugeSocketError: the outputs off and DataValid 0 as on a time-out, "Socket exception"
//   at level 4, then the thread ends.
// The player id it stores in PlayerId keys the InSim player tables (InSimPlayerData is set).
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

enum OutGaugeResult : int {
    OutGaugeDecoded = 0,
    OutGaugeSocketError = -1,
    OutGaugeTimeout = -2,
    OutGaugeEmpty = -3,
    OutGaugeUnknownSize = -4,
};

constexpr size_t OutGaugePacketSize = 92;
constexpr size_t OutGaugePacketWithIdSize = 96;  // a trailing id that is not used
constexpr size_t OutGaugeReceiveSize = 512;

// Decodes a datagram of 92 or 96 bytes. An empty one gives OutGaugeEmpty, any other length
// OutGaugeUnknownSize; both leave the record untouched.
int DecodeOutGaugePacket(const uint8_t* bytes, size_t length, TelemetryRecord& record);
