// Parsers of the F1 2019, F1 2020 and F1 2021 UDP packets (game ids 36, 37, 38): one datagram,
// a header and one packet body, into the record. Only the player car's element of a per-car
// array is read; the games order every per-wheel array rear left, rear right, front left,
// front right, and each value goes to the matching wheel of the record.
//
// Nothing is read beyond `length`, the bytes received: a datagram shorter than the header is
// ignored (accepted, nothing changes, LastF1Frame included), and a packet whose player element (or, for the session packet,
// the fields read) does not lie within the datagram, or whose player index is beyond the
// game's car array (255 while spectating), updates only the header's frame and session.
//
// The receiver thread treats F1PacketAccepted as a good packet (GameRunning = 1, then
// ProcessTelemetryUpdate) and F1PacketRejected as a time-out (ClearOutputsIfPending,
// GameRunning = 0, DataValid = 0, "Socket timeout" at level 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

enum F1PacketResult : int {
    F1PacketAccepted = 0,  // also packets of a kind that is not read
    F1PacketRejected = -3, // out of frame order
};

// Frame number of the last datagram accepted, shared by the three parsers. The start of every
// game UDP connection sets it to 0; a datagram of another session than the record's SessionId
// also starts the order again, so a game that restarts its frame count for a new session is
// not shut out for the rest of it.
extern uint32_t LastF1Frame;

int ParseF12019Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record);
int ParseF12020Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record);
int ParseF12021Packet(const uint8_t* bytes, size_t length, TelemetryRecord& record);
