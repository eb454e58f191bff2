#include "games/udp_receive_loop.h"

#include "app/log.h"
#include "games/game_connection.h"
#include "hardware/telemetry_engine.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"

namespace {

void MarkNotLive() {
    ClearOutputsIfPending();
    GameRunning = 0;
    CurrentTelemetry.DataValid = 0;
}

}  // namespace

void RunUdpReceiveLoop(const std::function<int()>& receive) {
    while (TelemetryThreadRun) {
        switch (receive()) {
        case UdpReceiveDecoded:
            GameRunning = 1;
            ProcessTelemetryUpdate();
            break;
        case UdpReceiveSocketError:
            MarkNotLive();
            LogLine(4, "Socket exception");
            TelemetryThreadRun = 0;  // this reader gives up
            return;
        case UdpReceiveTimeout:
        case UdpReceiveSilent:
            MarkNotLive();
            LogLine(4, "Socket timeout");
            break;
        case UdpReceiveUnknownSize:
            LogCritical("WARNING: Received unknown packet on the OutGauge socket. This should not happen.");
            break;
        default:
            break;
        }
    }
}
