#include "games/udp_proxy.h"

// The proxy socket is not built yet, so there is nothing to open, close or send on.
void SendUdpProxyPacket() {}
bool OpenProxySocket() { return false; }
void CloseProxySocket() {}
