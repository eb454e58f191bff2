// The OutGauge and game-UDP receivers under Wine: a loopback sender feeds each receiver
// thread, and the engine's call observer sees the samples, the time-outs and the socket errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "games/game_connection.h"
#include "games/game_table.h"
#include "games/game_udp_receiver.h"
#include "games/outgauge_receiver.h"
#include "tests/games/engine_calls.h"
#include "tests/games/packet_bytes.h"
#include "tests/games/udp_loopback.h"

namespace {

constexpr const char* TimeoutLine = "4: Socket timeout";
constexpr const char* ExceptionLine = "4: Socket exception";
constexpr const char* UnknownPacketLine =
    "0: WARNING: Received unknown packet on the OutGauge socket. This should not happen.";
constexpr uint32_t NoTimeoutMs = 600000;  // a wait that never ends within a test
constexpr uint32_t ShortWaitMs = 20;

// True once the condition holds; false when it still does not after a generous time, which
// only a broken receiver ever needs.
template <typename Condition>
bool Eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool HasUpdateWithRpm(const std::vector<EngineCallSeen>& calls, float rpm) {
    for (const EngineCallSeen& seen : calls)
        if (seen.Call == EngineCallUpdate && seen.Rpm == rpm) return true;
    return false;
}

// A clear-outputs call after the last update, as a time-out or a rejected datagram gives.
bool ClearedAfterLastUpdate(const std::vector<EngineCallSeen>& calls) {
    return !calls.empty() && calls.back().Call == EngineCallClearOutputs && CountCalls(calls, EngineCallUpdate) > 0;
}

size_t CountLogged(const std::string& line) {
    std::vector<std::string> lines = LogLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

PacketBytes OutGaugePacket(float rpm, size_t length = OutGaugePacketSize) {
    PacketBytes p(length);
    p.PutText(4, "XRT", 4).Put<uint8_t>(10, 3).Put<float>(12, 40.0f).Put<float>(16, rpm);
    return p;
}

struct ReceiverTest : ReceiverEngineTest {
    LoopbackSender sender;
    uint16_t port = 0;
    std::future<uint32_t> thread;
    GameRecord decoy{};  // ActiveGame while the receiver runs: the start has not returned yet

    void SetUp() override {
        ReceiverEngineTest::SetUp();
        GameRunning = 0;
        TelemetryThreadRun = 1;
        decoy.Id = DefaultGameId;
        ActiveGame = &decoy;
        port = FreeLoopbackPort();
    }
    void TearDown() override {
        TelemetryThreadRun = 0;
        CloseOutGaugeSocket();
        CloseGameUdpSocket();
        if (thread.valid()) thread.wait();
        OutGaugeWaitMs = 1000;
        GameUdpWaitMs = 5000;
        ReceiverEngineTest::TearDown();
    }
    void StartOutGauge(uint32_t waitMs) {
        OutGaugeWaitMs = waitMs;
        ASSERT_TRUE(OpenOutGaugeSocket("127.0.0.1", port));
        thread = std::async(std::launch::async, [] { return OutGaugeReceiveThread(nullptr); });
    }
    void StartGameUdp(GameRecord* game, uint32_t waitMs) {
        GameUdpWaitMs = waitMs;
        ASSERT_TRUE(OpenGameUdpSocket("127.0.0.1", port));
        thread = std::async(std::launch::async, [game] { return OutSimReceiveThread(game); });
    }
    // A row of a table starts from what a fresh connection start finds, however the previous
    // row's thread ended: by the run flag between two receives (the record left live, the
    // outputs pending) or by the socket's close during a wait (both cleared).
    void StartGameUdpRow(GameRecord* game) {
        engine.Clear();
        std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
        ResetTelemetryEngineForTests();
        GameRunning = 0;
        LastF1Frame = 0;
        TelemetryThreadRun = 1;
        StartGameUdp(game, NoTimeoutMs);
    }
    void StopGameUdpRow() {
        TelemetryThreadRun = 0;
        CloseGameUdpSocket();
        ASSERT_TRUE(ThreadEnded());
        EXPECT_EQ(thread.get(), 0u);
    }
    bool ThreadEnded() { return thread.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }
    bool Send(const PacketBytes& packet) { return sender.Send(port, packet.data(), packet.size()); }
    bool SendEmpty() { return sender.Send(port, nullptr, 0); }
    bool WaitForUpdate(float rpm) {
        return engine.WaitUntil([rpm](const std::vector<EngineCallSeen>& calls) { return HasUpdateWithRpm(calls, rpm); });
    }
    bool WaitForClearAfterUpdate() { return engine.WaitUntil(ClearedAfterLastUpdate); }
    static bool NotLive() { return GameRunning == 0 && CurrentTelemetry.DataValid == 0; }
};

TEST_F(ReceiverTest, OutGaugeDatagramsOfBothSizesReachTheEngine) {
    StartOutGauge(NoTimeoutMs);
    ASSERT_TRUE(Send(OutGaugePacket(6500.0f)));
    ASSERT_TRUE(WaitForUpdate(6500.0f));
    ASSERT_TRUE(Send(OutGaugePacket(7000.0f, OutGaugePacketWithIdSize)));
    ASSERT_TRUE(WaitForUpdate(7000.0f));

    std::vector<EngineCallSeen> calls = engine.Snapshot();
    ASSERT_EQ(calls.size(), 2u);
    for (const EngineCallSeen& seen : calls) {
        EXPECT_EQ(seen.DataValid, 1);
        EXPECT_EQ(seen.GameRunning, 1);
        EXPECT_EQ(seen.VehicleName, "XRT");
    }
    EXPECT_EQ(CurrentTelemetry.GearCode, 3);
    EXPECT_FLOAT_EQ(CurrentTelemetry.Speed, 40.15f);
}

// A datagram of another size, also one longer than the 512-byte buffer, is skipped with the
// warning; the receiver goes on.
TEST_F(ReceiverTest, OutGaugeSkipsDatagramsOfOtherSizes) {
    StartOutGauge(NoTimeoutMs);
    ASSERT_TRUE(Send(OutGaugePacket(1111.0f, 100)));
    ASSERT_TRUE(Send(OutGaugePacket(2222.0f, 600)));
    ASSERT_TRUE(Send(OutGaugePacket(3333.0f)));
    ASSERT_TRUE(WaitForUpdate(3333.0f));

    std::vector<EngineCallSeen> calls = engine.Snapshot();
    EXPECT_EQ(calls.size(), 1u) << "a skipped datagram reached the engine";
    EXPECT_EQ(CountLogged(UnknownPacketLine), 2u);
}

TEST_F(ReceiverTest, OutGaugeEmptyDatagramCountsAsATimeout) {
    StartOutGauge(NoTimeoutMs);
    ASSERT_TRUE(Send(OutGaugePacket(6500.0f)));
    ASSERT_TRUE(WaitForUpdate(6500.0f));
    ASSERT_TRUE(SendEmpty());
    ASSERT_TRUE(WaitForClearAfterUpdate());
    EXPECT_TRUE(Eventually(NotLive));
    EXPECT_TRUE(Eventually([] { return Logged(TimeoutLine); }));
    EXPECT_EQ(engine.AllOffCommands(), 1u);

    ASSERT_TRUE(Send(OutGaugePacket(6600.0f)));
    ASSERT_TRUE(WaitForUpdate(6600.0f)) << "live again with the next datagram";
    EXPECT_EQ(GameRunning, 1);
}

TEST_F(ReceiverTest, OutGaugeTimeoutSwitchesOffAndClearsTheLiveFlags) {
    StartOutGauge(ShortWaitMs);
    ASSERT_TRUE(Send(OutGaugePacket(6500.0f)));
    ASSERT_TRUE(WaitForUpdate(6500.0f));
    ASSERT_TRUE(WaitForClearAfterUpdate());
    EXPECT_TRUE(Eventually(NotLive));
    EXPECT_TRUE(Eventually([] { return Logged(TimeoutLine); }));
    EXPECT_GE(engine.AllOffCommands(), 1u);
}

// The connection stop closes the socket under a thread that still waits: the outputs go off
// and the live flags are cleared before the thread ends.
TEST_F(ReceiverTest, OutGaugeSocketClosedUnderTheThreadEndsItNotLive) {
    StartOutGauge(NoTimeoutMs);
    ASSERT_TRUE(Send(OutGaugePacket(6500.0f)));
    ASSERT_TRUE(WaitForUpdate(6500.0f));
    CloseOutGaugeSocket();
    EXPECT_FALSE(OutGaugeSocketOpen());
    ASSERT_TRUE(ThreadEnded());
    EXPECT_EQ(thread.get(), 0u);

    std::vector<EngineCallSeen> calls = engine.Snapshot();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().Call, EngineCallClearOutputs);
    EXPECT_EQ(engine.AllOffCommands(), 1u) << "the outputs were left on";
    EXPECT_TRUE(NotLive());
    EXPECT_EQ(TelemetryThreadRun, 0);
    EXPECT_TRUE(Logged(ExceptionLine));
}

TEST_F(ReceiverTest, ClearedRunFlagEndsTheThreadAfterItsWait) {
    StartOutGauge(ShortWaitMs);
    TelemetryThreadRun = 0;
    ASSERT_TRUE(ThreadEnded());
    EXPECT_EQ(thread.get(), 0u);
    EXPECT_TRUE(OutGaugeSocketOpen()) << "the socket is the connection stop's to close";
}

TEST_F(ReceiverTest, SocketThatCannotBindIsReportedAndLeavesNothingOpen) {
    {
        WinsockUse own;
        LoopbackReceiver holder;  // the port is taken
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OpenOutGaugeSocket("127.0.0.1", holder.Port));
        EXPECT_FALSE(OpenGameUdpSocket("127.0.0.1", holder.Port));
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "Cannot bind socket.\nCannot bind socket.\n");
        EXPECT_FALSE(OutGaugeSocketOpen());
        EXPECT_FALSE(GameUdpSocketOpen());
        CloseOutGaugeSocket();
        CloseGameUdpSocket();
        SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(probe, INVALID_SOCKET) << "a failed open or a close ended a use that was not its own";
        closesocket(probe);
    }
    // The sender of the fixture still holds its use; take it away and nothing may be left.
    closesocket(sender.Socket);
    sender.Socket = INVALID_SOCKET;
    if (sender.Library.Started) WSACleanup();
    sender.Library.Started = false;
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_EQ(probe, INVALID_SOCKET) << "a failed open left its use of the library behind";
    if (probe != INVALID_SOCKET) closesocket(probe);
}

