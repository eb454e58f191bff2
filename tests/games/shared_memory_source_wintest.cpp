// The shared-memory source under Wine: every shared-memory game of the table connected to a
// fixture writer that publishes under the table's names, read on timer 4 or by the event
// thread, each read followed by one engine update; failed opens that leave nothing open; the
// pace of evented games; and a stop that never leaves a reader running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "tests/games/connection_fixture.h"

namespace {

using SharedMemorySourceTest = ConnectionTest;

bool ThreadHasEnded(DWORD threadId) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!thread) return true;
    bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

size_t UpdatesOfGame(uint32_t gameId) {
    size_t count = 0;
    for (const EngineCallRecord& update : EngineUpdates()) count += update.gameId == gameId;
    return count;
}

bool DecodedFixtureBlock(uint32_t gameId) {
    for (const EngineCallRecord& update : EngineUpdates())
        if (update.gameId == gameId && update.dataValid == 1 && std::fabs(update.rpm - FixtureRpm) < 0.01f)
            return true;
    return false;
}

TEST_F(SharedMemorySourceTest, EverySharedMemoryGameDeliversItsSamplesToTheEngine) {
    int games = 0;
    for (GameRecord* game : GameTable) {
        if (game->Kind != GameKindSharedMemory) continue;
        ++games;
        SCOPED_TRACE(game->DisplayName);
        GameFixture fixture;
        ASSERT_TRUE(fixture.Create(*game));
        if (fixture.block.event) fixture.block.SignalEvery(10);
        ClearEngineCalls();

        ASSERT_TRUE(Connect(game));
        bool decodes = !LiveBlockFor(game->Id).empty();
        EXPECT_TRUE(PumpUntil(
            [&] { return decodes ? DecodedFixtureBlock(game->Id) : UpdatesOfGame(game->Id) >= 3; }));
        Disconnect();

        std::vector<EngineCallRecord> updates = EngineUpdates();
        for (const EngineCallRecord& update : updates) EXPECT_EQ(update.gameId, game->Id);
        bool evented = game->HasDataEvent != 0;
        for (const EngineCallRecord& update : updates)
            EXPECT_EQ(update.thread == GetCurrentThreadId(), !evented) << "timer games run on the UI thread";
        PumpMessages(30);
        EXPECT_EQ(EngineUpdates().size(), updates.size()) << "no read after the stop";
        EXPECT_EQ(SharedMemory.Open, 0);
        EXPECT_EQ(ReaderThreadHandle, nullptr);
    }
    EXPECT_EQ(games, 29);
}

TEST_F(SharedMemorySourceTest, TheEventThreadDecodesOnlyWhatWasSignalled) {
    GameRecord* rfactor = Game(6);
    GameFixture fixture;
    ASSERT_TRUE(fixture.Create(*rfactor));
    ASSERT_TRUE(Connect(rfactor));
    ASSERT_TRUE(PumpUntil([] { return UpdatesOfGame(6) >= 2; }));
    for (const EngineCallRecord& update : EngineUpdates())
        EXPECT_EQ(update.dataValid, 0) << "nothing was published yet";

    fixture.block.Signal();
    EXPECT_TRUE(PumpUntil([] { return DecodedFixtureBlock(6); }));
}

TEST_F(SharedMemorySourceTest, AnEventedGameThatPublishesNothingStillGetsTenUpdatesASecond) {
    for (uint32_t id : {6u, 53u, GameIdNascar2003}) {
        GameRecord* game = Game(id);
        SCOPED_TRACE(game->DisplayName);
        GameFixture fixture;  // mapping and event exist, nothing is ever signalled
        ASSERT_TRUE(fixture.Create(*game));
        ASSERT_TRUE(Connect(game));
        EXPECT_EQ(SharedMemory.Open, id == GameIdNascar2003 ? 0 : 1)
            << "NASCAR 2003 Season has no block to open";
        ASSERT_TRUE(PumpUntil([&] { return UpdatesOfGame(id) >= 1; }));
        ClearEngineCalls();
        PumpMessages(1000);
        size_t updates = UpdatesOfGame(id);
        EXPECT_GE(updates, 5u);
        EXPECT_LE(updates, 20u);
        Disconnect();
    }
}

