// The calls the application shell makes into the other subsystems (devices, game connection,
// the later dialogs) and out of the process, gathered in one table so that tests can put
// recording stand-ins in their place and drive the real windows with messages. The program
// always uses ProgramShellCalls; an entry is null until it is set.
#pragma once

#include <cstdint>

#include "games/game_table.h"
#include "hardware/ui_command.h"
#include "settings/device_settings.h"

struct ShellCalls {
    // Devices.
    void (*EnumerateDevices)(bool startupAnimation) = nullptr;
    bool (*RunHotPlugCheck)() = nullptr;
    void (*CloseAllDevices)() = nullptr;
    void (*PollHidInputs)() = nullptr;
    void (*PlayStartupAnimation)(bool force, bool testPattern) = nullptr;
    // The game connection.
    GameRecord* (*DetectRunningGame)() = nullptr;
    bool (*StartGameConnection)(GameRecord* game) = nullptr;
    void (*StopGameConnection)() = nullptr;
    void (*PollSharedMemoryTelemetry)() = nullptr;
    // The update check that timer 1 and the Help menu run; null: the tick only restarts the
    // timer and the menu item does nothing.
    void (*CheckForUpdate)() = nullptr;
    // Ends the process with the code; the at-exit functions run.
    void (*EndProcess)(int code) = nullptr;
    // Opens a folder or a web page with the shell's "open" verb, shown normally.
    void (*OpenWithShell)(const char* target) = nullptr;
    // The windows and the wizard the main window opens. A null entry does nothing.
    void (*ConfigureGames)() = nullptr;                          // the game set-up wizard
    void (*OpenDeviceSettings)(uint32_t deviceIndex) = nullptr;  // dialog 131; main window disabled
    void (*OpenCarsOverview)() = nullptr;                        // dialog 129; main window disabled
    void (*OpenControlLearning)(uint32_t mode) = nullptr;        // dialog 104; the opener's id
    // While a control-learning dialog is visible it takes every button (kind 1) and axis
    // (kind 0) event: true when it took this one, and the main window then does nothing else
    // with it. Null: no dialog takes events.
    bool (*RouteEventToLearning)(const UiCommand& event, uint32_t kind) = nullptr;
    // Sets a device's brightness and sends it (values above 255 are ignored). Null: nothing.
    void (*SetDeviceBrightness)(DeviceSettings& record, uint32_t brightness) = nullptr;
};

// The real calls (in the host build only those that need no Win32 edge; tests fill the rest).
extern const ShellCalls ProgramShellCalls;

// The table in use; null restores ProgramShellCalls.
const ShellCalls& Shell();
void SetShellCalls(const ShellCalls* calls);