// Game UDP: each datagram is decoded by the game the thread was started for, whatever
// ActiveGame says meanwhile.
struct GameUdpRow {
    const char* Name;
    uint32_t GameId;
    PacketBytes Datagram;
    float Rpm;
    const char* VehicleName;
    std::optional<PacketBytes> Before = std::nullopt;  // what the game sends first to be live
};

PacketBytes ForzaMotorsportDatagram() {
    PacketBytes p(311);
    p.Put<int32_t>(0, 1).Put<float>(8, 8000.0f).Put<float>(16, 5000.0f);
    p.Put<int32_t>(212, 34).Put<int32_t>(216, 12);
    p.Put<uint8_t>(232 + 75, 3);
    return p;
}

PacketBytes CodemastersDatagram() {
    PacketBytes p(264);
    p.Put<float>(132, 3.0f).Put<float>(148, 420.0f);  // rpm / 10
    return p;
}

constexpr size_t F12019Body = 23;
constexpr uint8_t F12019Player = 2;

// An F1 2019 datagram of one packet kind with an element of that size for each of the 20 cars.
PacketBytes F12019Datagram(uint8_t packetId, size_t element, uint32_t frame) {
    PacketBytes p(F12019Body + 20 * element);
    p.Put<uint16_t>(0, 2019).Put<uint8_t>(5, packetId).Put<uint64_t>(6, 77).Put<uint32_t>(18, frame);
    p.Put<uint8_t>(22, F12019Player);
    return p;
}

