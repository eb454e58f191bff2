#include "app/shell_calls.h"

#include <cstdlib>

#include "hardware/device_discovery.h"
#include "hardware/hid_input.h"
#include "hardware/hot_plug.h"
#include "hardware/startup_animation.h"

#ifdef _WIN32
#include "app/cars_overview_win.h"
#include "app/control_learning_win.h"
#include "app/device_settings_dialog_win.h"
#include "app/main_window_controls_win.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "app/update_check_win.h"
#include "games/game_connection.h"
#include "games/game_detection.h"
#include "games/setup_wizard.h"
#include "games/shared_memory_source.h"
#endif

namespace {

[[noreturn]] void ExitWithAtExitFunctions(int code) { std::exit(code); }

#ifdef _WIN32
void RunGameSetupWizard() { ConfigureGames(); }  // its last answer is of no use to the menu
void OpenCarsOverviewFromMainWindow() { OpenCarsOverviewDialog(FillCarCombo); }
void OpenControlLearningFromMainWindow(uint32_t opener) { OpenControlLearningDialog(MainWindow, opener); }
#endif

const ShellCalls* activeCalls = &ProgramShellCalls;

}  // namespace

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
                                   .OpenWithShell = OpenWithShell,
                                   .ConfigureGames = RunGameSetupWizard,
                                   .OpenDeviceSettings = OpenDeviceSettingsDialog,
                                   .OpenCarsOverview = OpenCarsOverviewFromMainWindow,
                                   .OpenControlLearning = OpenControlLearningFromMainWindow,
                                   .RouteEventToLearning = RouteLearningEvent,
                                   .SetDeviceBrightness = SetDeviceBrightness};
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
