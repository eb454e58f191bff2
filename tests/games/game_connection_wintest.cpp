// Game detection and the connection switch under Wine with real processes: the stand-in game
// copied under a game's executable name (OMSI 2 found through its folder), a start retried
// until the plug-in's mapping exists, a switch from one game straight to another, and the
// UDP and InSim kinds of the connection start.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "games/f1_packets.h"
#include "games/game_detection.h"
#include "games/game_udp_receiver.h"
#include "games/insim_client.h"
#include "games/outgauge_receiver.h"
#include "tests/games/connection_fixture.h"
#include "tests/games/udp_loopback.h"

namespace {

namespace fs = std::filesystem;

// The stand-in game process, started from a copy under a game's executable name.
struct StandInGame {
    PROCESS_INFORMATION process{};

    StandInGame() = default;
    StandInGame(const StandInGame&) = delete;
    StandInGame& operator=(const StandInGame&) = delete;
    ~StandInGame() { Stop(); }

    bool Start(const fs::path& exe) {
        const char* standIn = std::getenv("VORNELUX_STAND_IN_GAME");
        if (!standIn) {
            ADD_FAILURE() << "VORNELUX_STAND_IN_GAME is not set";
            return false;
        }
        std::error_code error;
        fs::create_directories(exe.parent_path(), error);
        if (!CopyFileA(standIn, exe.string().c_str(), FALSE)) return false;
        std::string command = "\"" + exe.string() + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        return CreateProcessA(exe.string().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process) != FALSE;
    }

    void Stop() {
        if (!process.hProcess) return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = PROCESS_INFORMATION{};
    }
};

size_t TableIndex(uint32_t id) {
    for (size_t i = 0; i < GameTable.size(); ++i)
        if (GameTable[i]->Id == id) return i;
    return 0;
}

uint32_t DetectedId() { return DetectRunningGame()->Id; }

bool Detects(uint32_t id) {
    return PumpUntil([id] { return DetectedId() == id; });
}

struct GameConnectionTest : ConnectionTest {
    ScopedTempDir games;

    void SetUp() override {
        ConnectionTest::SetUp();
        // Another test of the session may still run a game of its own.
        ASSERT_TRUE(Detects(DefaultGameId)) << "a supported game is already running";
    }

    fs::path GamePath(const char* relative) { return games.path / relative; }

    static void WriteProfile(const char* key, uint32_t shiftFrequency) {
        WriteFileText(std::string(key) + ".xml", "<config><lights><shiftlights frequency=\"" +
                                                     std::to_string(shiftFrequency) +
                                                     "\" flashbrackets=\"no\"/></lights></config>");
    }
};

struct DetectionCase {
    const char* executable;  // below the games folder
    uint32_t expectedId;
};

TEST_F(GameConnectionTest, FindsTheStandInUnderAGamesExecutableName) {
    const DetectionCase cases[] = {
        {"GSC.EXE", 4},
        {"Game Stock Car\\gsc.exe", 4},
        {"OMSI 2\\omsi.exe", GameIdOmsi2},
        {"OMSI\\omsi.exe", GameIdOmsi},
        {"XMR\\X-Motor Racing.exe", 47},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.executable);
        fittedRows.clear();
        StandInGame game;
        ASSERT_TRUE(game.Start(GamePath(c.executable)));
        EXPECT_TRUE(Detects(c.expectedId));
        EXPECT_EQ(selectedProfileRow, TableIndex(c.expectedId)) << "the detected game's row is selected";
        ASSERT_FALSE(fittedRows.empty());
        EXPECT_EQ(fittedRows.back(), TableIndex(c.expectedId));
        game.Stop();
        EXPECT_TRUE(Detects(DefaultGameId));
    }
    EXPECT_TRUE(Logged("6: Game detected"));
    EXPECT_TRUE(Logged("6: gsc.exe"));
    EXPECT_TRUE(Logged("6: x-motor racing.exe"));
}

// The first of the processes in the snapshot's own order.
uint32_t FirstInSnapshot(DWORD a, DWORD b) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD first = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !first; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == a || entry.th32ProcessID == b) first = entry.th32ProcessID;
    CloseHandle(snapshot);
    return first;
}

