// The hot-plug check: re-enumeration on a change, the locks it takes (settings lock first) and
// a check that runs while the telemetry engine serves the devices on its own thread.
#include "hardware/hot_plug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardware/engine_fixture.h"

namespace {

struct HotPlugCheck : EngineTest {
    SimHidId sli = -1;
    void SetUp() override {
        EngineTest::SetUp();
        sli = SimHidAdd(Interface(0x1DD2, 0x0103, "SLI-1", "SLI-PRO"));
        EnumerateDevices(false);
        ASSERT_EQ(DeviceSettingsList.size(), 1u);
        ASSERT_EQ(DevicesReady, 1);
        StartMainTimer(TimerHotPlug, 500);  // as the arrival notice does
        Recorded().timers.clear();
    }
};

TEST_F(HotPlugCheck, ChangeRegistersTheDevicesAgain) {
    SimHidAdd(Interface(0x1DD2, 0x0103, "SLI-2", "SLI-PRO"));
    ClearReceivedMessages();
    EXPECT_TRUE(RunHotPlugCheck());
    ASSERT_EQ(DeviceSettingsList.size(), 2u);
    EXPECT_EQ(DeviceCount, 2u);
    EXPECT_EQ(DevicesReady, 1);
    EXPECT_EQ(HardwareMenuLabels(), (std::vector<std::string>{"0 | SLI-PRO (SLI-1)", "1 | SLI-PRO (SLI-2)"}));
    std::vector<std::pair<uintptr_t, std::string>> texts;
    for (const ReceivedMessage& m : ReceivedMessages())
        if (m.message == MsgSetItemText) texts.emplace_back(m.wParam, m.text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector(texts.begin(), texts.begin() + 3),
              (std::vector<std::pair<uintptr_t, std::string>>{{IdcDisplay, "none"}, {IdcPedals, "none"}, {IdcWheel, "none"}}))
        << "before the devices register again";
    EXPECT_TRUE(Logged("4: HARDWARE: hardware hotplug event"));
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerHotPlug, 0}, {TimerInputPoll, 10}}));
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
}

TEST_F(HotPlugCheck, NoChangeKeepsTheRecords) {
    DeviceSettings* before = DeviceSettingsList[0];
    EXPECT_TRUE(RunHotPlugCheck());
    EXPECT_EQ(DeviceSettingsList[0], before);
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerHotPlug, 0}, {TimerInputPoll, 10}}));
}

// While an update holds the settings lock the check neither frees a record nor takes the
// hardware lock; it is repeated on timer 2's next tick.
TEST_F(HotPlugCheck, WaitsForTheSettingsLockFirst) {
    SimHidUnplug(sli);
    DeviceSettings* before = DeviceSettingsList[0];
    {
        HeldElsewhere update(wConfMutex);
        EXPECT_FALSE(RunHotPlugCheck());
        EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
    }
    EXPECT_EQ(DeviceSettingsList.size(), 1u);
    EXPECT_EQ(DeviceSettingsList[0], before);
    EXPECT_TRUE(Recorded().timers.empty()) << "timer 2 keeps running";
    EXPECT_TRUE(RunHotPlugCheck());
    EXPECT_TRUE(DeviceSettingsList.empty());
}

TEST_F(HotPlugCheck, HardwareLockBusyReleasesTheSettingsLock) {
    SimHidUnplug(sli);
    {
        HeldElsewhere pass(HardwareMutex);
        EXPECT_FALSE(RunHotPlugCheck());
        EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    }
    EXPECT_EQ(DeviceSettingsList.size(), 1u);
}

// Devices come and go while a reader thread keeps the engine busy: every update finds whole
// records (the sanitizers would see a freed one) and no lock is ever left held.
TEST_F(HotPlugCheck, ChecksDuringUpdatesOnAnotherThread) {
    SimHidId second = SimHidAdd(Interface(0x1DD2, 0x0103, "SLI-2", "SLI-PRO"));
    SetEngineTextHook(nullptr);
    SetDeviceCommandTrace(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> updates{0};
    std::thread reader([&] {
        while (!stop) {
            ProcessTelemetryUpdate();
            ++updates;
            std::this_thread::yield();
        }
    });
    while (updates == 0) std::this_thread::yield();
    int checks = 0;
    for (int k = 0; k < 40; ++k) {
        if (k % 2 == 0)
            SimHidUnplug(second);
        else
            SimHidReplug(second);
        while (!RunHotPlugCheck()) std::this_thread::yield();
        ++checks;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(checks, 40);
    EXPECT_GT(updates, 0);
    EXPECT_EQ(DeviceSettingsList.size(), 2u);
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
}

}  // namespace
