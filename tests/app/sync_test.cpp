// The program's locks: owned by a thread and recursive, every wait within its limit, exclusion
// between threads that contend for them, and the named object that a second copy opens.
#include "app/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_mutexes.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

MutexHandle TestLock(const char* name) {
    MutexHandle lock = CreateTestMutex(name);
    EXPECT_NE(lock, nullptr);
    return lock;
}

TEST(Locks, TheOwnerReentersAndOnlyItsLastReleaseFreesTheLock) {
    MutexHandle lock = TestLock("reenter");
    ASSERT_TRUE(AcquireMutex(lock, 0));
    ASSERT_TRUE(AcquireMutex(lock, MutexWaitMs));
    EXPECT_FALSE(FreeForAnotherThread(lock));
    ReleaseMutexHandle(lock);
    EXPECT_FALSE(FreeForAnotherThread(lock));
    ReleaseMutexHandle(lock);
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(Locks, AReleaseByAnotherThreadIsIgnored) {
    MutexHandle lock = TestLock("foreign-release");
    ASSERT_TRUE(AcquireMutex(lock, 0));
    std::thread([lock] { ReleaseMutexHandle(lock); }).join();
    EXPECT_FALSE(FreeForAnotherThread(lock));
    ReleaseMutexHandle(lock);
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

// A wait on a held lock fails at once with no limit and otherwise not before its limit; the
// holder keeps the lock.
TEST(Locks, AWaitOnAHeldLockFailsAfterItsLimit) {
    MutexHandle lock = TestLock("limit");
    HeldElsewhere holder(lock);
    EXPECT_FALSE(AcquireMutex(lock, 0));
    const auto start = Clock::now();
    EXPECT_FALSE(AcquireMutex(lock, 60));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(55));
    EXPECT_GE(ReadMutexCounts(lock).slept, 1u);
    holder.LetGo();
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(Locks, ASleepingWaiterGetsTheLockWhenTheHolderLetsGo) {
    MutexHandle lock = TestLock("hand-over");
    HeldElsewhere holder(lock);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = AcquireMutex(lock, MutexWaitMs);
        if (got) ReleaseMutexHandle(lock);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got);
    holder.LetGo();
    waiter.join();
    EXPECT_TRUE(got);
}

// Threads that take the lock in turn, some of them again inside their hold, never lose a
// wake-up (a lost one would show as a failed wait) and never overlap.
TEST(Locks, ContendingThreadsExcludeEachOther) {
    MutexHandle lock = TestLock("contention");
    constexpr int threads = 4, rounds = 20000;
    uint64_t counter = 0;
    std::atomic<int> inside{0}, overlaps{0}, failedWaits{0};
    const uint64_t before = ReadMutexCounts(lock).acquired;
    std::vector<std::thread> workers;
    for (int n = 0; n < threads; ++n) {
        workers.emplace_back([&, n] {
            for (int i = 0; i < rounds; ++i) {
                if (!AcquireMutex(lock, MutexWaitMs)) {
                    ++failedWaits;
                    continue;
                }
                if (inside.fetch_add(1) != 0) ++overlaps;
                const bool nested = (i + n) % 7 == 0 && AcquireMutex(lock, MutexWaitMs);
                ++counter;
                if (nested) ReleaseMutexHandle(lock);
                inside.fetch_sub(1);
                ReleaseMutexHandle(lock);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(failedWaits, 0);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(counter, uint64_t{threads} * rounds);
    const uint64_t nestedHolds = [] {
        uint64_t count = 0;
        for (int n = 0; n < threads; ++n)
            for (int i = 0; i < rounds; ++i) count += (i + n) % 7 == 0;
        return count;
    }();
    EXPECT_EQ(ReadMutexCounts(lock).acquired - before, uint64_t{threads} * rounds + nestedHolds);
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(Locks, ANullOrClosedHandleFailsEveryWait) {
    EXPECT_FALSE(AcquireMutex(nullptr, 0));
    EXPECT_FALSE(AcquireMutex(nullptr, 20));
    ReleaseMutexHandle(nullptr);

    MutexHandle lock = TestLock("closed");
    HeldElsewhere holder(lock);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = AcquireMutex(lock, MutexWaitMs) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CloseMutexHandle(lock);
    waiter.join();
    EXPECT_EQ(result, 0) << "a wait in progress ends when the handle is closed";
    holder.LetGo();
    EXPECT_FALSE(AcquireMutex(lock, 0));
}

// The same name is the same lock within the process, and the named object exists for a
// second copy to open until the program closes it.
TEST(Locks, TheNameGivesOneLockAndANamedObject) {
    MutexHandle first = TestLock("named");
    MutexHandle second = TestLock("named");
    EXPECT_EQ(first, second);
    ASSERT_TRUE(AcquireMutex(first, 0));
    EXPECT_FALSE(FreeForAnotherThread(second));
    ReleaseMutexHandle(first);
#ifdef _WIN32
    const std::string name = "named-test-" + std::to_string(GetCurrentProcessId());
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr) << "a second copy opens the object";
    if (opened) CloseHandle(opened);
    CloseMutexHandle(first);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
#endif
}

}  // namespace
