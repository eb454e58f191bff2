#include "sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

MutexHandle wConfMutex = nullptr;
MutexHandle HardwareMutex = nullptr;

namespace {

using ThreadKey = uintptr_t;  // 0: no thread
constexpr int SpinTries = 64;  // a holder that is about to let go is waited for without sleeping

ThreadKey CurrentThreadKey() {
#ifdef _WIN32
    return GetCurrentThreadId();
#else
    return static_cast<ThreadKey>(pthread_self());
#endif
}

void CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// The lock behind one name. `owner` decides who holds it; a waiter that finds it held spins a
// little, then sleeps on `parked` until a release wakes it or its limit passes.
struct ProcessLock {
    std::atomic<ThreadKey> owner{0};
    uint32_t depth = 0;  // the owner's nested holds; touched by the owner only
    std::atomic<uint32_t> sleepers{0};
    std::mutex parkLock;
    std::condition_variable parked;
    std::atomic<bool> open{true};
    void* systemObject = nullptr;  // the named object (Windows); guarded by registryLock
    std::atomic<uint64_t> acquired{0};
    std::atomic<uint64_t> slept{0};
};

// A lock lives as long as the process, past the static destructors: a thread that read a
// handle just before it was closed, or that still runs while the process ends, finds it there.
std::mutex registryLock;
std::map<std::string, ProcessLock*>& Registry() {
    static auto* registry = new std::map<std::string, ProcessLock*>;
    return *registry;
}

void* CreateSystemObject(const char* name) {
#ifdef _WIN32
    return CreateMutexA(nullptr, FALSE, name);
#else
    (void)name;  // the host build has no named objects
    static char standIn;
    return &standIn;
#endif
}

void CloseSystemObject(void* object) {
#ifdef _WIN32
    if (object) CloseHandle(object);
#else
    (void)object;
#endif
}

ProcessLock& LockOf(MutexHandle mutex) { return *static_cast<ProcessLock*>(mutex); }

bool TakeIfFree(ProcessLock& lock, ThreadKey self) {
    ThreadKey expected = 0;
    return lock.owner.compare_exchange_strong(expected, self);
}

// Only the owner counts, so a plain add is enough; the hand-over of the lock orders the adds.
void CountHold(ProcessLock& lock) {
    lock.acquired.store(lock.acquired.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool SpinUntilFree(ProcessLock& lock, ThreadKey self) {
    for (int i = 0; i < SpinTries; ++i) {
        CpuPause();
        if (lock.owner.load(std::memory_order_relaxed) == 0 && TakeIfFree(lock, self)) return true;
    }
    return false;
}

// The sleeper is counted before it looks at the owner, and a release clears the owner before
// it looks at the sleepers: one of the two always sees the other, so no wake-up is lost.
bool SleepUntilFree(ProcessLock& lock, ThreadKey self, uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    lock.slept.fetch_add(1, std::memory_order_relaxed);
    lock.sleepers.fetch_add(1);
    bool taken = false;
    {
        std::unique_lock<std::mutex> park(lock.parkLock);
        while (lock.open.load() && !(taken = TakeIfFree(lock, self))) {
            if (lock.parked.wait_until(park, deadline) == std::cv_status::timeout) {
                taken = lock.open.load() && TakeIfFree(lock, self);
                break;
            }
        }
    }
    lock.sleepers.fetch_sub(1);
    return taken;
}

void WakeSleepers(ProcessLock& lock, bool all) {
    { std::lock_guard<std::mutex> park(lock.parkLock); }
    if (all)
        lock.parked.notify_all();
    else
        lock.parked.notify_one();
}

}  // namespace

MutexHandle CreateNamedMutex(const char* name) {
    void* object = CreateSystemObject(name);
    if (!object) return nullptr;
    std::lock_guard<std::mutex> hold(registryLock);
    ProcessLock*& lock = Registry()[name ? name : ""];
    if (!lock) lock = new ProcessLock;
    if (lock->systemObject)
        CloseSystemObject(object);  // this process holds the object open already
    else
        lock->systemObject = object;
    lock->open = true;
    return lock;
}

bool AcquireMutex(MutexHandle mutex, uint32_t timeoutMs) {
    if (!mutex) return false;
    ProcessLock& lock = LockOf(mutex);
    if (!lock.open.load(std::memory_order_relaxed)) return false;
    const ThreadKey self = CurrentThreadKey();
    if (lock.owner.load(std::memory_order_relaxed) == self) {
        ++lock.depth;
        CountHold(lock);
        return true;
    }
    const bool taken = TakeIfFree(lock, self) ||
                       (timeoutMs > 0 && (SpinUntilFree(lock, self) || SleepUntilFree(lock, self, timeoutMs)));
    if (!taken) return false;
    lock.depth = 1;
    CountHold(lock);
    return true;
}

void ReleaseMutexHandle(MutexHandle mutex) {
    if (!mutex) return;
    ProcessLock& lock = LockOf(mutex);
    if (lock.owner.load(std::memory_order_relaxed) != CurrentThreadKey()) return;
    if (--lock.depth > 0) return;
    lock.owner.store(0);
    if (lock.sleepers.load() > 0) WakeSleepers(lock, false);
}

void CloseMutexHandle(MutexHandle mutex) {
    if (!mutex) return;
    ProcessLock& lock = LockOf(mutex);
    {
        std::lock_guard<std::mutex> hold(registryLock);
        lock.open = false;
        CloseSystemObject(lock.systemObject);
        lock.systemObject = nullptr;
    }
    WakeSleepers(lock, true);  // their waits fail now, as on a closed handle
}

MutexCounts ReadMutexCounts(MutexHandle mutex) {
    if (!mutex) return {0, 0};
    const ProcessLock& lock = LockOf(mutex);
    return {lock.acquired.load(std::memory_order_relaxed), lock.slept.load(std::memory_order_relaxed)};
}
