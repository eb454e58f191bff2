#include "app/shell_calls.h"

#include <cstdlib>

#include "hardware/device_discovery.h"
#include "hardware/hid_input.h"
#include "hardware/hot_plug.h"
#include "hardware/startup_animation.h"

#ifdef _WIN32
#include "app/program_win.h"
#include "app/update_check_win.h"
#include "games/game_connection.h"
#include "games/game_detection.h"
#include "games/shared_memory_source.h"
#endif

namespace {

[[noreturn]] void ExitWithAtExitFunctions(int code) { std::exit(code); }

const ShellCalls* activeCalls = &ProgramShellCalls;

}  // namespace

// The dialogs and the wizard the main window opens are not part of the program yet: their
// entries stay null until they are.
#ifdef _WIN32
const ShellCalls ProgramShellCalls{.EnumerateDevices = EnumerateDevices,
                                   .RunHotPlugCheck = RunHotPlugCheck,
                                   .CloseAllDevices = CloseAllDevices,
                                   .PollHidInputs = PollHidInputs,
                                   .PlayStartupAnimation = PlayStartupAnimation,
                                   .DetectRunningGame = DetectRunningGame,
                                   .StartGameConnection = StartGameConnection,
                                   .StopGameConnection = StopGameConnection,
                                   .PollSharedMemoryTelemetry = PollSharedMemoryTelemetry,
                                   .CheckForUpdate = CheckForUpdate,
                                   .EndProcess = ExitWithAtExitFunctions,
                                   .OpenWithShell = OpenWithShell};
#else
const ShellCalls ProgramShellCalls{.EnumerateDevices = EnumerateDevices,
                                   .RunHotPlugCheck = RunHotPlugCheck,
                                   .CloseAllDevices = CloseAllDevices,
                                   .PollHidInputs = PollHidInputs,
                                   .PlayStartupAnimation = PlayStartupAnimation,
                                   .EndProcess = ExitWithAtExitFunctions};
#endif

const ShellCalls& Shell() { return *activeCalls; }

void SetShellCalls(const ShellCalls* calls) { activeCalls = calls ? calls : &ProgramShellCalls; }
