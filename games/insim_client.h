// The Live for Speed InSim client: one TCP connection to the game's InSim port and the client
// thread that reads its lap, split and multi-car packets into InSimPlayerTimes beside the
// OutGauge receiver. The connection start configures and connects the client, then starts the
// thread; the thread answers keep-alives, and closes the connection when its run flag is
// cleared. Every send holds "ISMUTEX". The messages go to the standard output and error
// streams, never to the log; the admin password appears in none of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/sync.h"
#include "games/insim_packets.h"
#include "games/insim_player_table.h"
#include "games/reader_thread.h"

constexpr const char* InSimMutexName = "ISMUTEX";
constexpr uint16_t InSimDefaultPort = 29999;
constexpr uint32_t InSimVersionWaitMs = 5000;
constexpr uint32_t InSimPacketWaitMs = 1000;
constexpr uintptr_t InSimNoSocket = ~uintptr_t{0};

enum InSimNextResult : int {
    InSimPacketReady = 0,   // CurrentPacket holds a new packet
    InSimSocketError = -1,  // also: the stream can't be cut into packets any more
    InSimClosedByGame = -2,
    InSimNothingArrived = -3,
};

// The one client of the run.
struct InSimClientState {
    // The TCP socket; InSimNoSocket while closed. Swapped out under the send mutex by the one
    // close that ends it.
    std::atomic<uintptr_t> Socket{InSimNoSocket};
    InSimStreamBuffer Received{};
    uint8_t CurrentPacket[InSimBufferSize]{};  // the packet InSimNextPacket returned last
    bool StreamBroken = false;                 // a size byte of 0 arrived on this connection
    std::atomic<uint32_t> WaitMs{InSimPacketWaitMs};  // of one wait for bytes
    MutexHandle SendMutex = nullptr;           // "ISMUTEX"
    std::atomic<uint8_t> Connected{0};  // 1 after a successful InSimConnect, 0 after the stop
    std::atomic<uint8_t> Run{1};        // the client thread loops while it is 1
    uint8_t Configured = 0;
    std::string Host;
    char AdminPassword[InSimPasswordSize]{};
    ThreadHandle Thread = nullptr;  // the client thread; null when none
    InSimSharedState Shared;        // wConfMutex and InSimPlayerTimes, set by InSimConfigure
    uint16_t Port = InSimDefaultPort;
};

extern InSimClientState InSimClient;

// Once at program start: creates "ISMUTEX", empties the buffers, run set, not connected or
// configured. And once at exit: closes the mutex.
void InitInSimClient();
void CloseInSimMutexAtExit();

// Stores the connection settings for the next InSimConnect: a port of 0 or above 65535
// becomes 29999, a password longer than 15 characters is cut to 15, each with its warning on
// the standard output stream.
void InSimConfigure(const char* host, uint32_t port, const char* password);
// Connects and waits up to 5 s for the game's version packet. True when connected (a version
// other than 5 gets a warning and stays connected); false with nothing left open, and the
// caller logs the waiting line.
bool InSimConnect();

// Connects, sends the init packet and waits for the version packet, which it copies out:
// 0, or -1 with the socket closed and the socket-library use ended.
int InSimTcpOpen(const char* host, uint16_t port, const char (&password)[InSimPasswordSize],
                 uint8_t (&version)[InSimVersionSize]);
// The next packet of the stream into CurrentPacket: an InSimNextResult. Keep-alives are
// answered here and never handed on.
int InSimNextPacket();
// Sends the close packet and closes the socket: 0 when the packet went out, -1 when not. Only
// the first call after an open closes; any later one (the thread's own close after the stop's,
// or the stop's after the thread's time-out) finds nothing open and returns -1.
int InSimTcpClose();

// The client thread; the argument is &InSimClient. Runs InSimThreadLoop, ends with 0.
uint32_t InSimThreadMain(void* client);
// Handles one packet a round while Run is set, then closes the connection. When the settings
// lock can't be claimed the thread says so on the standard error stream, clears Run, closes
// the connection and ends; Connected stays set for the next stop.
void InSimThreadLoop(InSimClientState& client);