TEST_F(GameConnectionTest, TheFirstGameOfTheSnapshotWinsOverTableOrder) {
    StandInGame trucks, rfactor;  // table indexes 1 and 52
    ASSERT_TRUE(rfactor.Start(GamePath("rFactor.exe")));
    ASSERT_TRUE(trucks.Start(GamePath("amtrucks.exe")));
    uint32_t expected = FirstInSnapshot(rfactor.process.dwProcessId, trucks.process.dwProcessId) ==
                                rfactor.process.dwProcessId
                            ? 6
                            : GameIdAmericanTruck;
    EXPECT_TRUE(Detects(expected));
}

// Tick 3 of the main loop, as often as it takes or until the limit.
bool TickUntil(bool (*done)(), int ticks = 20) {
    for (int i = 0; i < ticks; ++i) {
        SwitchGameConnection();
        PumpMessages(50);
        if (done()) return true;
    }
    return false;
}

TEST_F(GameConnectionTest, AGameStartedBeforeItsPluginIsConnectedOnceTheMappingExists) {
    WriteProfile("krp", 250);
    GameRecord* kart = Game(GameIdKartRacingPro);
    CurrentTelemetry.Rpm = 77.0f;  // left by the game connected before
    CurrentTelemetry.DataValid = 1;
    StandInGame game;
    ASSERT_TRUE(game.Start(GamePath("Kart Racing Pro\\kart.exe")));
    ASSERT_TRUE(PumpUntil([] {
        SwitchGameConnection();
        return ActiveGame->Id == DefaultGameId && IdleShown == 0 && selectedProfileRow != NoProfileRow;
    }));
    DWORD handles = OpenHandleCount();
    for (int tick = 0; tick < 3; ++tick) {
        SwitchGameConnection();
        EXPECT_EQ(ActiveGame, GameTable[0]) << "not connected without the mapping";
        EXPECT_EQ(IdleShown, 0) << "the next tick retries";
        EXPECT_EQ(GameRunning, 0);
    }
    EXPECT_EQ(OpenHandleCount(), handles) << "a failed start leaves nothing open";
    EXPECT_EQ(TextsOf(IdcStatus).back(), "Waiting");
    EXPECT_EQ(ShiftLightsFrequency, 250u) << "the profile is loaded once the game is found";
    EXPECT_EQ(settingsShown, 1) << "and only once";
    EXPECT_EQ(CurrentTelemetry.Rpm, 0.0f) << "a new game's profile starts from a zeroed record";
    EXPECT_EQ(CurrentTelemetry.DataValid, 0);

    GameFixture plugin;
    ASSERT_TRUE(plugin.Create(*kart));
    SwitchGameConnection();
    EXPECT_EQ(ActiveGame, kart);
    EXPECT_EQ(GameRunning, 1);
    EXPECT_EQ(TextsOf(IdcStatus).back(), "Running");
    EXPECT_TRUE(PumpUntil([] {
        for (const EngineCallRecord& update : EngineUpdates())
            if (update.gameId == GameIdKartRacingPro && update.rpm == FixtureRpm) return true;
        return false;
    }));
    EXPECT_EQ(settingsShown, 1);

    game.Stop();  // the game ends: its connection stops, then the idle state shows
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == DefaultGameId; }));
    EXPECT_EQ(SharedMemory.Open, 0);
    ASSERT_TRUE(TickUntil([] { return IdleShown == 1; }));
    EXPECT_EQ(TextsOf(IdcStatus).back(), "Idle");
    EXPECT_EQ(TextsOf(IdcGame).back(), "none");
    EXPECT_EQ(TextsOf(IdcCar).back(), "none");
    bool enabled = false;
    ASSERT_TRUE(LastControlState(IdcProfileList, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(ShiftLightsFrequency, 250u) << "the game's profile stays loaded";
}

TEST_F(GameConnectionTest, ASwitchToAnotherGameStopsTheFirstBeforeItsProfileLoads) {
    WriteProfile("rfactor", 100);
    WriteProfile("ets2", 200);
    engineSendsCarName = true;  // the readers wait on the UI thread, as the engine's car name does
    GameRecord* first = Game(6);
    GameRecord* second = Game(GameIdEuroTruck2);
    GameFixture firstPlugin, secondPlugin;
    ASSERT_TRUE(firstPlugin.Create(*first));
    ASSERT_TRUE(secondPlugin.Create(*second));
    constexpr float SecondRpm = 2222.0f;
    secondPlugin.block.Write(LiveBlockFor(GameIdEuroTruck2, SecondRpm));
    firstPlugin.block.SignalEvery(2);
    secondPlugin.block.SignalEvery(2);

    StandInGame firstGame, secondGame;
    ASSERT_TRUE(firstGame.Start(GamePath("rFactor\\rFactor.exe")));
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == 6; }));
    ASSERT_TRUE(PumpUntil([] { return EngineUpdates().size() >= 20; }));

    ASSERT_TRUE(secondGame.Start(GamePath("ETS2\\eurotrucks2.exe")));
    firstGame.Stop();
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == GameIdEuroTruck2; }));
    ASSERT_TRUE(PumpUntil([] {
        std::vector<EngineCallRecord> updates = EngineUpdates();
        return std::count_if(updates.begin(), updates.end(),
                             [](const EngineCallRecord& u) { return u.gameId == GameIdEuroTruck2; }) >= 20;
    }));
    EXPECT_EQ(ShiftLightsFrequency, 200u);
    EXPECT_EQ(LoadedProfileIndex, TableIndex(GameIdEuroTruck2));
    EXPECT_EQ(settingsShown, 2);
    EXPECT_EQ(settingsShownWhileConnected, 0)
        << "the second profile loaded while the first game was connected";

    std::vector<EngineCallRecord> updates = EngineUpdates();
    auto secondStarted = std::find_if(updates.begin(), updates.end(),
                                      [](const EngineCallRecord& u) { return u.gameId == GameIdEuroTruck2; });
    ASSERT_NE(secondStarted, updates.end());
    for (auto it = updates.begin(); it != updates.end(); ++it) {
        // A reader of the first game still running would show up under the default record,
        // under the second game's settings or with the first game's block.
        EXPECT_TRUE(it->gameId == 6 || it->gameId == GameIdEuroTruck2) << it->gameId;
        if (it->gameId == 6) {
            EXPECT_EQ(it->shiftFrequency, 100u) << "the first game's reader ran under the new profile";
        }
        if (it >= secondStarted) {
            EXPECT_NE(it->gameId, 6u) << "a call of the first game after the second started";
            EXPECT_TRUE(it->rpm == SecondRpm || it->rpm == 0.0f) << it->rpm;
        }
    }
}

