// The InSim client under Wine against a strict fake game on 127.0.0.1: the handshake and its
// version check, the framing of the byte stream with the keep-alive answers, the client thread
// filling the player table through a Live for Speed connection start, the settings lock's
// time-out path, and the one close of the connection however the thread and the stop meet.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "games/insim_client.h"
#include "games/outgauge_receiver.h"
#include "settings/insim_players.h"
#include "tests/games/connection_fixture.h"
#include "tests/games/fake_insim_server.h"
#include "tests/support/test_mutexes.h"

namespace {

constexpr const char* Password = "s3cret-pw";
constexpr const char* ThreadLateLine = "WARNING: InSim thread did not finish correctly.";
constexpr uint32_t NoTimeoutMs = 600000;  // a wait that never ends within a test

bool ThreadEnded(ThreadHandle thread, DWORD limitMs = 20000) {
    return WaitForSingleObject(static_cast<HANDLE>(thread), limitMs) == WAIT_OBJECT_0;
}

// The player's entry as the engine would read it, under the settings lock.
bool PlayerUnderLock(uint8_t id, InSimPlayerTime& entry) {
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) return false;
    auto found = InSimPlayerTimes.find(id);
    bool known = found != InSimPlayerTimes.end();
    if (known) entry = found->second;
    ReleaseMutexHandle(wConfMutex);
    return known;
}

bool PlayerIs(uint8_t id, uint32_t lapMs, uint32_t splitMs, uint32_t lap, uint32_t position, uint8_t flags) {
    InSimPlayerTime e;
    return PlayerUnderLock(id, e) && e.LastLapMs == lapMs && e.LastSplitMs == splitMs && e.LapNumber == lap &&
           e.RacePosition == position && e.CarFlags == flags;
}

template <typename Done>
bool Eventually(Done done, DWORD limitMs = 20000) {
    DWORD started = GetTickCount();
    while (!done()) {
        if (GetTickCount() - started > limitMs) return false;
        Sleep(5);
    }
    return true;
}

// Ends whatever a test left of the client and gives it a fresh start.
void ResetClient() {
    InSimClient.Run = 0;
    InSimTcpClose();
    if (InSimClient.Thread) JoinThread(InSimClient.Thread, JoinWithoutLimit);
    CloseThread(InSimClient.Thread);
    InSimClient.Connected = 0;
    InitInSimClient();
    InSimPlayerTimes.clear();
}

// No use of the socket library is left: the next socket can't be created.
bool NoSocketLibraryUseLeft() {
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) return WSAGetLastError() == WSANOTINITIALISED;
    closesocket(probe);
    return false;
}

// ---- the transport, driven by the test itself

struct InSimTransportTest : ::testing::Test {
    void SetUp() override {
        UseTestMutexes();
        ResetClient();
    }
    void TearDown() override {
        ResetClient();
        CloseInSimMutexAtExit();
    }

    // Configures and connects; what it printed on the standard output stream.
    static std::string Connect(uint16_t port, bool& connected, const char* host = "127.0.0.1") {
        testing::internal::CaptureStdout();
        InSimConfigure(host, port, Password);
        connected = InSimConnect();
        return testing::internal::GetCapturedStdout();
    }
    static std::string CurrentPacket() {
        return std::string(reinterpret_cast<const char*>(InSimClient.CurrentPacket), InSimClient.CurrentPacket[0]);
    }
    static std::string Text(const InSimBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
};

TEST_F(InSimTransportTest, TheExactInitBytesAndVersionFiveConnect) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5, "0.7F"));
    bool connected = false;
    EXPECT_EQ(Connect(game.Port, connected), "Connected to LFS 0.7F, InSim version 5\n");
    ASSERT_TRUE(connected);
    EXPECT_EQ(InSimClient.Connected, 1);
    EXPECT_EQ(InSimClient.WaitMs, InSimPacketWaitMs);

    EXPECT_EQ(InSimTcpClose(), 0);
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.ClosePackets(), 1);
    EXPECT_EQ(InSimTcpClose(), -1) << "a second close finds nothing open";
    EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
}

