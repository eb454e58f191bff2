// The UDP proxy: forwards the motion values of every live sample to another program.
#pragma once

// Sends the datagram of CurrentTelemetry when the proxy is on and its socket is open;
// otherwise nothing. Called by the telemetry engine at the end of every live update, while it
// holds wConfMutex.
void SendUdpProxyPacket();

// Opens the proxy socket for UdpProxyAddress and UdpProxyPort, closing an open one first.
// True when it is ready to send. Called by the connection start of a real game.
bool OpenProxySocket();
// Marks the socket not ready, closes it and ends its socket-library use; nothing when closed.
void CloseProxySocket();
