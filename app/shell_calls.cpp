#include "app/shell_calls.h"

#include <cstdlib>

#include "hardware/device_discovery.h"
#include "hardware/hid_input.h"
#include "hardware/hot_plug.h"
#include "hardware/startup_animation.h"

#ifdef _WIN32
#include "games/game_connection.h"
#include "games/game_detection.h"
#include "games/shared_memory_source.h"
#endif

namespace {

[[noreturn]] void ExitWithAtExitFunctions(int code) { std::exit(code); }

const ShellCalls* activeCalls = &ProgramShellCalls;

}  // namespace

#ifdef _WIN32
const ShellCalls ProgramShellCalls{EnumerateDevices,   RunHotPlugCheck,     CloseAllDevices,
                                   PollHidInputs,      PlayStartupAnimation, DetectRunningGame,
                                   StartGameConnection, StopGameConnection, PollSharedMemoryTelemetry,
                                   nullptr,            ExitWithAtExitFunctions};
#else
const ShellCalls ProgramShellCalls{EnumerateDevices, RunHotPlugCheck, CloseAllDevices, PollHidInputs,
                                   PlayStartupAnimation, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   ExitWithAtExitFunctions};
#endif

const ShellCalls& Shell() { return *activeCalls; }

void SetShellCalls(const ShellCalls* calls) { activeCalls = calls ? calls : &ProgramShellCalls; }
