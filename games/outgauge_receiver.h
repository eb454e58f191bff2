// The OutGauge receiver (Live for Speed, BeamNG, Richard Burns Rally, Rigs of Rods): a UDP
// socket bound to the profile's OutGauge address and port, and the reader thread that turns
// every datagram into a sample of CurrentTelemetry for the telemetry engine. The connection
// start opens the socket and starts the thread; the connection stop clears TelemetryThreadRun,
// closes the socket, which ends the thread's wait on it, and then waits for the thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "games/outgauge_decoder.h"
#include "shared/telemetry_record.h"

// How long one receive waits for a datagram before it reports OutGaugeTimeout (read at each
// receive; tests shorten it).
extern std::atomic<uint32_t> OutGaugeWaitMs;  // 1000

// Binds to the address (dotted IPv4 text) and port the connection start checked. A failure is
// written to the standard error stream ("Failed to init WinSock.", "Cannot create socket",
// "Cannot bind socket.") and leaves nothing open.
bool OpenOutGaugeSocket(const char* address, uint16_t port);
bool OutGaugeSocketOpen();
// Closes the socket and ends its socket-library use; nothing when it is not open.
void CloseOutGaugeSocket();

// Waits up to OutGaugeWaitMs, receives at most 512 bytes and decodes them into the record:
// an OutGaugeResult.
int ReceiveOutGaugePacket(TelemetryRecord& record);

// The receiver thread (argument unused): receives into CurrentTelemetry while
// TelemetryThreadRun is set, or until the socket fails; ends with 0.
uint32_t OutGaugeReceiveThread(void* unused);
