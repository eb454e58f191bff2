#include <windows.h>

#include <atomic>
#include <new>

#include "games/reader_thread.h"

namespace {

std::atomic<bool> failThreadStarts{false};

struct ThreadStart {
    ThreadProcedure procedure;
    void* argument;
};

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    return start.procedure(start.argument);
}

// Runs the messages that other threads sent to this one and wait for their answer.
void HandleSentMessages() {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

ThreadHandle StartThread(ThreadProcedure procedure, void* argument) {
    if (failThreadStarts) return nullptr;
    auto* start = new (std::nothrow) ThreadStart{procedure, argument};
    if (!start) return nullptr;
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
    if (!thread) delete start;
    return thread;
}

// Only sent messages are handled: a posted one (a timer tick above all) must not run the main
// loop again in the middle of a connection stop. The limit is real time, not the clock seam's,
// because the wait itself is a real one.
bool JoinThread(ThreadHandle thread, uint32_t limitMs) {
    if (!thread) return true;
    HANDLE handle = static_cast<HANDLE>(thread);
    DWORD started = GetTickCount();
    for (;;) {
        HandleSentMessages();
        DWORD remaining = INFINITE;
        if (limitMs != JoinWithoutLimit) {
            DWORD waited = GetTickCount() - started;
            remaining = waited >= limitMs ? 0 : limitMs - waited;
        }
        DWORD result =
            MsgWaitForMultipleObjectsEx(1, &handle, remaining, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1 || remaining == 0) return false;
    }
}

void CloseThread(ThreadHandle& thread) {
    if (thread) CloseHandle(static_cast<HANDLE>(thread));
    thread = nullptr;
}

void FailThreadStartsForTests(bool fail) { failThreadStarts = fail; }
