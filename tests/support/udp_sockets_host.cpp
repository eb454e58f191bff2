// The host build's UDP proxy socket: there are no Windows Sockets, so an open always succeeds
// and every datagram is taken as sent. The Windows build tests the real socket on loopback.
#ifndef _WIN32
#include "games/udp_proxy.h"

bool OpenProxySocket() {
    ProxySendFailing = 0;
    ProxySocketReady = 1;
    return true;
}

void CloseProxySocket() { ProxySocketReady = 0; }

bool SendProxyDatagram(const void*, size_t) { return true; }
#endif
