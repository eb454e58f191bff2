// Recording stand-ins for what the shell calls outside itself (enumeration, the hot-plug check,
// detection, the connection, polling, the process end), and a journal of what they, the
// main-window timers, the device commands and the engine's idle step were asked for.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_timers.h"
#include "app/shell_calls.h"
#include "games/connection_ui.h"
#include "games/game_table.h"
#include "hardware/device_command.h"
#include "hardware/telemetry_engine.h"
#include "settings/settings_state.h"

// ---- the journal

inline std::mutex journalLock;
inline std::vector<std::string> journal;

inline void Note(const std::string& entry) {
    std::lock_guard<std::mutex> hold(journalLock);
    journal.push_back(entry);
}

inline std::vector<std::string> Journal() {
    std::lock_guard<std::mutex> hold(journalLock);
    return journal;
}

inline void ClearJournal() {
    std::lock_guard<std::mutex> hold(journalLock);
    journal.clear();
}

// The entries that begin with `prefix`, in order.
inline std::vector<std::string> JournalOf(const std::string& prefix) {
    std::vector<std::string> entries;
    for (const std::string& entry : Journal())
        if (entry.rfind(prefix, 0) == 0) entries.push_back(entry);
    return entries;
}

// ---- the stand-ins

inline GameRecord* GameById(uint32_t id) {
    for (GameRecord* game : GameTable)
        if (game->Id == id) return game;
    return nullptr;
}

inline size_t RowOf(const GameRecord* game) {
    for (size_t row = 0; row < GameTable.size(); ++row)
        if (GameTable[row] == game) return row;
    return 0;
}

// What detection finds at each tick (a game id; the last one stays) and what each start gives.
inline std::deque<uint32_t> detectionScript;
inline std::deque<bool> startResults;

inline GameRecord* DetectFromScript() {
    uint32_t id = detectionScript.empty() ? DefaultGameId : detectionScript.front();
    if (detectionScript.size() > 1) detectionScript.pop_front();
    Note("detect " + std::to_string(id));
    GameRecord* game = GameById(id);
    // As detection does on a hit: the game's row is selected in the profile list.
    if (id != DefaultGameId) UiSelectProfileRow(RowOf(game));
    return game;
}

inline bool StartFromScript(GameRecord* game) {
    bool started = startResults.empty() || startResults.front();
    if (!startResults.empty()) startResults.pop_front();
    Note("start " + std::to_string(game->Id) + " shift " + std::to_string(ShiftLightsFrequency) +
         (started ? "" : " fails"));
    return started;
}

// While set, a control-learning dialog takes every button and axis event.
inline bool learningDialogTakesEvents = false;

inline const ShellCalls RecordingShellCalls{
    .EnumerateDevices = [](bool animation) { Note(animation ? "enumerate with animation" : "enumerate"); },
    .RunHotPlugCheck =
        []() {
            Note("hot-plug check");
            return true;
        },
    .CloseAllDevices = []() { Note("close devices"); },
    .PollHidInputs = []() { Note("poll inputs"); },
    .PlayStartupAnimation =
        [](bool force, bool testPattern) {
            Note(std::string("animation") + (force ? " forced" : "") + (testPattern ? " test pattern" : ""));
        },
    .DetectRunningGame = DetectFromScript,
    .StartGameConnection = StartFromScript,
    .StopGameConnection = []() { Note("stop shift " + std::to_string(ShiftLightsFrequency)); },
    .PollSharedMemoryTelemetry = []() { Note("poll shared memory"); },
    .CheckForUpdate = []() { Note("update check"); },
    .EndProcess = [](int code) { Note("end process " + std::to_string(code)); },
    .OpenWithShell = [](const char* target) { Note(std::string("open ") + target); },
    .ConfigureGames = []() { Note("configure games"); },
    .OpenDeviceSettings = [](uint32_t device) { Note("device settings " + std::to_string(device)); },
    .OpenCarsOverview = []() { Note("cars overview"); },
    .OpenControlLearning = [](uint32_t mode) { Note("control learning " + std::to_string(mode)); },
    .RouteEventToLearning =
        [](const UiCommand& event, uint32_t kind) {
            if (learningDialogTakesEvents)
                Note("learning " + std::string(kind ? "button " : "axis ") + std::to_string(event.parameter));
            return learningDialogTakesEvents;
        },
    .SetDeviceBrightness =
        [](DeviceSettings& record, uint32_t brightness) {
            Note("brightness " + std::to_string(record.deviceIndex) + " " + std::to_string(brightness));
        },
};

inline void NoteTimer(uint32_t id, uint32_t periodMs) {
    Note("timer " + std::to_string(id) + " " + std::to_string(periodMs));
}
inline void NoteCommand(const DeviceCommand& command) { Note("command " + std::to_string(command.code)); }
inline void NoteEngineCall(EngineCall call, uint32_t, uint8_t) {
    if (call == EngineCallClearOutputs) Note("clear outputs");
}
