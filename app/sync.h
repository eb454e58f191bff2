// Named mutexes shared by the program's threads (and by a second running copy): the settings
// lock "WCONFMUTEX", the device-output lock "VORNHARDWAREMUTEX" and the InSim send lock.
// Every wait has a limit; a wait that fails skips the guarded step. A null handle (creation
// failed) makes every wait fail at once.
#pragma once

#include <cstdint>

using MutexHandle = void*;

extern MutexHandle wConfMutex;
extern MutexHandle HardwareMutex;

constexpr uint32_t MutexWaitMs = 5000;

MutexHandle CreateNamedMutex(const char* name);
bool AcquireMutex(MutexHandle mutex, uint32_t timeoutMs);
void ReleaseMutexHandle(MutexHandle mutex);
void CloseMutexHandle(MutexHandle mutex);
