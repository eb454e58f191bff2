// The hot-plug check: re-enumeration on a change, the locks it takes (settings lock first, and
// only for the re-enumeration), devices that come back at their path, and checks that run
// while the telemetry engine serves the devices on its own thread.
#include "hardware/hot_plug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hardware/device_command.h"
#include "hardware/sli_device.h"

#include "tests/hardware/engine_fixture.h"

namespace {

// A telemetry reader thread that runs one update after another until it is stopped. The
// engine's recorders are off: they are not made for another thread.
struct UpdateStream {
    std::atomic<bool> stop{false};
    std::atomic<int> updates{0};
    std::thread reader;
    UpdateStream() {
        SetEngineTextHook(nullptr);
        SetDeviceCommandTrace(nullptr);
        reader = std::thread([this] {
            while (!stop) {
                ProcessTelemetryUpdate();
                ++updates;
                std::this_thread::yield();
            }
        });
    }
    ~UpdateStream() { Stop(); }
    void Stop() {
        stop = true;
        if (reader.joinable()) reader.join();
    }
};

// Waits for the condition, at most 5 s.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return condition();
}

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

// Comparing needs neither lock, so a check that finds no change is done while an update and
// an output pass hold them.
TEST_F(HotPlugCheck, NoChangeKeepsTheRecordsAndNeedsNoLock) {
    DeviceSettings* before = DeviceSettingsList[0];
    HeldElsewhere update(wConfMutex);
    HeldElsewhere pass(HardwareMutex);
    EXPECT_TRUE(RunHotPlugCheck());
    EXPECT_EQ(DeviceSettingsList[0], before);
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerHotPlug, 0}, {TimerInputPoll, 10}}));
}

// Pulled out and plugged in again before the check: the path is the same, but the handles
// opened before are dead. The check opens the device again, and output reaches it.
TEST_F(HotPlugCheck, SamePathReplugOpensTheDeviceAgain) {
    SimHidUnplug(sli);
    SimHidReplug(sli);
    EXPECT_TRUE(RunHotPlugCheck());
    EXPECT_TRUE(Logged("4: HARDWARE: hardware hotplug event"));
    ASSERT_EQ(SliDevices.size(), 1u);
    EXPECT_EQ(SimHidOpenHandles(sli), 2) << "the dead handles were closed";
    SimHidClearWrites();
    SendDeviceCommand(MakeDeviceCommand(DevCmdDeviceOff, 0));
    EXPECT_EQ(SimHidWritesTo(sli).size(), 1u);
}

// An update whose write the device holds keeps both locks; a check meanwhile compares all the
// same. The device pulled out fails the write and the update ends; plugged in again at its
// path before the next check, it is opened again by that check.
TEST_F(HotPlugCheck, UnplugDuringAPendingWrite) {
    SetDeviceCommandTrace(nullptr);
    SetVirtualTick(100000);  // the SLI's interval has passed
    CurrentTelemetry.MaxRpm = 8000;
    CurrentTelemetry.Rpm = 8000;
    CurrentTelemetry.GearCode = 4;
    SimHidHoldWrites(sli, true);
    std::thread update([] { ProcessTelemetryUpdate(); });
    ASSERT_TRUE(WaitUntil([&] { return SimHidPendingWrites(sli) > 0; })) << "the update wrote nothing";
    EXPECT_TRUE(RunHotPlugCheck()) << "no change yet, and no lock needed to see that";

    SimHidUnplug(sli);
    update.join();
    EXPECT_TRUE(Logged("1: Error sending SLI DataPacket"));
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    SimHidReplug(sli);
    SimHidHoldWrites(sli, false);
    EXPECT_TRUE(RunHotPlugCheck());
    ASSERT_EQ(SliDevices.size(), 1u);
    SimHidClearWrites();
    SendDeviceCommand(MakeDeviceCommand(DevCmdDeviceOff, 0));
    EXPECT_EQ(SimHidWritesTo(sli).size(), 1u);
}

// The comparison holds no lock, however long the enumeration takes: a stream of updates on a
// reader thread goes on meanwhile, and only the re-enumeration, far shorter than the engine's
// 5 s wait, holds it up. No sample is dropped.
TEST_F(HotPlugCheck, CheckDuringAStreamOfUpdatesDropsNoSample) {
    UpdateStream stream;
    std::atomic<int>& updates = stream.updates;
    ASSERT_TRUE(WaitUntil([&] { return updates > 0; }));
    std::atomic<bool> updatesWentOn{false};
    SimHidSetEnumerationHook([&] {
        SimHidSetEnumerationHook(nullptr);  // the comparison's enumeration only
        const int before = updates;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MutexWaitMs + 1000);
        while (updates < before + 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        updatesWentOn = updates >= before + 5;
    });
    SimHidUnplug(sli);
    while (!RunHotPlugCheck()) std::this_thread::yield();
    const int afterCheck = updates;
    EXPECT_TRUE(WaitUntil([&] { return updates >= afterCheck + 5; }));
    stream.Stop();
    EXPECT_TRUE(updatesWentOn) << "updates went on while the check compared";
    EXPECT_TRUE(DeviceSettingsList.empty()) << "the re-enumeration ran";
    EXPECT_FALSE(Logged("0: CRITICAL: Could not claim wConfMutex"));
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
    UpdateStream stream;
    ASSERT_TRUE(WaitUntil([&] { return stream.updates > 0; }));
    int checks = 0;
    for (int k = 0; k < 40; ++k) {
        if (k % 2 == 0)
            SimHidUnplug(second);
        else
            SimHidReplug(second);
        while (!RunHotPlugCheck()) std::this_thread::yield();
        ++checks;
    }
    stream.Stop();
    EXPECT_EQ(checks, 40);
    EXPECT_EQ(DeviceSettingsList.size(), 2u);
    EXPECT_TRUE(FreeForAnotherThread(wConfMutex));
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
}

}  // namespace
