// The timers of a real window: requests from another thread reach the window's thread as one
// posted message and become Win32 timers there; requests on the window's own thread act at once.
#include "app/main_timers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<UINT_PTR> ticks;
DWORD tickThread = 0;

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MsgApplyMainTimers) {
        ApplyMainTimerRequests();
        return 0;
    }
    if (message == WM_TIMER) {
        ticks.push_back(wParam);
        tickThread = GetCurrentThreadId();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct MainTimersWindowTest : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override {
        ResetMainTimersForTests();
        ticks.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TimerWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VorneluxTimerTest";
        RegisterClassA(&windowClass);  // fails harmlessly when already registered
        window = CreateWindowExA(0, "VorneluxTimerTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        ResetMainTimersForTests();
        DestroyWindow(window);
    }
    // Posted apply requests waiting in the queue, taken out.
    int TakeApplyMessages() {
        int count = 0;
        MSG message;
        while (PeekMessageA(&message, window, MsgApplyMainTimers, MsgApplyMainTimers, PM_REMOVE)) ++count;
        return count;
    }
    bool TimerSet(UINT_PTR id) { return KillTimer(window, id) != 0; }
};

TEST_F(MainTimersWindowTest, RequestsFromAReaderThreadArriveAsOneMessage) {
    AttachMainTimerWindow(window);
    std::thread reader([] {
        for (int i = 0; i < 1000; ++i) {
            StartMainTimer(TimerLapTimeHold, 5000);
            StopMainTimer(TimerGearDisplayHold);  // not running: nothing to pass on
        }
        StartMainTimer(TimerVirtualAbsHold, 250);
        StopMainTimer(TimerVirtualAbsHold);
    });
    reader.join();
    EXPECT_EQ(TakeApplyMessages(), 1);
    EXPECT_FALSE(TimerSet(TimerLapTimeHold));  // nothing happens before the window's thread acts
    ApplyMainTimerRequests();
    EXPECT_TRUE(TimerSet(TimerLapTimeHold));
    EXPECT_FALSE(TimerSet(TimerVirtualAbsHold));  // its stop came last
    EXPECT_FALSE(TimerSet(TimerGearDisplayHold));
}

TEST_F(MainTimersWindowTest, RequestsBeforeTheWindowExistsWaitForIt) {
    StartMainTimer(TimerIdleClock, 100);
    StartMainTimer(TimerGearDisplayHold, 800);
    StopMainTimer(TimerGearDisplayHold);
    AttachMainTimerWindow(window);
    EXPECT_EQ(TakeApplyMessages(), 0);
    EXPECT_TRUE(TimerSet(TimerIdleClock));
    EXPECT_FALSE(TimerSet(TimerGearDisplayHold));
}

TEST_F(MainTimersWindowTest, TheWindowsOwnThreadSetsTheTimerAtOnceAndItTicksThere) {
    AttachMainTimerWindow(window);
    StartMainTimer(TimerGearDisplayHold, 10);
    EXPECT_EQ(TakeApplyMessages(), 0);
    // Wait for the first tick; the limit only guards against a timer that never ticks.
    const DWORD start = GetTickCount();
    MSG message;
    while (ticks.empty() && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), TimerGearDisplayHold);
    EXPECT_EQ(tickThread, GetCurrentThreadId());
    StopMainTimer(TimerGearDisplayHold);
    EXPECT_FALSE(TimerSet(TimerGearDisplayHold));
}

}  // namespace
