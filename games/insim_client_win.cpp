// Stand-in until the InSim transport is built: there is no game to connect to, so a connect
// fails and nothing is ever sent.
#include "games/insim_client.h"

#include "app/clock.h"

InSimClientState InSimClient;

void InSimConfigure(const char*, uint32_t, const char*) {}

bool InSimConnect() { return false; }

int InSimTcpClose() { return -1; }

uint32_t InSimThreadMain(void* client) {
    auto* insim = static_cast<InSimClientState*>(client);
    while (insim->Run) ClockSleep(10);
    InSimTcpClose();
    return 0;
}
