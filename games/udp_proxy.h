// The UDP proxy: forwards the motion values of every live sample to another program.
#pragma once

// Sends the datagram of CurrentTelemetry when the proxy is on and its socket is open;
// otherwise nothing. Called by the telemetry engine at the end of every live update, while it
// holds wConfMutex.
void SendUdpProxyPacket();
