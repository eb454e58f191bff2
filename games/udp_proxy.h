// The UDP proxy: the motion values of every live telemetry sample passed on, as one 44-byte
// datagram, to the address and port of the global settings (UdpProxyAddress, UdpProxyPort),
// so that another program can use the car's accelerations, wheel slip and orientation.
//
// The connection start opens the socket for a real game and closes it for the default record;
// the main window's save command closes and reopens it under wConfMutex with a new target.
// The telemetry engine sends at the end of each update pass that has live data, holding
// wConfMutex, so no pass ever sends on a socket that is being replaced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/telemetry_record.h"

constexpr uint32_t UdpProxyPacketMarker = 260;

// Little-endian, no padding: the marker, then a byte copy of the record's ten motion floats.
struct UdpProxyPacket {
    uint32_t Marker;
    float LateralAccel;
    float VerticalAccel;
    float LongitudinalAccel;
    float WheelSlip[TelemetryWheelCount];  // front left, front right, rear left, rear right
    float Yaw;
    float Pitch;
    float Roll;
};

constexpr size_t UdpProxyPacketSize = 44;
static_assert(sizeof(UdpProxyPacket) == UdpProxyPacketSize);
static_assert(offsetof(UdpProxyPacket, LateralAccel) == 4);
static_assert(sizeof(UdpProxyPacket) - offsetof(UdpProxyPacket, LateralAccel) == TelemetryMotionSize);
static_assert(offsetof(UdpProxyPacket, Roll) == 40);

// 1 from a successful open until the next close; nothing is sent while it is 0.
extern uint8_t ProxySocketReady;
// 1 from a failed send until the next successful one or the next open.
extern uint8_t ProxySendFailing;

// The datagram of one sample: 260, then bytes 1652 to 1691 of the record as they stand.
UdpProxyPacket MakeUdpProxyPacket(const TelemetryRecord& record);

// Opens the socket to the current target, closing an open one first; true when ready to send.
// Each failure writes its level-0 line and leaves the proxy closed.
bool OpenProxySocket();
// Closes an open socket and ends the socket-library use its open began; nothing when closed.
void CloseProxySocket();

// The engine's step at the end of a live update: sends CurrentTelemetry's datagram while the
// proxy is on and ready. A target that keeps refusing is logged once per run of failures, not
// at the update rate; the next successful send (or a new open) ends the run.
void SendUdpProxyPacket();

// The socket edge under SendUdpProxyPacket: one datagram to the target; false when the
// system reports an error.
bool SendProxyDatagram(const void* bytes, size_t size);