TEST_F(InSimTransportTest, VersionFourIsWarnedAndStaysConnected) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(4, "0.6U"));
    bool connected = false;
    EXPECT_EQ(Connect(game.Port, connected),
              "Connected to LFS 0.6U, InSim version 4\nWARNING: Unsupported InSim version, weird things may happen.\n");
    EXPECT_TRUE(connected);
    EXPECT_EQ(InSimClient.Connected, 1);
    EXPECT_TRUE(game.Faults().empty());
}

TEST_F(InSimTransportTest, AReplyOfAnotherTypeIsRefusedAndTheConnectionClosed) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimLap(1, 60000));
    bool connected = true;
    EXPECT_EQ(Connect(game.Port, connected), "");
    EXPECT_FALSE(connected);
    EXPECT_EQ(InSimClient.Connected, 0);
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.ClosePackets(), 1);
    EXPECT_EQ(InSimTcpClose(), -1) << "the refused connection is closed already";
    EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
}

// The strict game drops a client whose init differs (here: another password); the version
// wait then sees the connection end and the connect fails.
TEST_F(InSimTransportTest, AnInitOfOtherBytesIsRefusedByTheGame) {
    FakeInSimServer game(ExpectedInSimInit("other"), InSimVersionReply(5));
    bool connected = true;
    Connect(game.Port, connected);
    EXPECT_FALSE(connected);
    ASSERT_TRUE(game.WaitForClientEnd());
    ASSERT_EQ(game.Faults().size(), 1u);
    EXPECT_EQ(game.Faults()[0], "the init packet differs from the expected bytes");
}

TEST_F(InSimTransportTest, AHostNameIsResolvedByName) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
    bool connected = false;
    Connect(game.Port, connected, "localhost");
    EXPECT_TRUE(connected);
}

TEST_F(InSimTransportTest, WithoutAGameOrSettingsNothingConnects) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InSimConnect());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CRITICAL: InSim connection not configured.\n");

    bool connected = true;
    EXPECT_EQ(Connect(FreeLoopbackPort(), connected), "");
    EXPECT_FALSE(connected);
    EXPECT_EQ(InSimClient.Connected, 0);
    EXPECT_EQ(InSimTcpClose(), -1);
}

TEST_F(InSimTransportTest, PacketsAreCutFromTheStreamAndKeepAlivesAnswered) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
    bool connected = false;
    Connect(game.Port, connected);
    ASSERT_TRUE(connected);
    InSimBytes lap = InSimLap(5, 83456);
    InSimBytes split = InSimSplit(5, 30123);
    InSimBytes cars = InSimMultiCar({{3, 5, 1, 0}, {3, 6, 2, 1}});

    ASSERT_TRUE(game.Send(Joined({lap, InSimKeepAlive, split}), 1));  // one segment
    ASSERT_EQ(InSimNextPacket(), InSimPacketReady);
    EXPECT_EQ(CurrentPacket(), Text(lap));
    ASSERT_EQ(InSimNextPacket(), InSimPacketReady);
    EXPECT_EQ(CurrentPacket(), Text(split)) << "the keep-alive was handed on";
    EXPECT_TRUE(game.WaitForKeepAliveReplies(1));

    ASSERT_TRUE(game.SendSplit(Joined({InSimKeepAlive, cars}), 4 + 17, 1));  // split inside a packet
    ASSERT_EQ(InSimNextPacket(), InSimPacketReady);
    EXPECT_EQ(CurrentPacket(), Text(cars));
    EXPECT_TRUE(game.WaitForKeepAliveReplies(2));

    EXPECT_EQ(InSimNextPacket(), InSimNothingArrived);
    game.Drop();
    EXPECT_EQ(InSimNextPacket(), InSimClosedByGame);
    EXPECT_EQ(InSimNextPacket(), InSimClosedByGame) << "and at once again";
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.KeepAliveReplies(), 2);
    EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
}

