#include "games/udp_proxy.h"

// The proxy socket is not built yet, so there is nothing to send on.
void SendUdpProxyPacket() {}