PacketBytes F12019TelemetryDatagram(uint32_t frame, uint16_t rpm) {
    constexpr size_t Element = 66;
    return F12019Datagram(6, Element, frame).Put<uint16_t>(F12019Body + F12019Player * Element + 16, rpm);
}

// The lap data is what makes an F1 record valid; the telemetry packet alone leaves it not live.
PacketBytes F12019LapDataDatagram(uint32_t frame) { return F12019Datagram(2, 41, frame); }

TEST_F(ReceiverTest, GameUdpDecodesByTheGameItWasStartedFor) {
    const GameUdpRow rows[] = {
        {"Forza Motorsport 7", GameIdForzaMotorsport7, ForzaMotorsportDatagram(), 5000.0f, "car_12_34"},
        {"DiRT Rally", 20, CodemastersDatagram(), 4200.0f, ""},
        {"F1 2019", GameIdF12019, F12019TelemetryDatagram(1, 11000), 11000.0f, ""},
    };
    for (const GameUdpRow& row : rows) {
        SCOPED_TRACE(row.Name);
        GameRecord game{};
        game.Id = row.GameId;
        decoy.Id = row.GameId == GameIdForzaMotorsport7 ? GameIdF12019 : GameIdForzaMotorsport7;
        StartGameUdpRow(&game);
        ASSERT_TRUE(Send(row.Datagram));
        ASSERT_TRUE(WaitForUpdate(row.Rpm));
        EXPECT_EQ(engine.Snapshot().back().VehicleName, row.VehicleName);
        EXPECT_EQ(engine.Snapshot().back().GameRunning, 1);
        StopGameUdpRow();
    }
}

