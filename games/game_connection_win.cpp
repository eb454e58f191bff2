#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/log.h"
#include "app/main_timers.h"
#include "app/main_window.h"
#include "games/connection_ui.h"
#include "games/f1_packets.h"
#include "games/game_connection.h"
#include "games/game_udp_receiver.h"
#include "games/insim_client.h"
#include "games/outgauge_receiver.h"
#include "games/shared_memory_decoders.h"
#include "games/shared_memory_source.h"
#include "games/udp_proxy.h"
#include "hardware/device_command.h"
#include "settings/global_config.h"
#include "settings/settings_state.h"

namespace {

bool IsDefaultRecord(const GameRecord* game) { return !game || game->Id == DefaultGameId; }

void DisableControls(std::initializer_list<uint32_t> controlIds) {
    for (uint32_t id : controlIds) UiEnableControl(id, false);
}

void StartReaderThread(ThreadProcedure procedure, void* argument, const char* failure) {
    TelemetryThreadRun = 1;
    ReaderThreadHandle = StartThread(procedure, argument);
    if (!ReaderThreadHandle) LogCritical(failure);
}

bool StartInSimClient(bool logWaiting) {
    DisableControls({IdcInSimPort, IdcInSimPassword, IdcInSimAddress, IdcInSimEnabled});
    InSimConfigure(InSimAddress.c_str(), static_cast<uint32_t>(InSimPort), InSimPassword.c_str());
    InSimClient.Run = 1;
    if (!InSimConnect()) {
        if (logWaiting)
            LogLine(0, "Waiting for InSim to be connected. connect in-game using /insim %i", InSimPort);
        return false;
    }
    InSimClient.Thread = StartThread(InSimThreadMain, &InSimClient);
    return true;
}

bool StartOutGauge(GameRecord& game, bool logInSimWaiting) {
    if (InSimEnabled && game.InSimCapable && !StartInSimClient(logInSimWaiting)) return false;
    DisableControls({IdcOutGaugePort, IdcOutGaugeAddress});
    std::string address = OutGaugeAddress;
    uint16_t port = ConnectionPort(OutGaugePort, "OutGauge");
    if (!OpenOutGaugeSocket(address.c_str(), port)) {
        LogCritical("CRITICAL: Something went wrong when we tried to connect to OutGauge, exiting.");
        return true;
    }
    StartReaderThread(OutGaugeReceiveThread, nullptr, "CRITICAL: Failed to create OutGauge thread, exiting.");
    return true;
}

bool StartGameUdp(GameRecord& game) {
    DisableControls({IdcOutSimPort, IdcOutSimAddress});
    std::string address = OutSimAddress;
    uint16_t port = ConnectionPort(OutSimPort, "OutSim");
    LastF1Frame = 0;
    if (!OpenGameUdpSocket(address.c_str(), port)) {
        LogCritical("CRITICAL: Something went wrong when we tried to connect to OutSim, exiting.");
        return true;
    }
    StartReaderThread(OutSimReceiveThread, &game, "CRITICAL: Failed to create OutSim thread, exiting.");
    return true;
}

// NASCAR 2003 Season has no block: its event thread only paces the engine.
bool StartSharedMemory(const GameRecord& game) {
    if (game.Id != GameIdNascar2003 &&
        !OpenSharedMemoryTelemetry(game.MappingName, game.EventName, game.HasDataEvent,
                                   SharedMemoryEventNeedsReset(game.Id)))
        return false;
    bool assettoCorsa = game.Id == GameIdAssettoCorsa || game.Id == GameIdAssettoCorsaCompetizione;
    if (assettoCorsa && !OpenAssettoCorsaPages()) return false;
    StartMainTimer(TimerReadSharedMemory, SharedMemoryTimerPeriodMs);
    return true;
}

bool StartSource(GameRecord& game, bool logInSimWaiting) {
    switch (game.Kind) {
    case GameKindOutGauge: return StartOutGauge(game, logInSimWaiting);
    case GameKindOutSim: return StartGameUdp(game);
    case GameKindSharedMemory: return StartSharedMemory(game);
    default: return true;
    }
}

// A thread that has not ended after its first wait is reported late (a log line or a notice of
// its own) and waited for until it has, while the UI thread still answers its messages: nothing
// it reads may be closed under it, and it must not go on under the next game's settings.
void JoinUntilEnded(ThreadHandle thread, uint32_t firstWaitMs, void (*onLate)(), const char* lateLine) {
    if (JoinThread(thread, firstWaitMs)) return;
    if (lateLine) LogCritical(lateLine);
    if (onLate) onLate();
    JoinThread(thread, JoinWithoutLimit);
}

// A receiver waits on its socket for up to 1 s (5 s for game UDP): closing the socket first
// ends that wait at once, so the join that follows ends at once too.
void StopReceiver(void (*closeSocket)()) {
    closeSocket();
    JoinThread(ReaderThreadHandle, JoinWithoutLimit);
    CloseThread(ReaderThreadHandle);
}

void WarnInSimThreadLate() {
    std::fputs("WARNING: InSim thread did not finish correctly.\n", stderr);
}

// Closing the connection ends the client thread's wait on it; the thread's own close then finds
// it closed. Without a thread (it could not be started) the close is all there is to do.
void StopInSimClient() {
    InSimClient.Connected = 0;
    InSimClient.Run = 0;
    InSimTcpClose();
    JoinUntilEnded(InSimClient.Thread, InSimJoinMs, WarnInSimThreadLate, nullptr);
    CloseThread(InSimClient.Thread);
}

}  // namespace

bool StartGameConnection(GameRecord* game) {
    bool logInSimWaiting = LogInSimWaiting != 0;
    UiSetItemText(IdcStatus, "Waiting");
    UiEnableProfileList(false);
    if (IsDefaultRecord(game)) {
        if (!IsDefaultRecord(ActiveGame)) StopGameConnection();
        if (UdpProxyEnabled) CloseProxySocket();
        return true;
    }
    if (!IsDefaultRecord(ActiveGame) && ActiveGame != game) {
        StopGameConnection();
        ActiveGame = GameTable[0];
        TelemetryThreadRun = 1;
    }
    if (UdpProxyEnabled) OpenProxySocket();
    UiSetItemText(IdcGame, game->DisplayName);
    EnableConnectionControls();
    bool started = StartSource(*game, logInSimWaiting);
    if (!started && UdpProxyEnabled) CloseProxySocket();
    return started;
}

void StopGameConnection() {
    StopMainTimer(TimerReadSharedMemory);
    TelemetryThreadRun = 0;
    if (OutGaugeSocketOpen()) StopReceiver(CloseOutGaugeSocket);
    if (GameUdpSocketOpen()) StopReceiver(CloseGameUdpSocket);
    if (InSimClient.Connected) StopInSimClient();
    if (ReaderThreadHandle) {
        JoinUntilEnded(ReaderThreadHandle, ReaderJoinMs, nullptr,
                       "WARNING: Telemetry thread did not end within 1000 ms, waiting for it.");
        CloseThread(ReaderThreadHandle);
    }
    if (SharedMemory.Open) CloseSharedMemoryTelemetry();
    SendDeviceCommand(MakeDeviceCommand(DevCmdAllOff, 0));
}
