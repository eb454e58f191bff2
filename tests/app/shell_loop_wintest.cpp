// The main loop on the real main dialog under Wine, driven by the timer and device messages
// that Windows would send it: the once-a-second connection switch through a detection script,
// the flash periods of the profiles it loads, and the hot-plug check while another thread holds
// the hardware lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/connection_switch.h"
#include "app/main_loop.h"
#include "app/sync.h"
#include "hardware/hot_plug.h"
#include "settings/device_settings.h"
#include "tests/app/shell_fixture.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using Entries = std::vector<std::string>;

struct ShellLoop : ShellTest {
    void SetUp() override {
        ShellTest::SetUp();
        IdleShown = 0;
        LoadedProfileIndex = 0;
        LogInSimWaiting = 1;
    }
    // A profile file for the game with its three flash periods.
    static void WriteProfile(uint32_t gameId, int shift, int pit, int fuel) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "<config><lights><shiftlights frequency=\"%d\" flashbrackets=\"yes\" rpmperc=\"84\"/>"
                      "<pitlights frequency=\"%d\"/><fuelempty percentage=\"5\" frequency=\"%d\"/></lights></config>",
                      shift, pit, fuel);
        WriteFileText(std::string(GameById(gameId)->ProfileKey) + ".xml", text);
    }
    // One tick of timer 3 and what it was journalled doing.
    Entries GamePoll() {
        ClearJournal();
        Tick(TimerGamePoll);
        return Journal();
    }
};

constexpr uint32_t GameA = GameIdRFactorPro;
constexpr uint32_t GameB = GameIdAssettoCorsa;

TEST_F(ShellLoop, TheConnectionFollowsTheDetectedGame) {
    ASSERT_TRUE(Start());
    WriteProfile(GameA, 300, 0, 400);
    WriteProfile(GameB, 500, 200, 0);
    const std::string a = std::to_string(GameA), b = std::to_string(GameB);
    detectionScript = {DefaultGameId, GameA, GameA, GameB, DefaultGameId, DefaultGameId};
    startResults = {false, true, true, true};

    // No game: the idle state once; the profile list can be used.
    EXPECT_EQ(GamePoll(), (Entries{"command 8", "detect 60", "clear outputs"}));
    EXPECT_EQ(ControlText(MainWindow, IdcStatus), "Idle");
    EXPECT_EQ(ControlText(MainWindow, IdcGame), "none");
    EXPECT_EQ(ControlText(MainWindow, IdcCar), "none");
    EXPECT_TRUE(ControlEnabled(IdcProfileList));

    // Game A found: its profile loads (with its flash periods) before the start, which fails.
    EXPECT_EQ(GamePoll(),
              (Entries{"command 8", "detect " + a, "timer 1000 300", "timer 1002 400", "start " + a + " shift 300 fails"}));
    EXPECT_EQ(PitLightBlink, 0) << "a period of 0 leaves the pit limiter steady off";
    EXPECT_FALSE(ControlEnabled(IdcProfileList));
    EXPECT_EQ(ActiveGame->Id, DefaultGameId);
    EXPECT_EQ(IdleShown, 0);

    // The retry starts it without loading the profile again.
    EXPECT_EQ(GamePoll(), (Entries{"command 8", "detect " + a, "start " + a + " shift 300"}));
    EXPECT_EQ(ActiveGame->Id, GameA);
    EXPECT_EQ(ControlText(MainWindow, IdcStatus), "Running");
    EXPECT_EQ(GameRunning, 1);

    // Game B: A's connection stops while A's profile is still loaded, then B's loads.
    EXPECT_EQ(GamePoll(), (Entries{"command 8", "detect " + b, "stop shift 300", "timer 1000 500", "timer 1001 200",
                                   "timer 1002 0", "start " + b + " shift 500"}));
    EXPECT_EQ(FuelLightBlink, 1) << "a fuel period of 0 keeps the fuel lights steady on";
    EXPECT_EQ(ActiveGame->Id, GameB);

    // B ends: the default record's start stops it (the stand-in only notes it); one tick later
    // the idle state shows again and B's profile stays loaded.
    EXPECT_EQ(GamePoll(), (Entries{"command 8", "detect 60", "start 60 shift 500"}));
    EXPECT_EQ(ActiveGame->Id, DefaultGameId);
    EXPECT_FALSE(ControlEnabled(IdcProfileList));
    EXPECT_EQ(GamePoll(), (Entries{"command 8", "detect 60", "clear outputs"}));
    EXPECT_EQ(ControlText(MainWindow, IdcStatus), "Idle");
    EXPECT_TRUE(ControlEnabled(IdcProfileList));
    EXPECT_EQ(ShiftLightsFrequency, 500u);
}

