// The UDP proxy's socket: Windows Sockets.
#include <winsock2.h>

#include <cstdio>

#include "app/log.h"
#include "games/udp_proxy.h"
#include "settings/global_config.h"

namespace {

SOCKET ProxySocket = INVALID_SOCKET;
sockaddr_in ProxyTarget{};
WSADATA ProxyStartupData{};

// A failed open after the library started: the line, the library use ended, not ready.
bool FailOpen(const char* line) {
    LogCritical(line);
    WSACleanup();
    return false;
}

}  // namespace

bool OpenProxySocket() {
    if (ProxySocketReady) CloseProxySocket();
    // A start-up that failed holds no use of the library, so there is none to end: ending one
    // would take away the use of another socket of the program (a receiver's).
    if (WSAStartup(MAKEWORD(2, 2), &ProxyStartupData) != 0) {
        LogCritical("Failed to init WinSock for proxy");
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;  // the system picks the source port

    // The setting is terminated within its 16 bytes; the copy makes sure of it.
    char address[sizeof UdpProxyAddress];
    std::snprintf(address, sizeof address, "%.*s", static_cast<int>(sizeof address - 1), UdpProxyAddress);
    ProxyTarget = {};
    ProxyTarget.sin_family = AF_INET;
    ProxyTarget.sin_port = htons(UdpProxyPort);
    // Dotted text only, no name look-up; 255.255.255.255 is refused with the error value.
    ProxyTarget.sin_addr.s_addr = inet_addr(address);
    if (ProxyTarget.sin_addr.s_addr == INADDR_NONE) return FailOpen("Invalid IP address for proxy");

    ProxySocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (ProxySocket == INVALID_SOCKET) return FailOpen("Cannot create socket for proxy");
    if (bind(ProxySocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        closesocket(ProxySocket);
        ProxySocket = INVALID_SOCKET;
        return FailOpen("Cannot bind socket for proxy");
    }
    ProxySendFailing = 0;
    ProxySocketReady = 1;
    return true;
}

void CloseProxySocket() {
    if (!ProxySocketReady) return;
    ProxySocketReady = 0;
    closesocket(ProxySocket);
    ProxySocket = INVALID_SOCKET;
    WSACleanup();
}

bool SendProxyDatagram(const void* bytes, size_t size) {
    int sent = sendto(ProxySocket, static_cast<const char*>(bytes), static_cast<int>(size), 0,
                      reinterpret_cast<const sockaddr*>(&ProxyTarget), sizeof ProxyTarget);
    return sent != SOCKET_ERROR;
}
