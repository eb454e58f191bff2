// The OutGauge receiver: a UDP socket on the profile's OutGauge address and port and the
// thread that decodes each datagram into CurrentTelemetry and calls the telemetry engine.
#pragma once

#include <cstdint>

// Binds the socket to the address (dotted IPv4 text) and port. False, with its line on the
// standard error stream, when it can't.
bool OpenOutGaugeSocket(const char* address, uint16_t port);
bool OutGaugeSocketOpen();
// Closes the socket, which ends a receive that waits on it, and ends the socket-library use;
// nothing when it is closed. Called by the connection stop, also while the thread still runs.
void CloseOutGaugeSocket();

// The receiver thread (no argument); loops while TelemetryThreadRun is set and its socket is
// usable; ends with 0.
uint32_t OutGaugeReceiveThread(void* unused);
