// The receiver threads' reactions to each receive result, with scripted results.
#include "games/udp_receive_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "games/game_connection.h"
#include "tests/games/engine_calls.h"

namespace {

constexpr const char* TimeoutLine = "4: Socket timeout";
constexpr const char* ExceptionLine = "4: Socket exception";
constexpr const char* UnknownPacketLine =
    "0: WARNING: Received unknown packet on the OutGauge socket. This should not happen.";

// The receivers' own log lines, without the engine's.
std::vector<std::string> ReceiverLines() {
    std::vector<std::string> lines;
    for (const std::string& line : LoggedSinceOpen())
        if (line == TimeoutLine || line == ExceptionLine || line == UnknownPacketLine) lines.push_back(line);
    return lines;
}

struct UdpReceiveLoopTest : ReceiverEngineTest {
    std::deque<int> script;
    int receives = 0;

    void SetUp() override {
        ReceiverEngineTest::SetUp();
        GameRunning = 0;
        TelemetryThreadRun = 1;
    }
    void TearDown() override {
        TelemetryThreadRun = 0;
        ReceiverEngineTest::TearDown();
    }
    // Plays the script like a socket would: a decoded result comes with a live sample, whose
    // rpm counts the receives. An empty script ends the thread's run.
    void Run() {
        RunUdpReceiveLoop([this] {
            ++receives;
            if (script.empty()) {
                TelemetryThreadRun = 0;
                return int{UdpReceiveTimeout};
            }
            int result = script.front();
            script.pop_front();
            if (result == UdpReceiveDecoded) {
                CurrentTelemetry.DataValid = 1;
                CurrentTelemetry.Rpm = static_cast<float>(receives);
            }
            return result;
        });
    }
};

TEST_F(UdpReceiveLoopTest, EachResultHasItsReaction) {
    script = {UdpReceiveDecoded, UdpReceiveTimeout, UdpReceiveDecoded, UdpReceiveSilent,
              UdpReceiveUnknownSize, UdpReceiveDecoded};
    Run();

    std::vector<EngineCallSeen> calls = engine.Snapshot();
    const struct {
        EngineCall Call;
        uint8_t DataValid;
        uint8_t GameRunning;
        float Rpm;
    } expected[] = {
        {EngineCallUpdate, 1, 1, 1.0f},        // a sample: GameRunning set first
        {EngineCallClearOutputs, 1, 1, 1.0f},  // a time-out: outputs off, then the flags
        {EngineCallUpdate, 1, 1, 3.0f},
        {EngineCallClearOutputs, 1, 1, 3.0f},  // an empty or rejected datagram: the same
        {EngineCallUpdate, 1, 1, 6.0f},        // the stray datagram changed nothing
        {EngineCallClearOutputs, 1, 1, 6.0f},  // the script's end: a last time-out
    };
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].Call, expected[i].Call);
        EXPECT_EQ(calls[i].DataValid, expected[i].DataValid);
        EXPECT_EQ(calls[i].GameRunning, expected[i].GameRunning);
        EXPECT_EQ(calls[i].Rpm, expected[i].Rpm);
    }
    EXPECT_EQ(GameRunning, 0);
    EXPECT_EQ(CurrentTelemetry.DataValid, 0);
    EXPECT_EQ(engine.AllOffCommands(), 5u) << "off at each of the three losses, on again at two samples";
    EXPECT_EQ(ReceiverLines(), (std::vector<std::string>{TimeoutLine, TimeoutLine, UnknownPacketLine, TimeoutLine}));
}

TEST_F(UdpReceiveLoopTest, SocketErrorSwitchesOffAndClearsTheLiveFlagsBeforeTheThreadEnds) {
    script = {UdpReceiveDecoded, UdpReceiveSocketError, UdpReceiveDecoded};
    Run();

    EXPECT_EQ(receives, 2) << "the loop ends at the socket error";
    EXPECT_EQ(TelemetryThreadRun, 0) << "the reader gave up";
    std::vector<EngineCallSeen> calls = engine.Snapshot();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Call, EngineCallUpdate);
    EXPECT_EQ(calls[1].Call, EngineCallClearOutputs);
    EXPECT_EQ(GameRunning, 0);
    EXPECT_EQ(CurrentTelemetry.DataValid, 0);
    EXPECT_EQ(engine.AllOffCommands(), 1u) << "the outputs were left on";
    EXPECT_EQ(ReceiverLines(), std::vector<std::string>{ExceptionLine});
}

TEST_F(UdpReceiveLoopTest, RunFlagIsReadBeforeTheFirstReceiveAndAfterEachOne) {
    TelemetryThreadRun = 0;
    script = {UdpReceiveDecoded};
    Run();
    EXPECT_EQ(receives, 0);

    TelemetryThreadRun = 1;
    RunUdpReceiveLoop([this] {
        ++receives;
        TelemetryThreadRun = 0;  // the stop comes while the receive waits
        CurrentTelemetry.DataValid = 1;
        return int{UdpReceiveDecoded};
    });
    EXPECT_EQ(receives, 1);
    EXPECT_EQ(CountCalls(engine.Snapshot(), EngineCallUpdate), 1u) << "the sample in hand is still delivered";
}

TEST_F(UdpReceiveLoopTest, LogLinesFollowTheLogLevel) {
    ResetLogForTests();
    OpenLog(3);
    script = {UdpReceiveTimeout, UdpReceiveUnknownSize, UdpReceiveSocketError};
    Run();
    EXPECT_EQ(ReceiverLines(), std::vector<std::string>{UnknownPacketLine});
    EXPECT_EQ(CountCalls(engine.Snapshot(), EngineCallClearOutputs), 2u);
}

}  // namespace
