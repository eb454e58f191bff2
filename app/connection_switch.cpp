#include "app/connection_switch.h"

#include <cstdio>
#include <cstring>

#include "app/main_timers.h"
#include "app/main_window.h"
#include "app/shell_calls.h"
#include "games/connection_ui.h"
#include "games/game_connection.h"
#include "hardware/command_trace.h"
#include "hardware/device_command.h"
#include "hardware/telemetry_engine.h"
#include "settings/car_profiles.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"

uint8_t IdleShown = 0;
uint32_t LoadedProfileIndex = 0;

namespace {

constexpr int ProfileNameLength = 256;

bool IsDefaultRecord(const GameRecord* game) { return !game || game->Id == DefaultGameId; }

size_t TableIndexOf(const GameRecord* game) {
    for (size_t i = 0; i < GameTable.size(); ++i)
        if (GameTable[i] == game) return i;
    return 0;
}

void ShowIdleOnce() {
    if (IdleShown) return;
    IdleShown = 1;
    GameRunning = 0;
    UiSetItemText(IdcStatus, "Idle");
    UiSetItemText(IdcGame, "none");
    UiSetItemText(IdcCar, "none");
    EnableConnectionControls();
    UiEnableProfileList(true);
    ClearOutputsIfPending();
}

// The row that detection selected names the profile; it is loaded once per change of game, so
// the same game found again keeps its profile and its telemetry record.
void LoadProfileOfDetectedGame(const GameRecord& game) {
    size_t row = UiSelectedProfileRow();
    if (row >= GameTable.size()) row = TableIndexOf(&game);
    if (row == LoadedProfileIndex) return;
    LoadedProfileIndex = static_cast<uint32_t>(row);
    char fileName[ProfileNameLength];
    std::snprintf(fileName, sizeof fileName, "%s.xml", game.ProfileKey);
    LoadProfileSettings(fileName);
    std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
    PrepareCarDocumentForGame(static_cast<uint32_t>(row));
    UiSettingsToControls();
    RearmFlashTimers();
}

}  // namespace

void RearmFlashTimer(uint32_t timerId, uint32_t periodMs, std::atomic<uint8_t>& phase, uint8_t steadyPhase) {
    if (periodMs > 0) {
        StartMainTimer(timerId, periodMs);
        return;
    }
    StopMainTimer(timerId);
    phase = steadyPhase;
}

void RearmFlashTimers() {
    RearmFlashTimer(TimerShiftLightBlink, ShiftLightsFrequency, ShiftLightBlink, 1);
    RearmFlashTimer(TimerPitLightBlink, PitLightsFrequency, PitLightBlink, 0);
    RearmFlashTimer(TimerFuelLightBlink, FuelEmptyFrequency, FuelLightBlink, 1);
}

void SwitchGameConnection() {
    GameRecord* game = Shell().DetectRunningGame();
    if (!game) return;
    if (game == ActiveGame) {
        ShowIdleOnce();
        LogInSimWaiting = 1;
        return;
    }
    IdleShown = 1;
    bool realGame = !IsDefaultRecord(game);
    // The old game's reader must have ended before the new game's profile replaces the
    // settings it reads.
    if (realGame && !IsDefaultRecord(ActiveGame)) {
        Shell().StopGameConnection();
        ActiveGame = GameTable[0];
    }
    if (realGame) {
        UiEnableProfileList(false);
        LoadProfileOfDetectedGame(*game);
    }
    TelemetryThreadRun = 1;
    GameRunning = 0;
    if (!Shell().StartGameConnection(game)) {
        LogInSimWaiting = 0;
        IdleShown = 0;
        return;
    }
    ActiveGame = game;
    LogInSimWaiting = 1;
    if (!realGame) {
        IdleShown = 0;
        GameRunning = 0;
        return;
    }
    GameRunning = 1;
    UiSetItemText(IdcStatus, "Running");
}

void GamePollTick() {
    SendTracedCommand(MakeDeviceCommand(DevCmdCheckRims, 0));
    SwitchGameConnection();
}
