// The Live for Speed InSim client: one TCP connection to the game and the client thread that
// reads its packets into InSimPlayerTimes beside the OutGauge receiver.
#pragma once

#include <atomic>
#include <cstdint>

#include "games/reader_thread.h"

// The one client of the run. The transport keeps its socket and settings beside these.
struct InSimClientState {
    std::atomic<uint8_t> Connected{0};  // 1 after a successful InSimConnect, 0 after the stop
    std::atomic<uint8_t> Run{1};        // the client thread loops while it is 1
    ThreadHandle Thread = nullptr;      // the client thread; null when none
};

extern InSimClientState InSimClient;

// Stores the connection settings for the next InSimConnect.
void InSimConfigure(const char* host, uint32_t port, const char* password);
// Connects and waits for the game's version packet. True when connected; the caller logs the
// waiting line otherwise.
bool InSimConnect();
// Sends the close packet and closes the socket: 0 when the packet went out, -1 when not. Safe
// while the client thread waits on the socket (its wait then ends) and a second time.
int InSimTcpClose();

// The client thread; the argument is &InSimClient. Loops while Run is set, closes the
// connection when it ends; ends with 0.
uint32_t InSimThreadMain(void* client);
