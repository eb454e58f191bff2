#include "main_timers.h"

#include <mutex>

#include "app/log.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::atomic<uint8_t> FlashPhaseBytes[PhaseByteCount];
std::atomic<uint8_t> HoldBytes[PhaseByteCount];

namespace {

// One request slot per timer id that can exist: 1 to 10, 1000 to 1009, 2000 to 2009.
constexpr int SlotsPerRange = PhaseByteCount;
constexpr int SlotCount = 3 * SlotsPerRange;

struct TimerRequest {
    uint32_t id = 0;
    bool waiting = false;  // not carried out on the window yet
    bool start = false;    // what to carry out: start (with period) or stop
    uint32_t periodMs = 0;
    bool running = false;  // as last asked for
};

std::mutex requestLock;
TimerRequest requests[SlotCount];
bool applyPosted = false;  // a MsgApplyMainTimers is on its way to the window
std::atomic<void*> timerWindow{nullptr};
std::atomic<MainTimerHook> timerHook{nullptr};

int SlotOf(uint32_t id) {
    if (id >= 1 && id <= SlotsPerRange) return static_cast<int>(id - 1);
    if (id >= FirstFlashTimer && id < FirstFlashTimer + SlotsPerRange)
        return SlotsPerRange + static_cast<int>(id - FirstFlashTimer);
    if (id >= FirstHoldTimer && id < FirstHoldTimer + SlotsPerRange)
        return 2 * SlotsPerRange + static_cast<int>(id - FirstHoldTimer);
    return -1;
}

#ifdef _WIN32
bool OnWindowThread(void* window) {
    return GetWindowThreadProcessId(static_cast<HWND>(window), nullptr) == GetCurrentThreadId();
}
bool PostApplyRequest(void* window) {
    return PostMessageA(static_cast<HWND>(window), MsgApplyMainTimers, 0, 0) != 0;
}
void CarryOut(void* window, const TimerRequest& request) {
    if (request.start)
        SetTimer(static_cast<HWND>(window), request.id, request.periodMs, nullptr);
    else
        KillTimer(static_cast<HWND>(window), request.id);
}
#else
// The host build has no windows: requests are only noted (and told to the hook).
bool OnWindowThread(void*) { return false; }
bool PostApplyRequest(void*) { return true; }
void CarryOut(void*, const TimerRequest&) {}
#endif

// Notes a request; returns false when there is nothing to do (a stop of a stopped timer).
bool NoteRequest(uint32_t id, bool start, uint32_t periodMs) {
    int slot = SlotOf(id);
    if (slot < 0) {
        LogLine(0, "WARNING: No main-window timer has the id %u", id);
        return false;
    }
    bool onWindowThread = false;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        TimerRequest& request = requests[slot];
        if (!start && !request.running) return false;
        request.id = id;
        request.waiting = true;
        request.start = start;
        request.periodMs = periodMs;
        request.running = start;
        void* window = timerWindow.load();
        onWindowThread = window && OnWindowThread(window);
        // One message wakes the window's thread for every request made until it acts.
        if (window && !onWindowThread && !applyPosted) {
            applyPosted = PostApplyRequest(window);
            if (!applyPosted) LogLine(0, "WARNING: Could not pass timer %u to the main window", id);
        }
    }
    if (onWindowThread) ApplyMainTimerRequests();
    return true;
}

}  // namespace

bool TogglePhaseByte(uint32_t timerId) {
    std::atomic<uint8_t>* byte = nullptr;
    if (timerId >= FirstHoldTimer && timerId < FirstHoldTimer + PhaseByteCount)
        byte = &HoldBytes[timerId - FirstHoldTimer];
    else if (timerId >= FirstFlashTimer && timerId < FirstFlashTimer + PhaseByteCount)
        byte = &FlashPhaseBytes[timerId - FirstFlashTimer];
    if (!byte) return false;
    byte->store(byte->load() == 0 ? 1 : 0);
    return true;
}

void ResetPhaseBytes() {
    for (int k = 0; k < PhaseByteCount; ++k) {
        FlashPhaseBytes[k] = 0;
        HoldBytes[k] = 0;
    }
}

void StartMainTimer(uint32_t timerId, uint32_t periodMs) {
    if (!NoteRequest(timerId, true, periodMs)) return;
    if (MainTimerHook hook = timerHook.load()) hook(timerId, periodMs);
}

void StopMainTimer(uint32_t timerId) {
    if (!NoteRequest(timerId, false, 0)) return;
    if (MainTimerHook hook = timerHook.load()) hook(timerId, 0);
}

void AttachMainTimerWindow(void* window) {
    timerWindow = window;
    if (window) ApplyMainTimerRequests();
}

void ApplyMainTimerRequests() {
    void* window = timerWindow.load();
    if (!window) return;
    TimerRequest due[SlotCount];
    int dueCount = 0;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        applyPosted = false;
        for (TimerRequest& request : requests) {
            if (!request.waiting) continue;
            due[dueCount++] = request;
            request.waiting = false;
        }
    }
    for (int i = 0; i < dueCount; ++i) CarryOut(window, due[i]);
}

void SetMainTimerHook(MainTimerHook hook) { timerHook = hook; }

void ResetMainTimersForTests() {
    std::lock_guard<std::mutex> hold(requestLock);
    for (TimerRequest& request : requests) request = TimerRequest{};
    applyPosted = false;
    timerWindow = nullptr;
}