TEST_F(ReceiverTest, GameUdpOutOfOrderF1FrameCountsAsATimeout) {
    GameRecord game{};
    game.Id = GameIdF12019;
    LastF1Frame = 0;
    StartGameUdp(&game, NoTimeoutMs);
    ASSERT_TRUE(Send(F12019LapDataDatagram(100)));
    ASSERT_TRUE(Send(F12019TelemetryDatagram(100, 9000)));
    ASSERT_TRUE(WaitForUpdate(9000.0f));
    EXPECT_EQ(CountCalls(engine.Snapshot(), EngineCallClearOutputs), 0u) << "the game was not live";
    ASSERT_TRUE(Send(F12019TelemetryDatagram(99, 9100)));
    ASSERT_TRUE(WaitForClearAfterUpdate());
    EXPECT_TRUE(Eventually(NotLive));
    EXPECT_EQ(engine.AllOffCommands(), 1u);
    EXPECT_TRUE(Eventually([] { return Logged(TimeoutLine); }));
    EXPECT_FALSE(HasUpdateWithRpm(engine.Snapshot(), 9100.0f));
    ASSERT_TRUE(Send(F12019TelemetryDatagram(101, 9200)));
    ASSERT_TRUE(WaitForUpdate(9200.0f));
}

// A stray datagram too short to be read (a Forza one shorter than its sled, an F1 one shorter
// than its header) is ignored: no time-out, the outputs stay on.
TEST_F(ReceiverTest, GameUdpShortStrayDatagramsKeepTheGameLive) {
    const GameUdpRow rows[] = {
        {"Forza Motorsport 7", GameIdForzaMotorsport7, ForzaMotorsportDatagram(), 5000.0f, "car_12_34"},
        {"F1 2019", GameIdF12019, F12019TelemetryDatagram(1, 11000), 11000.0f, "", F12019LapDataDatagram(1)},
    };
    for (const GameUdpRow& row : rows) {
        SCOPED_TRACE(row.Name);
        GameRecord game{};
        game.Id = row.GameId;
        StartGameUdpRow(&game);
        if (row.Before) {
            ASSERT_TRUE(Send(*row.Before));
        }
        ASSERT_TRUE(Send(row.Datagram));
        ASSERT_TRUE(WaitForUpdate(row.Rpm));
        const size_t live = engine.Snapshot().size();
        ASSERT_EQ(CountCalls(engine.Snapshot(), EngineCallUpdate), live) << "the game was not live";
        ASSERT_TRUE(Send(row.Datagram.Truncated(row.GameId == GameIdF12019 ? 22 : 231)));
        ASSERT_TRUE(engine.WaitUntil([live](const std::vector<EngineCallSeen>& calls) { return calls.size() > live; }));
        std::vector<EngineCallSeen> calls = engine.Snapshot();
        ASSERT_EQ(calls.size(), live + 1);
        EXPECT_EQ(calls.back().Call, EngineCallUpdate) << "the stray datagram counted as a time-out";
        EXPECT_EQ(calls.back().GameRunning, 1);
        EXPECT_EQ(calls.back().DataValid, 1);
        EXPECT_EQ(calls.back().Rpm, row.Rpm) << "the record stays as it was";
        EXPECT_EQ(engine.AllOffCommands(), 0u);
        StopGameUdpRow();
    }
}

