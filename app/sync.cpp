#include "sync.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#endif

MutexHandle wConfMutex = nullptr;
MutexHandle HardwareMutex = nullptr;

#ifdef _WIN32

MutexHandle CreateNamedMutex(const char* name) {
    return CreateMutexA(nullptr, FALSE, name);
}

bool AcquireMutex(MutexHandle mutex, uint32_t timeoutMs) {
    if (!mutex) return false;
    DWORD result = WaitForSingleObject(mutex, timeoutMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ReleaseMutexHandle(MutexHandle mutex) {
    if (mutex) ReleaseMutex(mutex);
}

void CloseMutexHandle(MutexHandle mutex) {
    if (mutex) CloseHandle(mutex);
}

#else

// The host build has no named objects; one recursive timed mutex per name stands in, which
// is what the program's threads see of a Win32 mutex (recursive, owned by a thread).
namespace {
std::mutex registryLock;
std::map<std::string, std::recursive_timed_mutex*>& Registry() {
    static std::map<std::string, std::recursive_timed_mutex*> registry;
    return registry;
}
}  // namespace

MutexHandle CreateNamedMutex(const char* name) {
    std::lock_guard<std::mutex> hold(registryLock);
    std::recursive_timed_mutex*& entry = Registry()[name ? name : ""];
    if (!entry) entry = new std::recursive_timed_mutex;
    return entry;
}

bool AcquireMutex(MutexHandle mutex, uint32_t timeoutMs) {
    if (!mutex) return false;
    return static_cast<std::recursive_timed_mutex*>(mutex)->try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void ReleaseMutexHandle(MutexHandle mutex) {
    if (mutex) static_cast<std::recursive_timed_mutex*>(mutex)->unlock();
}

void CloseMutexHandle(MutexHandle) {}

#endif
