// The host build's UDP proxy socket edge: there are no Windows Sockets (and nothing opens the
// proxy there), so a datagram is taken as sent. The Windows build tests the real socket on
// loopback.
#ifndef _WIN32
#include "games/udp_proxy.h"

bool SendProxyDatagram(const void*, size_t) { return true; }
#endif
