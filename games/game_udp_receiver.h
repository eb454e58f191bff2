// The game UDP receiver: Forza Horizon 4, Forza Motorsport 7, the Codemasters titles and
// F1 2019 to F1 2021 send their own telemetry to the address and port the profile calls
// "OutSim". A UDP socket bound there, and the reader thread that decodes every datagram by the
// game the connection was started for into CurrentTelemetry for the telemetry engine. The
// connection start zeroes LastF1Frame, opens the socket and starts the thread; the stop clears
// TelemetryThreadRun, closes the socket (which ends the thread's wait) and waits for the thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "games/game_udp_decoder.h"
#include "shared/telemetry_record.h"

// How long one receive waits for a datagram before it reports GameUdpTimeout (read at each
// receive; tests shorten it).
extern std::atomic<uint32_t> GameUdpWaitMs;  // 5000

// Kept between datagrams: bytes beyond the current datagram still hold what a longer earlier
// one left (the decoders never read them).
extern uint8_t GameUdpReceiveBuffer[GameUdpReceiveSize];

// Binds to the address (dotted IPv4 text) and port the connection start checked; failures as
// for the OutGauge socket, on the standard error stream.
bool OpenGameUdpSocket(const char* address, uint16_t port);
bool GameUdpSocketOpen();
// Closes the socket and ends its socket-library use; nothing when it is not open.
void CloseGameUdpSocket();

// Waits up to GameUdpWaitMs, receives at most 2048 bytes and decodes them by the game id:
// a GameUdpResult (an empty datagram is GameUdpRejected).
int ReceiveGameUdpPacket(TelemetryRecord& record, uint32_t gameId);

// The receiver thread; the argument is the GameRecord the connection is started for, whose Id
// selects the decoding (ActiveGame is set only after the start returned, so the thread must not
// decode by it). Receives into CurrentTelemetry while TelemetryThreadRun is set, or until the
// socket fails; ends with 0.
uint32_t OutSimReceiveThread(void* game);
