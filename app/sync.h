// The program's locks: the settings lock "WCONFMUTEX", the device-output lock
// "VORNHARDWAREMUTEX" and the InSim send lock. Each is a named system object of the user's
// session (so a second running copy opens the same one), and the waits of this process go to
// a lock of its own beside it: a thread that finds the lock free takes it without a system
// call. No other process waits on these objects; a second copy ends before it touches a device.
// The lock is recursive and owned by a thread, as a Win32 mutex is. Every wait has a limit; a
// wait that fails skips the guarded step. A null handle (creation failed) or a closed one
// makes every wait fail at once.
#pragma once

#include <cstdint>

using MutexHandle = void*;

extern MutexHandle wConfMutex;
extern MutexHandle HardwareMutex;

constexpr uint32_t MutexWaitMs = 5000;

// Creates the named object (or opens the one another copy created). The same name gives the
// same lock within this process. Null when the system object can't be made.
MutexHandle CreateNamedMutex(const char* name);
bool AcquireMutex(MutexHandle mutex, uint32_t timeoutMs);
// Only the owning thread releases; a release by any other thread is ignored.
void ReleaseMutexHandle(MutexHandle mutex);
void CloseMutexHandle(MutexHandle mutex);

// What one lock has cost since it was created, for the benchmark: every successful wait (a
// round trip once released) and the waits that found it held and had to sleep.
struct MutexCounts {
    uint64_t acquired;
    uint64_t slept;
};
MutexCounts ReadMutexCounts(MutexHandle mutex);
