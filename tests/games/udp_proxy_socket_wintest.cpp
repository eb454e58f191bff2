// The UDP proxy's socket on loopback under Wine: what arrives, when nothing is sent, the open
// failures and the log lines of a refusing target.
#include "games/udp_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "settings/global_config.h"
#include "shared/current_telemetry.h"
#include "tests/games/udp_loopback.h"
#include "tests/hardware/engine_fixture.h"

namespace {

constexpr const char* SendFailedLine = "0: Failed sending data to UDP proxy";
constexpr const char* InvalidAddressLine = "0: Invalid IP address for proxy";

struct UdpProxyTest : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
        UdpProxyEnabled = 1;
    }
    void TearDown() override {
        CloseProxySocket();
        UdpProxyEnabled = 0;
        Target("0.0.0.0", 8085);
        EngineTest::TearDown();
    }
    static void Target(const char* address, uint16_t port) {
        std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "%s", address);
        UdpProxyPort = port;
    }
    // Marks the sample so that the datagram it gives can be told from any other.
    static void MarkSample(float yaw) { CurrentTelemetry.Yaw = yaw; }
    static float YawOf(const std::vector<uint8_t>& datagram) {
        float yaw = 0;
        if (datagram.size() == UdpProxyPacketSize) std::memcpy(&yaw, datagram.data() + 32, sizeof yaw);
        return yaw;
    }
    static size_t CountLogged(const std::string& line) {
        std::vector<std::string> lines = LogLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(UdpProxyTest, DatagramIsTheMarkerThenTheSamplesMotionBytes) {
    LoopbackReceiver receiver;
    Target("127.0.0.1", receiver.Port);
    ASSERT_TRUE(OpenProxySocket());
    EXPECT_EQ(ProxySocketReady, 1);

    for (uint8_t base : {0x10, 0x80}) {
        SCOPED_TRACE(base);
        uint8_t* record = reinterpret_cast<uint8_t*>(&CurrentTelemetry);
        for (size_t i = 0; i < TelemetryMotionSize; ++i) record[TelemetryMotionOffset + i] = static_cast<uint8_t>(base + i);
        SendUdpProxyPacket();
        std::optional<std::vector<uint8_t>> datagram = receiver.Receive(5000);
        ASSERT_TRUE(datagram);
        ASSERT_EQ(datagram->size(), 44u);
        uint32_t marker;
        std::memcpy(&marker, datagram->data(), sizeof marker);
        EXPECT_EQ(marker, 260u);
        EXPECT_EQ(std::memcmp(datagram->data() + 4, record + 1652, 40), 0) << "bytes 1652-1691 as they were sent";
    }
    EXPECT_FALSE(LogMentions("UDP proxy"));
}

TEST_F(UdpProxyTest, NothingIsSentWhileTheProxyIsOffOrClosed) {
    LoopbackReceiver receiver;
    Target("127.0.0.1", receiver.Port);
    ASSERT_TRUE(OpenProxySocket());

    UdpProxyEnabled = 0;
    MarkSample(1.0f);
    SendUdpProxyPacket();
    UdpProxyEnabled = 1;
    MarkSample(2.0f);
    SendUdpProxyPacket();
    CloseProxySocket();
    EXPECT_EQ(ProxySocketReady, 0);
    MarkSample(3.0f);
    SendUdpProxyPacket();
    ASSERT_TRUE(OpenProxySocket());
    MarkSample(4.0f);
    SendUdpProxyPacket();

    std::optional<std::vector<uint8_t>> first = receiver.Receive(5000);
    std::optional<std::vector<uint8_t>> second = receiver.Receive(5000);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(YawOf(*first), 2.0f) << "the sample sent while the proxy was off came through";
    EXPECT_EQ(YawOf(*second), 4.0f) << "the sample sent while the socket was closed came through";
}

TEST_F(UdpProxyTest, EngineSendsOnlyAtTheEndOfALiveUpdate) {
    LoopbackReceiver receiver;
    Target("127.0.0.1", receiver.Port);
    ASSERT_TRUE(OpenProxySocket());
    const struct {
        uint8_t GameRunning, DataValid;
        float Yaw;
    } updates[] = {{1, 1, 1.0f}, {1, 0, 2.0f}, {0, 1, 3.0f}, {1, 1, 4.0f}};
    for (const auto& update : updates) {
        GameRunning = update.GameRunning;
        CurrentTelemetry.DataValid = update.DataValid;
        MarkSample(update.Yaw);
        ProcessTelemetryUpdate();
    }
    std::optional<std::vector<uint8_t>> first = receiver.Receive(5000);
    std::optional<std::vector<uint8_t>> second = receiver.Receive(5000);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(YawOf(*first), 1.0f);
    EXPECT_EQ(YawOf(*second), 4.0f) << "an update without live data sent a datagram";
}

TEST_F(UdpProxyTest, BuiltInTargetOpens) {
    Target("0.0.0.0", 8085);
    EXPECT_TRUE(OpenProxySocket());
    EXPECT_EQ(ProxySocketReady, 1);
    EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{});
}