std::vector<std::pair<uint32_t, uint32_t>> timerRequests;  // id, period (0: stopped)

TEST_F(GameConnectionTest, WithNoGameTheFirstTickShowsTheIdleStateOnce) {
    ClearEngineCalls();
    SwitchGameConnection();
    SwitchGameConnection();
    EXPECT_EQ(TextsOf(IdcStatus), std::vector<std::string>{"Idle"});
    EXPECT_EQ(TextsOf(IdcGame), std::vector<std::string>{"none"});
    EXPECT_EQ(TextsOf(IdcCar), std::vector<std::string>{"none"});
    bool enabled = false;
    ASSERT_TRUE(LastControlState(IdcProfileList, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(LastControlState(IdcOutGaugePort, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(GameRunning, 0);
    EXPECT_EQ(LogInSimWaiting, 1);
    int clears = 0;
    for (const EngineCallRecord& call : engineCalls) clears += call.call == EngineCallClearOutputs;
    EXPECT_EQ(clears, 1) << "the outputs are switched off once, if pending";
}

TEST_F(GameConnectionTest, AFoundGameLoadsItsProfileOnceAndItsFlashPeriods) {
    WriteFileText("nkpro.xml", R"(<config><lights><shiftlights frequency="0" flashbrackets="no"/>
        <pitlights frequency="0"/><fuelempty percentage="10" frequency="300"/></lights></config>)");
    StartMainTimer(TimerShiftLightBlink, 150);  // running with the previous profile's periods
    StartMainTimer(TimerPitLightBlink, 150);
    ShiftLightBlink = 0;
    PitLightBlink = 1;
    timerRequests.clear();
    SetMainTimerHook([](uint32_t id, uint32_t period) { timerRequests.emplace_back(id, period); });

    GameRecord* netKar = Game(44);
    GameFixture plugin;
    ASSERT_TRUE(plugin.Create(*netKar));
    StandInGame game;
    ASSERT_TRUE(game.Start(GamePath("netKar PRO\\nks.exe")));
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == 44u; }));
    SetMainTimerHook(nullptr);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(LoadedProfileIndex, TableIndex(44));
    using Request = std::pair<uint32_t, uint32_t>;
    for (Request expected : {Request{TimerShiftLightBlink, 0}, Request{TimerPitLightBlink, 0},
                             Request{TimerFuelLightBlink, 300}, Request{TimerReadSharedMemory, 10}})
        EXPECT_NE(std::find(timerRequests.begin(), timerRequests.end(), expected), timerRequests.end())
            << expected.first << " " << expected.second;
    EXPECT_EQ(ShiftLightBlink, 1) << "a steady shift light is on";
    EXPECT_EQ(PitLightBlink, 0) << "a steady pit-limiter light is off";

    // The game found again after it ended connects without loading its profile again.
    ASSERT_TRUE(PumpUntil([] { return CurrentTelemetry.Rpm == FixtureRpm; }));
    game.Stop();
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == DefaultGameId; }));
    ASSERT_TRUE(game.Start(GamePath("netKar PRO\\nks.exe")));
    ASSERT_TRUE(TickUntil([] { return ActiveGame->Id == 44u; }));
    EXPECT_EQ(settingsShown, 1);
}

