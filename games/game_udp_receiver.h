// The game-UDP receiver of the Codemasters, F1 and Forza titles: a UDP socket on the profile's
// OutSim address and port and the thread that decodes each datagram into CurrentTelemetry by
// the game it was started for and calls the telemetry engine.
#pragma once

#include <cstdint>

// Binds the socket to the address (dotted IPv4 text) and port. False, with its line on the
// standard error stream, when it can't.
bool OpenGameUdpSocket(const char* address, uint16_t port);
bool GameUdpSocketOpen();
// Closes the socket, which ends a receive that waits on it, and ends the socket-library use;
// nothing when it is closed. Called by the connection stop, also while the thread still runs.
void CloseGameUdpSocket();

// The receiver thread; the argument is the GameRecord it was started for (its Id selects the
// decoding). Loops while TelemetryThreadRun is set and its socket is usable; ends with 0.
uint32_t OutSimReceiveThread(void* game);
