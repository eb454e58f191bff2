// The main loop's ticks and the exit work with recording stand-ins: what each timer id runs,
// the device notices that start the hot-plug check, the input-polling switch, and the order of
// the shutdown while a telemetry update still holds the settings lock.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shutdown.h"
#include "app/sync.h"
#include "hardware/command_trace.h"
#include "hardware/device_discovery.h"
#include "settings/global_config.h"
#include "tests/app/shell_standins.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/test_mutexes.h"

namespace {

struct MainLoopTest : SettingsTest {
    ShellCalls calls = RecordingShellCalls;

    void SetUp() override {
        SettingsTest::SetUp();
        UseTestMutexes();
        InitSettingsDefaults();
        ResetMainTimersForTests();
        ResetPhaseBytes();
        ClearJournal();
        SetShellCalls(&calls);
        SetMainTimerHook(NoteTimer);
        SetDeviceCommandTrace(NoteCommand);
        DevicesReady = 0;
    }
    void TearDown() override {
        SetShellCalls(nullptr);
        SetMainTimerHook(nullptr);
        SetDeviceCommandTrace(nullptr);
        ResetMainTimersForTests();
        ResetPhaseBytes();
        FreeGameTable();
        UseTestMutexes();
        SettingsTest::TearDown();
    }
    // The journal of one tick.
    std::vector<std::string> TickJournal(uint32_t timerId) {
        ClearJournal();
        HandleMainTimerTick(timerId);
        return Journal();
    }
};

using Entries = std::vector<std::string>;

TEST_F(MainLoopTest, EachTimerRunsItsWork) {
    LoadGlobal(R"(<global><devices/><settings version="1"/></global>)");
    struct Case {
        uint32_t id;
        Entries entries;
    } cases[] = {
        {TimerUpdateCheck, {"timer 1 14400000", "update check"}},
        {TimerHotPlug, {"hot-plug check"}},
        {TimerReadSharedMemory, {"poll shared memory"}},
        {TimerIdleClock, {"command 5"}},
        {TimerInputPoll, {"poll inputs"}},
        {TimerLedTest, {"animation forced test pattern"}},
        {TimerShiftLightBlink, {}},
        {TimerVirtualAbsHold, {}},
        {0, {}},
        {8, {}},
        {999, {}},
        {1010, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TickJournal(c.id), c.entries) << "timer " << c.id;
}

TEST_F(MainLoopTest, FlashAndHoldTicksToggleOnlyTheirByte) {
    HandleMainTimerTick(TimerPitLightBlink);
    EXPECT_EQ(PitLightBlink, 1);
    HandleMainTimerTick(TimerGearDisplayHold);
    EXPECT_EQ(GearDisplayHold, 1);
    HandleMainTimerTick(TimerPitLightBlink);
    EXPECT_EQ(PitLightBlink, 0);
    EXPECT_EQ(ShiftLightBlink, 0);
    EXPECT_EQ(LapTimeHold, 0);
}

TEST_F(MainLoopTest, TheUpdateCheckTickWithoutAnUpdateCheckOnlyRestartsItsTimer) {
    calls.CheckForUpdate = nullptr;
    EXPECT_EQ(TickJournal(TimerUpdateCheck), (Entries{"timer 1 14400000"}));
}

TEST_F(MainLoopTest, DisabledInputStopsPollingWithOneLine) {
    LoadGlobal(R"(<global><devices/><settings version="1" DisableInput="1"/></global>)");
    StartMainTimer(TimerInputPoll, InputPollPeriodMs);
    EXPECT_EQ(TickJournal(TimerInputPoll), (Entries{"timer 6 0"}));
    EXPECT_TRUE(Logged("0: Input pollig disabled"));
    // Any other value polls.
    LoadGlobal(R"(<global><devices/><settings version="1" DisableInput="2"/></global>)");
    EXPECT_EQ(TickJournal(TimerInputPoll), (Entries{"poll inputs"}));
}

TEST_F(MainLoopTest, TheLedTestRunsUnderTheHardwareLock) {
    static std::atomic<bool> heldDuringAnimation{false};
    calls.PlayStartupAnimation = [](bool, bool) {
        std::thread([] {
            bool free = AcquireMutex(HardwareMutex, 0);
            if (free) ReleaseMutexHandle(HardwareMutex);
            heldDuringAnimation = !free;
        }).join();
    };
    HandleMainTimerTick(TimerLedTest);
    EXPECT_TRUE(heldDuringAnimation);
    std::thread([] {
        bool free = AcquireMutex(HardwareMutex, 0);
        EXPECT_TRUE(free) << "released after the animation";
        if (free) ReleaseMutexHandle(HardwareMutex);
    }).join();
}

TEST_F(MainLoopTest, ArrivalAndRemovalNoticesStartTheHotPlugCheck) {
    struct Case {
        uint32_t event;
        Entries entries;
    } cases[] = {
        {DeviceArrivalEvent, {"timer 6 0", "timer 2 500"}},
        {DeviceRemoveCompleteEvent, {"timer 2 0", "timer 2 500"}},  // polling is stopped already
        {0x0007, {}},                                               // DBT_DEVNODES_CHANGED
        {0x8001, {}},                                               // DBT_DEVICEQUERYREMOVE
    };
    StartMainTimer(TimerInputPoll, InputPollPeriodMs);
    for (const Case& c : cases) {
        ClearJournal();
        HandleDeviceChangeNotice(c.event);
        EXPECT_EQ(Journal(), c.entries) << std::hex << c.event;
    }
}

TEST_F(MainLoopTest, ShutdownWaitsForARunningUpdateBeforeItClosesTheDevices) {
    BuildGameTable();
    for (uint32_t timer : {TimerGamePoll, TimerInputPoll, TimerUpdateCheck, TimerIdleClock, TimerLedTest})
        StartMainTimer(timer, 100);
    std::atomic<bool> updating{false};
    MutexHandle settingsLock = wConfMutex;
    std::thread update([&] {
        AcquireMutex(settingsLock, MutexWaitMs);
        updating = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Note("update ends");
        ReleaseMutexHandle(settingsLock);
    });
    while (!updating) std::this_thread::yield();
    ClearJournal();
    ShutdownApplication();
    update.join();
    EXPECT_EQ(Journal(), (Entries{"stop shift 100", "timer 6 0", "timer 5 0", "timer 1 0", "timer 3 0", "timer 7 0",
                                  "update ends", "close devices"}));
    EXPECT_EQ(wConfMutex, nullptr);
    EXPECT_TRUE(GameTable.empty());
    EXPECT_FALSE(std::filesystem::exists(GlobalConfigFileName)) << "the exit saves nothing";
#ifndef _WIN32
    ReleaseMutexHandle(settingsLock);  // the stand-in lock of the host build stays otherwise taken
#endif
}

}  // namespace