TEST_F(SharedMemorySourceTest, TheOmsiEventIsResetAfterEachRead) {
    GameRecord* omsi = Game(GameIdOmsi2);
    GameFixture fixture;  // a manual-reset event, set once and left set, as the OMSI plug-in does
    ASSERT_TRUE(fixture.Create(*omsi));
    fixture.block.Signal();
    ASSERT_TRUE(Connect(omsi));
    ASSERT_TRUE(PumpUntil([] { return DecodedFixtureBlock(GameIdOmsi2); }));
    EXPECT_EQ(WaitForSingleObject(fixture.block.event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ClearEngineCalls();
    PumpMessages(500);
    EXPECT_LE(UpdatesOfGame(GameIdOmsi2), 10u) << "a reader that cannot reset the event spins";
    EXPECT_GE(UpdatesOfGame(GameIdOmsi2), 2u);
}

TEST_F(SharedMemorySourceTest, AFailedOpenClosesWhatItOpenedAndIsRetried) {
    GameRecord* rfactor = Game(6);
    GameRecord* ac = Game(GameIdAssettoCorsa);
    {  // warm up what the first opening of a mapping keeps for the process
        GameFixture fixture;
        ASSERT_TRUE(fixture.Create(*rfactor));
        ASSERT_TRUE(Connect(rfactor));
        PumpMessages(50);
        Disconnect();
    }
    ClearEngineCalls();
    FixtureWriter mappingOnly, acPhysics, acStatic;
    ASSERT_TRUE(mappingOnly.CreateMapping(rfactor->MappingName, 4096));
    ASSERT_TRUE(acPhysics.CreateMapping(ac->MappingName, 4096));
    ASSERT_TRUE(acStatic.CreateMapping("acpmf_static", 4096));
    DWORD before = OpenHandleCount();
    ASSERT_GT(before, 0u);

    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(Connect(rfactor)) << "the event does not exist";
        EXPECT_FALSE(Connect(ac)) << "the graphics page does not exist";
        EXPECT_FALSE(Connect(Game(GameIdKartRacingPro))) << "the mapping does not exist";
    }
    EXPECT_EQ(OpenHandleCount(), before);
    EXPECT_EQ(SharedMemory.Open, 0);
    EXPECT_TRUE(Logged("0: Error opening MMF event"));
    EXPECT_TRUE(Logged("0: Error opening second MMF"));
    EXPECT_TRUE(Logged("0: Error opening MMF"));
    EXPECT_TRUE(Logged("6: Opened up second MMF view"));
    EXPECT_TRUE(Logged("4: Size of Memory: 1784"));
    PumpMessages(30);
    EXPECT_TRUE(EngineUpdates().empty()) << "a failed start reads nothing";

    // The plug-in creates its event later: the next attempt connects.
    ASSERT_TRUE(mappingOnly.CreateDataEvent(rfactor->EventName, false));
    mappingOnly.Write(LiveBlockFor(6));
    mappingOnly.Signal();
    ASSERT_TRUE(Connect(rfactor));
    EXPECT_TRUE(PumpUntil([] { return DecodedFixtureBlock(6); }));
}

// The handle tests below are only as strict as the probe: it must see each kind of handle a
// source opens and not the event a contended runtime mutex keeps.
TEST_F(SharedMemorySourceTest, TheHandleProbeCountsWhatASourceCanLeave) {
    DWORD before = OpenHandleCount();
    std::mutex contended;
    contended.lock();
    std::thread waiter([&] { std::lock_guard<std::mutex> hold(contended); });
    Sleep(100);
    contended.unlock();
    waiter.join();
    EXPECT_EQ(OpenHandleCount(), before) << "the runtime's lock event is not a source's";

    HANDLE named = CreateEventA(nullptr, FALSE, FALSE, "Local\\HandleProbeEvent");
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    ASSERT_TRUE(named && mapping && thread);
    EXPECT_EQ(OpenHandleCount(), before + 3);
    for (HANDLE handle : {named, mapping, thread}) CloseHandle(handle);
    EXPECT_EQ(OpenHandleCount(), before);
}

TEST_F(SharedMemorySourceTest, StopAndRestartLeaveNoHandleBehind) {
    std::vector<GameRecord*> games{Game(6),
                                   Game(53),
                                   Game(GameIdKartRacingPro),
                                   Game(GameIdAssettoCorsaCompetizione),
                                   Game(GameIdNascar2003),
                                   Game(GameIdOmsi)};
    std::vector<GameFixture> fixtures(games.size());
    for (size_t i = 0; i < games.size(); ++i) {
        ASSERT_TRUE(fixtures[i].Create(*games[i]));
        if (fixtures[i].block.event) fixtures[i].block.SignalEvery(10);
    }
    auto cycle = [&] {
        for (GameRecord* game : games) {
            ClearEngineCalls();
            ASSERT_TRUE(Connect(game));
            ASSERT_TRUE(PumpUntil([&] { return UpdatesOfGame(game->Id) >= 2; })) << game->DisplayName;
            Disconnect();
        }
    };
    cycle();
    DWORD before = OpenHandleCount();
    ASSERT_GT(before, 0u);
    for (int round = 0; round < 3; ++round) cycle();
    EXPECT_EQ(OpenHandleCount(), before);
}

TEST_F(SharedMemorySourceTest, AStopWaitsForAReaderThatIsSendingToTheMainWindow) {
    engineSendsCarName = true;
    GameRecord* rfactor = Game(GameIdRFactorPro);
    GameFixture fixture;
    ASSERT_TRUE(fixture.Create(*rfactor));
    fixture.block.SignalEvery(2);
    for (int round = 0; round < 5; ++round) {
        ClearEngineCalls();
        ASSERT_TRUE(Connect(rfactor));
        ASSERT_TRUE(PumpUntil([] { return DecodedFixtureBlock(GameIdRFactorPro); }));
        DWORD reader = EngineUpdates().back().thread;
        Disconnect();
        EXPECT_TRUE(ThreadHasEnded(reader)) << "the view was closed under a running reader";
        EXPECT_EQ(SharedMemory.SharedMemoryView, nullptr);
    }
    EXPECT_FALSE(Logged("0: WARNING: Telemetry thread did not end within 1000 ms, waiting for it."));
    EXPECT_FALSE(TextsOf(IdcCar).empty()) << "the reader's messages were answered";
}

TEST_F(SharedMemorySourceTest, AMappingSmallerThanTheGamesLayoutGivesNoDataAndOneWarningPerConnection) {
    GameRecord* raceroom = Game(GameIdRaceRoom);
    GameFixture fixture;
    ASSERT_TRUE(fixture.Create(*raceroom, 4096));  // the game's layout holds 39320 bytes
    for (int connection = 0; connection < 2; ++connection) {
        ClearEngineCalls();
        CurrentTelemetry.DataValid = 1;
        ASSERT_TRUE(Connect(raceroom));
        ASSERT_TRUE(PumpUntil([] { return UpdatesOfGame(GameIdRaceRoom) >= 5; }));
        Disconnect();
        for (const EngineCallRecord& update : EngineUpdates()) EXPECT_EQ(update.dataValid, 0);
    }
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "0: WARNING: Shared memory \"$R3E\" is smaller than the game's layout: 4096 bytes, "
                         "no data read"),
              2);
}

