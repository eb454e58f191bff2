// The connection to the running game: its telemetry source started by the record's GameKind
// (OutGauge receiver with the optional InSim client, game-UDP receiver, or shared memory with
// its timer or event thread) and stopped again, with nothing left running or open.
#pragma once

#include <atomic>
#include <cstdint>

#include "games/game_table.h"
#include "games/reader_thread.h"

constexpr uint16_t DefaultConnectionPort = 30000;
constexpr uint32_t ReaderJoinMs = 1000;
constexpr uint32_t InSimJoinMs = 5000;

// Run flag of the reader threads: set before one starts, cleared by the stop (and by a
// receiver that gives up). Read by the threads without a lock.
extern std::atomic<uint8_t> TelemetryThreadRun;
// The one running reader thread (OutGauge, game UDP or the shared-memory event thread).
extern ThreadHandle ReaderThreadHandle;
// While set, a failed InSim connection is logged; starts 1.
extern uint8_t LogInSimWaiting;

// The port a receiver binds to: the profile's, or 30000 with the warning on the standard
// output stream when it lies outside 1 to 65535. `kind` is "OutGauge" or "OutSim".
uint16_t ConnectionPort(int32_t port, const char* kind);

// Starts the record's source (the default record stops the running one). False: not started,
// to be tried again on the next detection tick, with everything it opened closed again. True:
// started, or failed in a way a retry would not mend (logged).
bool StartGameConnection(GameRecord* game);

// Stops whatever source runs. A receiver's socket and the InSim connection are closed first,
// which ends their threads' waits, and each thread is joined; the shared-memory event thread
// has ended before its view or event is closed. Then switches all devices off.
void StopGameConnection();