// A size byte of 0 can't be framed: every further receive fails at once, nothing after it is
// read as packets, and the connection still closes.
TEST_F(InSimTransportTest, ASizeByteOfZeroNeverStallsTheReceive) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
    bool connected = false;
    Connect(game.Port, connected);
    ASSERT_TRUE(connected);
    InSimClient.WaitMs = NoTimeoutMs;
    ASSERT_TRUE(game.Send(Joined({InSimLap(2, 1000), {0, 24, 0, 2}, InSimLap(3, 2000)})));
    ASSERT_EQ(InSimNextPacket(), InSimPacketReady);
    EXPECT_EQ(InSimClient.CurrentPacket[3], 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(InSimNextPacket(), InSimSocketError);
    EXPECT_EQ(InSimNextPacket(), InSimSocketError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: InSim packet of size 0 received, no further packets can be read.\n");
    EXPECT_EQ(InSimTcpClose(), 0);
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.ClosePackets(), 1);
}

TEST_F(InSimTransportTest, ClearingTheRunFlagEndsTheThreadWithinASecondWithTheClose) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
    bool connected = false;
    Connect(game.Port, connected);
    ASSERT_TRUE(connected);
    InSimClient.Thread = StartThread(InSimThreadMain, &InSimClient);
    ASSERT_NE(InSimClient.Thread, nullptr);
    Sleep(100);  // the thread waits for bytes that don't come
    InSimClient.Run = 0;
    EXPECT_TRUE(ThreadEnded(InSimClient.Thread, 3000)) << "one wait of 1 s and a round's pause";
    DWORD code = 1;
    GetExitCodeThread(static_cast<HANDLE>(InSimClient.Thread), &code);
    EXPECT_EQ(code, 0u);
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.ClosePackets(), 1);
    EXPECT_EQ(InSimTcpClose(), -1);
    EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
}

// ---- through the connection start and stop of a Live for Speed profile with InSim on

struct InSimConnectionTest : ConnectionTest {
    void SetUp() override {
        UseTestMutexes();
        ConnectionTest::SetUp();
        ResetClient();
        InSimEnabled = 1;
        InSimAddress = "127.0.0.1";
        InSimPassword = Password;
        OutGaugeAddress = "127.0.0.1";
        OutGaugePort = FreeLoopbackPort();
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        ResetClient();
        CloseInSimMutexAtExit();
        OutGaugeWaitMs = 1000;
    }
    static bool ConnectLiveForSpeed(const FakeInSimServer& game) {
        InSimPort = game.Port;
        testing::internal::CaptureStdout();
        bool started = Connect(Game(GameIdLiveForSpeed));
        printed = testing::internal::GetCapturedStdout();
        return started;
    }
    static inline std::string printed;
};

TEST_F(InSimConnectionTest, ALiveForSpeedProfileWithInSimFillsThePlayerTable) {
    testing::internal::CaptureStderr();
    {
        FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5, "0.7F"));
        ASSERT_TRUE(ConnectLiveForSpeed(game));
        EXPECT_EQ(printed, "Connected to LFS 0.7F, InSim version 5\n");
        EXPECT_NE(InSimClient.Thread, nullptr);
        EXPECT_NE(ReaderThreadHandle, nullptr) << "the OutGauge receiver runs beside it";
        bool enabled = true;
        ASSERT_TRUE(LastControlState(IdcInSimPassword, enabled));
        EXPECT_FALSE(enabled);

        InSimBytes cars = InSimMultiCar({{7, 5, 3, 0xC1}, {2, 9, 1, 0x02}});
        ASSERT_TRUE(game.Send(Joined({InSimLap(5, 83456), InSimKeepAlive, InSimSplit(5, 30123), cars}), 1));
        // Player 5 has an entry from its lap, player 9 is new.
        EXPECT_TRUE(Eventually([] { return PlayerIs(5, 83456, 30123, 7, 3, InSimFlagBlue); }));
        EXPECT_TRUE(Eventually([] { return PlayerIs(9, 0, 0, 0, 0, 0); })) << "a new car's empty entry";
        ASSERT_TRUE(game.SendSplit(cars, 40));
        EXPECT_TRUE(Eventually([] { return PlayerIs(9, 0, 0, 2, 1, InSimFlagYellow); }));
        ASSERT_TRUE(game.Send(InSimLap(5, 82000)));
        EXPECT_TRUE(Eventually([] { return PlayerIs(5, 82000, 0, 7, 3, InSimFlagBlue); }));
        EXPECT_TRUE(game.WaitForKeepAliveReplies(1));

        Disconnect();
        EXPECT_EQ(InSimClient.Thread, nullptr);
        EXPECT_EQ(InSimClient.Connected, 0);
        ASSERT_TRUE(game.WaitForClientEnd());
        EXPECT_EQ(game.ClosePackets(), 1) << "the connection is closed once";
        EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(ThreadLateLine), std::string::npos);
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find(Password), std::string::npos) << line;
    EXPECT_EQ(printed.find(Password), std::string::npos);
    EXPECT_EQ(errors.find(Password), std::string::npos);
    EXPECT_TRUE(PlayerIs(5, 82000, 0, 7, 3, InSimFlagBlue)) << "the table outlives the connection";
    EXPECT_TRUE(NoSocketLibraryUseLeft());
}

