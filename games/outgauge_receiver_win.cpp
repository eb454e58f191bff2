// Stand-in until the receiver is built: the socket is only marked, no datagram arrives, and
// the thread waits for its stop.
#include <atomic>

#include "app/clock.h"
#include "games/game_connection.h"
#include "games/outgauge_receiver.h"

namespace {
std::atomic<bool> socketOpen{false};
}  // namespace

bool OpenOutGaugeSocket(const char*, uint16_t) {
    socketOpen = true;
    return true;
}

bool OutGaugeSocketOpen() { return socketOpen; }

void CloseOutGaugeSocket() { socketOpen = false; }

uint32_t OutGaugeReceiveThread(void*) {
    while (TelemetryThreadRun && socketOpen) ClockSleep(10);
    return 0;
}
