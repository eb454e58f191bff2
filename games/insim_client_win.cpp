#include <cstdio>

#include "app/clock.h"
#include "games/insim_client.h"

namespace {

constexpr uint32_t RoundPauseMs = 10;

}  // namespace

void InSimThreadLoop(InSimClientState& client) {
    while (client.Run) {
        // Errors, a closed connection and time-outs are not reported: the thread keeps polling.
        if (InSimNextPacket() == InSimPacketReady && !InSimHandlePacket(client.Shared, client.CurrentPacket)) {
            std::fputs("CRITICAL: Cannot claim wConfMutex in InSim thread. This is a bug.\n", stderr);
            std::fputs("Killing InSim thread.\n", stderr);
            std::fflush(stderr);
            client.Run = 0;
            InSimTcpClose();
            return;
        }
        ClockSleep(RoundPauseMs);
    }
    InSimTcpClose();
}

uint32_t InSimThreadMain(void* client) {
    if (client) InSimThreadLoop(*static_cast<InSimClientState*>(client));
    return 0;
}