// ---- the UDP and InSim kinds, through the receivers' entry points

bool SawUpdate(uint32_t gameId, float rpm) {
    for (const EngineCallRecord& update : EngineUpdates())
        if (update.gameId == gameId && update.rpm == rpm) return true;
    return false;
}

PacketBytes OutGaugeDatagram(float rpm) {
    return PacketBytes(OutGaugePacketSize).PutText(4, "XRT", 4).Put<float>(16, rpm);
}

PacketBytes F12020TelemetryDatagram(float rpm) {
    constexpr size_t Body = 24, Element = 58, Cars = 22;
    PacketBytes p(Body + Cars * Element);
    p.Put<uint16_t>(0, 2020).Put<uint8_t>(5, 6).Put<uint32_t>(18, 1);  // car telemetry, player 0
    return p.Put<uint16_t>(Body + 16, static_cast<uint16_t>(rpm));
}

TEST_F(GameConnectionTest, AGameUdpStartResetsTheF1FrameAndWarnsOfABadPort) {
    OutSimPort = 70000;
    OutSimAddress = "127.0.0.1";
    LastF1Frame = 1234;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Connect(Game(GameIdF12020)));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "WARNING: Incorrect OutSim port specifiec, defaulting to 30000\n");
    EXPECT_EQ(LastF1Frame, 0u);
    EXPECT_NE(ReaderThreadHandle, nullptr);
    bool enabled = true;
    ASSERT_TRUE(LastControlState(IdcOutSimPort, enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(LastControlState(IdcOutGaugePort, enabled));
    EXPECT_TRUE(enabled);
    LoopbackSender game;  // a frame of 1, in order only after the reset
    ASSERT_TRUE(game.Send(DefaultConnectionPort, F12020TelemetryDatagram(9100.0f).Bytes));
    EXPECT_TRUE(PumpUntil([] { return SawUpdate(GameIdF12020, 9100.0f); }, 20000)) << "the receiver did not run";
    Disconnect();
    EXPECT_EQ(ReaderThreadHandle, nullptr);
}

TEST_F(GameConnectionTest, AnOutGaugeGameRunsItsReceiverUntilTheStop) {
    OutGaugePort = 30001;
    OutGaugeAddress = "127.0.0.1";
    LoopbackSender game;
    DWORD handles = OpenHandleCount();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Connect(Game(1)));  // BeamNG
        EXPECT_NE(ReaderThreadHandle, nullptr);
        bool enabled = true;
        ASSERT_TRUE(LastControlState(IdcOutGaugeAddress, enabled));
        EXPECT_FALSE(enabled);
        float rpm = 1000.0f + static_cast<float>(round);
        ASSERT_TRUE(game.Send(30001, OutGaugeDatagram(rpm).Bytes));
        EXPECT_TRUE(PumpUntil([rpm] { return SawUpdate(1, rpm); }, 20000)) << "the receiver did not run";
        Disconnect();
        EXPECT_EQ(ReaderThreadHandle, nullptr);
        EXPECT_FALSE(OutGaugeSocketOpen());
    }
    EXPECT_EQ(OpenHandleCount(), handles);
}

