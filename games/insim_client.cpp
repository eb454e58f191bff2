#include "games/insim_client.h"

#include <cstdio>
#include <cstring>

#include "settings/insim_players.h"

InSimClientState InSimClient;

void InitInSimClient() {
    InSimClient.SendMutex = CreateNamedMutex(InSimMutexName);
    InSimClient.Received = {};
    std::memset(InSimClient.CurrentPacket, 0, sizeof InSimClient.CurrentPacket);
    InSimClient.Run = 1;
    InSimClient.Connected = 0;
    InSimClient.Configured = 0;
}

void CloseInSimMutexAtExit() {
    CloseMutexHandle(InSimClient.SendMutex);
    InSimClient.SendMutex = nullptr;
}

void InSimConfigure(const char* host, uint32_t port, const char* password) {
    InSimClient.Shared = {&wConfMutex, &InSimPlayerTimes};
    InSimClient.Host = host ? host : "";
    if (port == 0 || port > 65535) {
        std::printf("WARNING: Incorrect InSim port specified, defaulting to %u\n", InSimDefaultPort);
        InSimClient.Port = InSimDefaultPort;
    } else {
        InSimClient.Port = static_cast<uint16_t>(port);
    }
    std::memset(InSimClient.AdminPassword, 0, sizeof InSimClient.AdminPassword);
    size_t length = password ? std::strlen(password) : 0;
    if (length > InSimPasswordSize - 1) {
        std::printf("WARNING: Admin password too long, truncating.\n");
        length = InSimPasswordSize - 1;
    }
    if (length > 0) std::memcpy(InSimClient.AdminPassword, password, length);
    std::fflush(stdout);
    InSimClient.Configured = 1;
}
