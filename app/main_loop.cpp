#include "app/main_loop.h"

#include "app/connection_switch.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "app/shell_calls.h"
#include "app/sync.h"
#include "hardware/command_trace.h"
#include "hardware/device_command.h"
#include "settings/global_config.h"

namespace {

void UpdateCheckTick() {
    StartMainTimer(TimerUpdateCheck, UpdateCheckPeriodMs);
    if (Shell().CheckForUpdate) Shell().CheckForUpdate();
}

void InputPollTick() {
    if (GetGlobalSettingInt("DisableInput") == 1) {
        LogCritical("Input pollig disabled");
        StopMainTimer(TimerInputPoll);
        return;
    }
    Shell().PollHidInputs();
}

void LedTestTick() {
    if (!AcquireMutex(HardwareMutex, MutexWaitMs)) return;
    Shell().PlayStartupAnimation(true, true);
    ReleaseMutexHandle(HardwareMutex);
}

}  // namespace

void HandleMainTimerTick(uint32_t timerId) {
    if (TogglePhaseByte(timerId)) return;
    switch (timerId) {
    case TimerUpdateCheck: UpdateCheckTick(); break;
    case TimerHotPlug: Shell().RunHotPlugCheck(); break;
    case TimerGamePoll: GamePollTick(); break;
    case TimerReadSharedMemory: Shell().PollSharedMemoryTelemetry(); break;
    case TimerIdleClock: SendTracedCommand(MakeDeviceCommand(DevCmdShowClock, 0)); break;
    case TimerInputPoll: InputPollTick(); break;
    case TimerLedTest: LedTestTick(); break;
    default: break;
    }
}

void HandleDeviceChangeNotice(uint32_t event) {
    if (event != DeviceArrivalEvent && event != DeviceRemoveCompleteEvent) return;
    StopMainTimer(TimerInputPoll);
    StopMainTimer(TimerHotPlug);
    StartMainTimer(TimerHotPlug, HotPlugDelayMs);
}