// A receiver that can't bind its socket or whose thread can't be created: the level-0 line, and
// the start still reports success (a retry would not mend it); the stop closes what is open.
TEST_F(GameConnectionTest, AReceiverThatCannotStartIsLoggedAndTheStartStillSucceeds) {
    const struct {
        uint32_t GameId;
        const char* SocketLine;
        const char* ThreadLine;
    } rows[] = {
        {1, "0: CRITICAL: Something went wrong when we tried to connect to OutGauge, exiting.",
         "0: CRITICAL: Failed to create OutGauge thread, exiting."},
        {GameIdForzaHorizon4, "0: CRITICAL: Something went wrong when we tried to connect to OutSim, exiting.",
         "0: CRITICAL: Failed to create OutSim thread, exiting."},
    };
    LoopbackReceiver holder;  // holds the port, so the receiver can't bind it
    OutGaugeAddress = OutSimAddress = "127.0.0.1";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.GameId);
        OutGaugePort = OutSimPort = holder.Port;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Connect(Game(row.GameId)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot bind socket.\n");
        EXPECT_TRUE(Logged(row.SocketLine));
        EXPECT_EQ(ReaderThreadHandle, nullptr);
        EXPECT_FALSE(OutGaugeSocketOpen() || GameUdpSocketOpen());
        Disconnect();

        OutGaugePort = OutSimPort = FreeLoopbackPort();
        FailThreadStartsForTests(true);
        EXPECT_TRUE(Connect(Game(row.GameId)));
        FailThreadStartsForTests(false);
        EXPECT_TRUE(Logged(row.ThreadLine));
        EXPECT_EQ(ReaderThreadHandle, nullptr);
        EXPECT_TRUE(OutGaugeSocketOpen() || GameUdpSocketOpen());
        Disconnect();
        EXPECT_FALSE(OutGaugeSocketOpen() || GameUdpSocketOpen());
    }
}

// The receiver waits without a time limit here: only closing its socket before the join lets
// the stop end without first waiting out the join's limit.
TEST_F(GameConnectionTest, AGameUdpStopClosesTheSocketBeforeItJoins) {
    OutSimAddress = "127.0.0.1";
    OutSimPort = FreeLoopbackPort();
    GameUdpWaitMs = 600000;
    ASSERT_TRUE(Connect(Game(GameIdForzaHorizon4)));
    ASSERT_NE(ReaderThreadHandle, nullptr);
    Sleep(100);  // the receiver is in its wait
    DWORD started = GetTickCount();
    Disconnect();
    DWORD tookMs = GetTickCount() - started;
    GameUdpWaitMs = 5000;
    EXPECT_LT(tookMs, ReaderJoinMs) << "the stop waited out a join";
    EXPECT_EQ(ReaderThreadHandle, nullptr);
    EXPECT_FALSE(GameUdpSocketOpen());
}

TEST_F(GameConnectionTest, AnInSimConnectionThatFailsIsLoggedAtTheFirstAttemptOnly) {
    InitInSimClient();
    InSimEnabled = 1;
    InSimAddress = "127.0.0.1";
    InSimPort = 29999;  // no game listens
    StandInGame game;
    ASSERT_TRUE(game.Start(GamePath("LFS\\LFS.exe")));
    ASSERT_TRUE(TickUntil([] { return LogInSimWaiting == 0; }));
    for (int tick = 0; tick < 3; ++tick) SwitchGameConnection();
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "0: Waiting for InSim to be connected. connect in-game using /insim 29999"),
              1);
    EXPECT_EQ(ActiveGame, GameTable[0]);
    EXPECT_EQ(ReaderThreadHandle, nullptr) << "no OutGauge receiver without InSim";
    bool enabled = true;
    ASSERT_TRUE(LastControlState(IdcInSimEnabled, enabled));
    EXPECT_FALSE(enabled);

    InSimEnabled = 0;  // without InSim the OutGauge receiver starts
    SwitchGameConnection();
    EXPECT_EQ(ActiveGame, Game(GameIdLiveForSpeed));
    EXPECT_NE(ReaderThreadHandle, nullptr);
    CloseInSimMutexAtExit();
}

TEST_F(GameConnectionTest, TheStopEndsAConnectedInSimClientByItsRunFlag) {
    InSimClient.Connected = 1;
    InSimClient.Run = 1;
    InSimClient.Thread = StartThread(InSimThreadMain, &InSimClient);
    ASSERT_NE(InSimClient.Thread, nullptr);
    DWORD threadId = GetThreadId(static_cast<HANDLE>(InSimClient.Thread));
    StopGameConnection();
    EXPECT_EQ(InSimClient.Thread, nullptr);
    EXPECT_EQ(InSimClient.Connected, 0);
    EXPECT_EQ(InSimClient.Run, 0);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (thread) {
        EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0))
            << "joined, not left running";
        CloseHandle(thread);
    }
    InSimClient.Run = 1;
}

}  // namespace
