// The calls the application shell makes into the other subsystems (devices, game connection)
// and out of the process, gathered in one table so that tests can put recording stand-ins in
// their place and drive the real windows with messages. The program always uses
// ProgramShellCalls.
#pragma once

#include "games/game_table.h"

struct ShellCalls {
    // Devices.
    void (*EnumerateDevices)(bool startupAnimation);
    bool (*RunHotPlugCheck)();
    void (*CloseAllDevices)();
    void (*PollHidInputs)();
    void (*PlayStartupAnimation)(bool force, bool testPattern);
    // The game connection.
    GameRecord* (*DetectRunningGame)();
    bool (*StartGameConnection)(GameRecord* game);
    void (*StopGameConnection)();
    void (*PollSharedMemoryTelemetry)();
    // The update check that timer 1 runs; null while the program has none, and then the tick
    // only restarts the timer.
    void (*CheckForUpdate)();
    // Ends the process with the code; the at-exit functions run.
    void (*EndProcess)(int code);
};

// The real calls (in the host build only those that need no Win32 edge; tests fill the rest).
extern const ShellCalls ProgramShellCalls;

// The table in use; null restores ProgramShellCalls.
const ShellCalls& Shell();
void SetShellCalls(const ShellCalls* calls);
