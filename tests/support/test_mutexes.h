// The program's two locks for a test process. Under one Wine session named mutexes are shared
// by every process, so tests running in parallel would wait on one another's locks; each test
// process gets mutexes of its own instead (the name carries the process id).
#pragma once

#include <atomic>
#include <thread>

#include "app/sync.h"

// Creates wConfMutex and HardwareMutex when they are not there yet.
void UseTestMutexes();
// A mutex of this process only, for tests that need one of their own.
MutexHandle CreateTestMutex(const char* name);
// Whether another thread could take the mutex at once (it takes and releases it).
bool FreeForAnotherThread(MutexHandle mutex);

// A thread that holds the mutex from its construction until LetGo (or its end).
struct HeldElsewhere {
    std::atomic<bool> taken{false}, release{false};
    std::thread holder;
    explicit HeldElsewhere(MutexHandle mutex)
        : holder([this, mutex] {
              taken = AcquireMutex(mutex, MutexWaitMs);
              while (!release) std::this_thread::yield();
              if (taken) ReleaseMutexHandle(mutex);
          }) {
        while (!taken) std::this_thread::yield();
    }
    void LetGo() {
        release = true;
        if (holder.joinable()) holder.join();
    }
    ~HeldElsewhere() { LetGo(); }
};
