#include "app/shutdown.h"

#include "app/main_timers.h"
#include "app/shell_calls.h"
#include "app/sync.h"
#include "games/game_table.h"

void ShutdownApplication() {
    Shell().StopGameConnection();
    for (uint32_t timer : {TimerInputPoll, TimerIdleClock, TimerUpdateCheck, TimerReadSharedMemory, TimerGamePoll,
                           TimerLedTest})
        StopMainTimer(timer);
    // Whatever the wait gives: an update that still runs has had its time to finish.
    AcquireMutex(wConfMutex, MutexWaitMs);
    CloseMutexHandle(wConfMutex);
    wConfMutex = nullptr;
    Shell().CloseAllDevices();
    FreeGameTable();
}
