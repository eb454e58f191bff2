// The loop of the OutGauge and game-UDP receiver threads: one receive after another into
// CurrentTelemetry, and what each result means for the engine and the live flags. Neutral, so
// that the reactions are tested with scripted results; the receives are the sockets' edge.
#pragma once

#include <functional>

// Result codes of one receive, shared by the two receivers (OutGaugeResult, GameUdpResult).
enum UdpReceiveCode : int {
    UdpReceiveDecoded = 0,       // a sample in CurrentTelemetry
    UdpReceiveSocketError = -1,  // the socket failed or was closed under the thread
    UdpReceiveTimeout = -2,      // nothing within the wait time
    UdpReceiveSilent = -3,       // an empty datagram, or an F1 datagram out of frame order
    UdpReceiveUnknownSize = -4,  // OutGauge only: a datagram of another size, skipped
};

// Runs while TelemetryThreadRun is set:
// - a sample: GameRunning = 1, then ProcessTelemetryUpdate;
// - a time-out, an empty or rejected datagram: the outputs off if pending, GameRunning and
//   DataValid 0, "Socket timeout" at level 4;
// - a datagram of unknown size: the level-0 warning, record untouched;
// - a socket error: the outputs off and the live flags cleared as on a time-out (so devices
//   don't keep showing the last sample of a receiver that ended), "Socket exception" at
//   level 4; the reader gives up: TelemetryThreadRun is cleared and the loop ends.
void RunUdpReceiveLoop(const std::function<int()>& receive);