TEST_F(ReceiverTest, GameUdpTimeoutAndEmptyDatagramSwitchOffAndClearTheLiveFlags) {
    GameRecord game{};
    game.Id = 20;
    StartGameUdp(&game, NoTimeoutMs);
    ASSERT_TRUE(Send(CodemastersDatagram()));
    ASSERT_TRUE(WaitForUpdate(4200.0f));
    ASSERT_TRUE(SendEmpty());
    ASSERT_TRUE(WaitForClearAfterUpdate());
    EXPECT_TRUE(Eventually(NotLive));

    GameUdpWaitMs = ShortWaitMs;  // read at each receive
    ASSERT_TRUE(Send(CodemastersDatagram().Put<float>(148, 430.0f)));
    ASSERT_TRUE(WaitForUpdate(4300.0f));
    ASSERT_TRUE(WaitForClearAfterUpdate());
    EXPECT_TRUE(Eventually(NotLive));
    EXPECT_TRUE(Eventually([] { return CountLogged(TimeoutLine) >= 2; }));
}

TEST_F(ReceiverTest, GameUdpKeepsItsBufferBetweenDatagrams) {
    GameRecord game{};
    game.Id = 20;
    StartGameUdp(&game, NoTimeoutMs);
    PacketBytes longer(1289);
    for (size_t i = 0; i < longer.size(); ++i) longer.Bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    longer.Put<float>(148, 6100.0f);
    ASSERT_TRUE(Send(longer));
    ASSERT_TRUE(WaitForUpdate(6100.0f));
    ASSERT_TRUE(Send(CodemastersDatagram()));
    ASSERT_TRUE(WaitForUpdate(4200.0f));
    EXPECT_EQ(std::memcmp(GameUdpReceiveBuffer + 264, longer.data() + 264, 1289 - 264), 0);
}

TEST_F(ReceiverTest, GameUdpSocketClosedUnderTheThreadEndsIt) {
    GameRecord game{};
    game.Id = 20;
    StartGameUdp(&game, NoTimeoutMs);
    ASSERT_TRUE(Send(CodemastersDatagram()));
    ASSERT_TRUE(WaitForUpdate(4200.0f));
    CloseGameUdpSocket();
    ASSERT_TRUE(ThreadEnded());
    EXPECT_EQ(thread.get(), 0u);
    EXPECT_EQ(engine.AllOffCommands(), 1u);
    EXPECT_TRUE(NotLive());
    EXPECT_TRUE(Logged(ExceptionLine));
}

}  // namespace
