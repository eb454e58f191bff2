#include "games/game_connection.h"

#include <cstdio>

std::atomic<uint8_t> TelemetryThreadRun{0};
ThreadHandle ReaderThreadHandle = nullptr;
uint8_t LogInSimWaiting = 1;

uint16_t ConnectionPort(int32_t port, const char* kind) {
    if (port >= 1 && port <= 65535) return static_cast<uint16_t>(port);
    std::printf("WARNING: Incorrect %s port specifiec, defaulting to %u\n", kind, DefaultConnectionPort);
    std::fflush(stdout);
    return DefaultConnectionPort;
}
