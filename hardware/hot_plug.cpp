#include "hardware/hot_plug.h"

#include "app/log.h"
#include "app/main_timers.h"
#include "app/sync.h"
#include "hardware/device_discovery.h"
#include "hardware/ui_command.h"
#include "settings/device_settings.h"

namespace {

constexpr uint32_t InputPollPeriodMs = 10;

void ReenumerateDevices() {
    CloseDeviceDialogIfVisible();
    for (uint32_t control : {IdcDisplay, IdcPedals, IdcWheel})
        SendMainWindowMessage(MsgSetItemText, control, reinterpret_cast<intptr_t>("none"));
    LogLine(4, "HARDWARE: hardware hotplug event");
    DevicesReady = 0;
    CloseAllDevices();
    EmptyHardwareMenu();
    FreeDeviceSettings();
    EnumerateDevices(false);
    DevicesReady = 1;
}

// The re-enumeration under both locks, in the program's lock order; false when a lock was not
// free within the check's wait.
bool ReenumerateUnderLocks() {
    if (!AcquireMutex(wConfMutex, HotPlugLockWaitMs)) return false;
    if (!AcquireMutex(HardwareMutex, HotPlugLockWaitMs)) {
        ReleaseMutexHandle(wConfMutex);
        return false;
    }
    ReenumerateDevices();
    ReleaseMutexHandle(HardwareMutex);
    ReleaseMutexHandle(wConfMutex);
    return true;
}

}  // namespace

bool RunHotPlugCheck() {
    if (HardwareChanged() && !ReenumerateUnderLocks()) return false;
    StopMainTimer(TimerHotPlug);
    StartMainTimer(TimerInputPoll, InputPollPeriodMs);
    return true;
}