// The settings lock held too long: the thread says so, closes the connection and ends; the next
// stop finds it ended and closes nothing a second time.
TEST_F(InSimConnectionTest, AHeldSettingsLockEndsTheClientThreadOnce) {
    testing::internal::CaptureStderr();
    {
        FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
        ASSERT_TRUE(ConnectLiveForSpeed(game));
        ASSERT_TRUE(AcquireMutex(wConfMutex, MutexWaitMs));
        ASSERT_TRUE(game.Send(InSimLap(4, 70000)));
        EXPECT_TRUE(ThreadEnded(InSimClient.Thread)) << "it waits 5000 ms for the lock, then ends";
        EXPECT_EQ(InSimClient.Run, 0);
        EXPECT_EQ(InSimClient.Connected, 1) << "for the next stop to join the ended thread";
        ASSERT_TRUE(game.WaitForClientEnd());
        EXPECT_EQ(game.ClosePackets(), 1);
        ReleaseMutexHandle(wConfMutex);
        InSimPlayerTime entry;
        EXPECT_FALSE(PlayerUnderLock(4, entry)) << "the lap was applied without the lock";

        Disconnect();
        EXPECT_EQ(InSimClient.Thread, nullptr);
        EXPECT_EQ(InSimClient.Connected, 0);
        EXPECT_EQ(game.ClosePackets(), 1);
        EXPECT_TRUE(game.Faults().empty()) << game.Faults().front();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CRITICAL: Cannot claim wConfMutex in InSim thread. This is a bug.\nKilling InSim thread.\n");
    EXPECT_TRUE(NoSocketLibraryUseLeft()) << "a close ended a socket-library use twice or never";
}

// Both threads wait on their sockets without a time limit here: only closing the sockets before
// the joins lets the stop end without first waiting out a join's limit.
TEST_F(InSimConnectionTest, TheStopClosesTheSocketsBeforeItJoins) {
    FakeInSimServer game(ExpectedInSimInit(Password), InSimVersionReply(5));
    OutGaugeWaitMs = NoTimeoutMs;
    ASSERT_TRUE(ConnectLiveForSpeed(game));
    InSimClient.WaitMs = NoTimeoutMs;
    Sleep(1500);  // the client thread's 1 s wait has ended, the endless one begun
    testing::internal::CaptureStderr();
    DWORD started = GetTickCount();
    Disconnect();
    DWORD tookMs = GetTickCount() - started;
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_LT(tookMs, ReaderJoinMs) << "the stop waited out a join";
    EXPECT_EQ(errors.find(ThreadLateLine), std::string::npos);
    EXPECT_EQ(ReaderThreadHandle, nullptr);
    EXPECT_EQ(InSimClient.Thread, nullptr);
    ASSERT_TRUE(game.WaitForClientEnd());
    EXPECT_EQ(game.ClosePackets(), 1);
}

}  // namespace
