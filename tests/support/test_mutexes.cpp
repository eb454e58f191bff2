#include "test_mutexes.h"

#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

MutexHandle CreateTestMutex(const char* name) {
#ifdef _WIN32
    unsigned long id = GetCurrentProcessId();
#else
    unsigned long id = static_cast<unsigned long>(getpid());
#endif
    return CreateNamedMutex((std::string(name) + "-test-" + std::to_string(id)).c_str());
}

void UseTestMutexes() {
    if (!wConfMutex) wConfMutex = CreateTestMutex("WCONFMUTEX");
    if (!HardwareMutex) HardwareMutex = CreateTestMutex("VORNHARDWAREMUTEX");
}

bool FreeForAnotherThread(MutexHandle mutex) {
    bool free = false;
    std::thread([&] {
        free = AcquireMutex(mutex, 0);
        if (free) ReleaseMutexHandle(mutex);
    }).join();
    return free;
}
