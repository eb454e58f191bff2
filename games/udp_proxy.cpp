#include "games/udp_proxy.h"

#include <cstring>

#include "app/log.h"
#include "settings/global_config.h"
#include "shared/current_telemetry.h"

uint8_t ProxySocketReady = 0;
uint8_t ProxySendFailing = 0;

UdpProxyPacket MakeUdpProxyPacket(const TelemetryRecord& record) {
    UdpProxyPacket packet;
    packet.Marker = UdpProxyPacketMarker;
    std::memcpy(&packet.LateralAccel, reinterpret_cast<const uint8_t*>(&record) + TelemetryMotionOffset,
                TelemetryMotionSize);
    return packet;
}

void SendUdpProxyPacket() {
    if (!UdpProxyEnabled || !ProxySocketReady) return;
    UdpProxyPacket packet = MakeUdpProxyPacket(CurrentTelemetry);
    if (SendProxyDatagram(&packet, sizeof packet)) {
        ProxySendFailing = 0;
        return;
    }
    if (ProxySendFailing) return;
    ProxySendFailing = 1;
    LogCritical("Failed sending data to UDP proxy");
}
