// The program's two locks for a test process. Under one Wine session named mutexes are shared
// by every process, so tests running in parallel would wait on one another's locks; each test
// process gets mutexes of its own instead (the name carries the process id).
#pragma once

#include "app/sync.h"

// Creates wConfMutex and HardwareMutex when they are not there yet.
void UseTestMutexes();
// A mutex of this process only, for tests that need one of their own.
MutexHandle CreateTestMutex(const char* name);
// Whether another thread could take the mutex now (a Win32 mutex is always free for its owner).
bool FreeForAnotherThread(MutexHandle mutex);