// The connection start writes its InSim waiting line only while LogInSimWaiting is set; this
// start notes whether it would have.
bool StartNotingTheInSimWait(GameRecord* game) {
    Note(LogInSimWaiting ? "InSim wait announced" : "InSim wait quiet");
    return StartFromScript(game);
}

struct ShellRetry : ShellLoop {
    ShellCalls notingTheWait = RecordingShellCalls;
    void SetUp() override {
        notingTheWait.StartGameConnection = StartNotingTheInSimWait;
        calls = &notingTheWait;
        ShellLoop::SetUp();
    }
};

TEST_F(ShellRetry, AStartThatFailsIsRetriedEveryTickAndAnnouncesTheInSimWaitOnce) {
    ASSERT_TRUE(Start());
    detectionScript = {GameA, GameA, GameA, DefaultGameId};
    startResults = {false, false, true, true};
    const std::string a = std::to_string(GameA);
    struct Step {
        std::string start;
        std::string wait;
    } steps[] = {{"start " + a + " shift 100 fails", "InSim wait announced"},
                 {"start " + a + " shift 100 fails", "InSim wait quiet"},
                 {"start " + a + " shift 100", "InSim wait quiet"},
                 {"start 60 shift 100", "InSim wait announced"}};
    for (const Step& step : steps) {
        (void)GamePoll();
        EXPECT_EQ(JournalOf("start "), Entries{step.start});
        EXPECT_EQ(JournalOf("InSim wait"), Entries{step.wait}) << step.start;
    }
    EXPECT_EQ(ActiveGame->Id, DefaultGameId);
}

TEST_F(ShellLoop, FlashTicksToggleTheirPhase) {
    ASSERT_TRUE(Start());
    for (uint8_t expected : {1, 0, 1}) {
        Tick(TimerShiftLightBlink);
        EXPECT_EQ(ShiftLightBlink, expected);
    }
    Tick(TimerVirtualAbsHold);
    EXPECT_EQ(VirtualAbsHold, 1);
    EXPECT_EQ(ShiftLightBlink, 1);
}

std::vector<std::string> HardwareMenuEntries() {
    std::vector<std::string> entries;
    HMENU menu = HardwareMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        entries.push_back(text);
    }
    return entries;
}

struct ShellHotPlug : ShellLoop {
    ShellCalls withRealDevices = RecordingShellCalls;
    void SetUp() override {
        withRealDevices.EnumerateDevices = EnumerateDevices;
        withRealDevices.RunHotPlugCheck = RunHotPlugCheck;
        withRealDevices.CloseAllDevices = CloseAllDevices;
        calls = &withRealDevices;
        ShellLoop::SetUp();
    }
};

TEST_F(ShellHotPlug, ACheckThatFindsTheHardwareLockTakenWaitsForTheNextTick) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(HardwareMenuEntries().empty());
    SimHidAdd(Interface(0x1DD2, 0x0103, "SLI-1", "SLI-PRO"));

    ClearJournal();
    EXPECT_EQ(SendMessageA(MainWindow, WM_DEVICECHANGE, DeviceArrivalEvent, 0), TRUE);
    EXPECT_EQ(Journal(), (Entries{"timer 6 0", "timer 2 500"}));

    // An update on another thread holds the hardware lock through the first tick.
    std::atomic<int> update{0};
    std::thread holder([&] {
        AcquireMutex(HardwareMutex, MutexWaitMs);
        update = 1;
        while (update != 2) Sleep(1);
        ReleaseMutexHandle(HardwareMutex);
    });
    while (update != 1) Sleep(1);
    ClearJournal();
    Tick(TimerHotPlug);
    EXPECT_EQ(Journal(), Entries{}) << "timer 2 keeps running, polling stays off";
    EXPECT_TRUE(HardwareMenuEntries().empty());
    update = 2;
    holder.join();

    ClearJournal();
    Tick(TimerHotPlug);
    EXPECT_EQ(HardwareMenuEntries(), (std::vector<std::string>{"0 | SLI-PRO (SLI-1)"}));
    EXPECT_EQ(DevicesReady, 1);
    std::vector<std::string> timers = JournalOf("timer ");
    EXPECT_EQ(timers, (Entries{"timer 2 0", "timer 6 10"}));
    EXPECT_EQ(ControlText(MainWindow, IdcWheel), "none") << "the device names were reset for the new enumeration";
}

TEST_F(ShellHotPlug, OtherDeviceEventsStartNoCheck) {
    ASSERT_TRUE(Start());
    ClearJournal();
    EXPECT_EQ(SendMessageA(MainWindow, WM_DEVICECHANGE, 0x0007, 0), TRUE);  // DBT_DEVNODES_CHANGED
    EXPECT_TRUE(Journal().empty());
}

}  // namespace