TEST_F(SharedMemorySourceTest, AProjectCarsBlockOfAnotherVersionIsNotReadAndSaysSo) {
    GameRecord* pcars = Game(GameIdProjectCars);
    GameFixture fixture;
    ASSERT_TRUE(fixture.Create(*pcars));
    fixture.block.Write(LiveProjectCarsPage(FixtureRpm).Put<uint32_t>(0, 6).Bytes);
    CurrentTelemetry.DataValid = 1;
    ASSERT_TRUE(Connect(pcars));
    auto mismatches = [] {
        std::vector<std::string> texts = TextsOf(IdcStatus);
        return std::count(texts.begin(), texts.end(), "Version mismatch");
    };
    EXPECT_TRUE(PumpUntil([&] { return mismatches() >= 3; })) << "shown at every read";
    Disconnect();
    for (const EngineCallRecord& update : EngineUpdates()) EXPECT_EQ(update.dataValid, 0);
    EXPECT_FALSE(DecodedFixtureBlock(GameIdProjectCars));
}

TEST_F(SharedMemorySourceTest, TheConnectionStartShowsWaitingAndTheGame) {
    GameRecord* kart = Game(GameIdKartRacingPro);
    GameFixture fixture;
    ASSERT_TRUE(fixture.Create(*kart));
    ASSERT_TRUE(Connect(kart));
    EXPECT_EQ(TextsOf(IdcStatus), std::vector<std::string>{"Waiting"});
    EXPECT_EQ(TextsOf(IdcGame), std::vector<std::string>{"Kart Racing Pro"});
    bool enabled = true;
    ASSERT_TRUE(LastControlState(IdcProfileList, enabled));
    EXPECT_FALSE(enabled);
    for (uint32_t id : {IdcInSimAddress, IdcInSimPort, IdcOutGaugePort, IdcOutSimAddress}) {
        ASSERT_TRUE(LastControlState(id, enabled)) << id;
        EXPECT_TRUE(enabled) << id;
    }
}

}  // namespace
