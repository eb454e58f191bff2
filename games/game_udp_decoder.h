// Decoding half of the game UDP receiver (the OutSim address): one received datagram into the
// record, chosen by the game id the connection was started for (not ActiveGame, which is set
// only after the start returned). Forza Horizon 4 and Forza Motorsport 7 (39, 40) by datagram
// length, F1 2019 to F1 2021 (36, 37, 38) by their packet parsers (games/f1_packets.h), every
// other id by the Codemasters "extradata" layout, whose fields depend on the length.
//
// Nothing is read beyond `length`: a field that lies beyond a short datagram is not written
// and keeps the value the record already holds. The receiver may keep its 2048-byte buffer
// between datagrams; no decoder looks past the current datagram's length into it.
//
// ReceiveGameUdpPacket wraps DecodeGameUdpPacket: it waits up to 5 s on the socket, receives
// at most GameUdpReceiveSize bytes, gives GameUdpSocketError or GameUdpTimeout itself and
// otherwise returns what DecodeGameUdpPacket returns. The receiver thread then:
// - GameUdpDecoded: GameRunning = 1, then ProcessTelemetryUpdate;
// - GameUdpTimeout or GameUdpRejected: ClearOutputsIfPending, GameRunning = 0, DataValid = 0,
//   "Socket timeout" at level 4;
// - GameUdpSocketError: the outputs off and the live flags cleared as on a time-out, "Socket
//   exception" at level 4, then the thread ends.
// Before the thread starts, the connection start sets LastF1Frame to 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/f1_packets.h"
#include "shared/telemetry_record.h"

enum GameUdpResult : int {
    GameUdpDecoded = 0,
    GameUdpSocketError = -1,
    GameUdpTimeout = -2,
    GameUdpRejected = F1PacketRejected,  // empty, or an F1 datagram out of frame order
};

constexpr size_t GameUdpReceiveSize = 2048;

int DecodeGameUdpPacket(uint32_t gameId, const uint8_t* bytes, size_t length,
                        TelemetryRecord& record);

// Forza Data Out: the 232-byte sled, plus the dash in 311-byte (Forza Motorsport 7) and
// 324-byte (Forza Horizon 4) datagrams. A datagram shorter than the sled is ignored: decoded
// (the game stays live), record untouched.
int DecodeForzaPacket(const uint8_t* bytes, size_t length, TelemetryRecord& record);

// Codemasters extradata (DiRT, GRID, F1 2010 to F1 2018): never rejected.
void DecodeCodemastersPacket(const uint8_t* bytes, size_t length, TelemetryRecord& record);