TEST_F(UdpProxyTest, AddressesThatAreNotDottedIpv4TextAreRefused) {
    for (const char* address : {"255.255.255.255", "localhost", "", "1.2.3.4.5", "10.0.0.x"}) {
        SCOPED_TRACE(address);
        ResetLogForTests();
        OpenLog(9);
        Target(address, 9000);
        EXPECT_FALSE(OpenProxySocket());
        EXPECT_EQ(ProxySocketReady, 0);
        EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{InvalidAddressLine});
        SendUdpProxyPacket();  // closed: nothing to send on, nothing logged
        EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{InvalidAddressLine});
    }
}

TEST_F(UdpProxyTest, FailedOpenLeavesAnOpenProxyClosed) {
    LoopbackReceiver receiver;
    Target("127.0.0.1", receiver.Port);
    ASSERT_TRUE(OpenProxySocket());
    Target("localhost", receiver.Port);
    EXPECT_FALSE(OpenProxySocket());
    EXPECT_EQ(ProxySocketReady, 0);
    MarkSample(5.0f);
    SendUdpProxyPacket();
    EXPECT_FALSE(receiver.Receive(300)) << "a datagram went out after the failed open";
}

// The library use of every open is ended exactly once: closes of a closed proxy never end a
// use that belongs to someone else (the test's own socket calls keep working), and once the
// test's own use ends no use is left behind (no socket can be created).
TEST_F(UdpProxyTest, SocketLibraryUseIsEndedOncePerOpen) {
    {
        WinsockUse own;
        ASSERT_TRUE(own.Started);
        Target("127.0.0.1", 9);
        ASSERT_TRUE(OpenProxySocket());
        ASSERT_TRUE(OpenProxySocket()) << "a second open in a row";
        CloseProxySocket();
        CloseProxySocket();
        Target("255.255.255.255", 9);
        EXPECT_FALSE(OpenProxySocket());
        CloseProxySocket();

        SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(probe, INVALID_SOCKET) << "a close ended a use that was not the proxy's";
        closesocket(probe);
    }
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_EQ(probe, INVALID_SOCKET) << "an open left its use of the library behind";
    if (probe != INVALID_SOCKET) closesocket(probe);
}

TEST_F(UdpProxyTest, RefusingTargetIsLoggedOncePerRunOfFailures) {
    Target("127.0.0.1", 0);  // no datagram can be sent to port 0
    ASSERT_TRUE(OpenProxySocket());
    for (int update = 0; update < 5; ++update) SendUdpProxyPacket();
    EXPECT_EQ(CountLogged(SendFailedLine), 1u);
    EXPECT_EQ(ProxySendFailing, 1);

    ASSERT_TRUE(OpenProxySocket()) << "a new open starts a new run";
    for (int update = 0; update < 3; ++update) SendUdpProxyPacket();
    EXPECT_EQ(CountLogged(SendFailedLine), 2u);

    LoopbackReceiver receiver;
    Target("127.0.0.1", receiver.Port);
    ASSERT_TRUE(OpenProxySocket());
    SendUdpProxyPacket();
    EXPECT_EQ(ProxySendFailing, 0);
    EXPECT_TRUE(receiver.Receive(5000));
    EXPECT_EQ(CountLogged(SendFailedLine), 2u);
}

}  // namespace
