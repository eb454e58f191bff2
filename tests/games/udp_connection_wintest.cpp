// The whole road of a UDP game under Wine: the connection start binds the receiver and opens
// the proxy, a loopback sender's datagrams reach the engine on the receiver thread with the
// started game's id, each live update sends the proxy datagram, and the stop and the default
// record close both again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "games/game_udp_receiver.h"
#include "games/outgauge_receiver.h"
#include "games/udp_proxy.h"
#include "settings/global_config.h"
#include "tests/games/connection_fixture.h"
#include "tests/games/udp_loopback.h"
#include "tests/support/test_mutexes.h"

namespace {

bool SawUpdate(uint32_t gameId, float rpm) {
    for (const EngineCallRecord& update : EngineUpdates())
        if (update.gameId == gameId && update.rpm == rpm && update.dataValid == 1) return true;
    return false;
}

bool IsProxyDatagram(const std::optional<std::vector<uint8_t>>& datagram) {
    if (!datagram || datagram->size() != UdpProxyPacketSize) return false;
    uint32_t marker;
    std::memcpy(&marker, datagram->data(), sizeof marker);
    return marker == UdpProxyPacketMarker;
}

struct UdpConnectionTest : ConnectionTest {
    LoopbackReceiver proxyTarget;
    LoopbackSender game;
    uint16_t gamePort = FreeLoopbackPort();

    void SetUp() override {
        UseTestMutexes();  // the engine goes through its whole update
        ConnectionTest::SetUp();
        UdpProxyEnabled = 1;
        std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "127.0.0.1");
        UdpProxyPort = proxyTarget.Port;
        OutGaugeAddress = "127.0.0.1";
        OutGaugePort = gamePort;
        OutSimAddress = "127.0.0.1";
        OutSimPort = gamePort;
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        CloseProxySocket();
        UdpProxyEnabled = 0;
        std::snprintf(UdpProxyAddress, sizeof UdpProxyAddress, "0.0.0.0");
        UdpProxyPort = 8085;
    }

    void RunThrough(uint32_t gameId, const PacketBytes& datagram, float rpm) {
        ASSERT_TRUE(Connect(Game(gameId)));
        EXPECT_EQ(ProxySocketReady, 1);
        ASSERT_TRUE(game.Send(gamePort, datagram.data(), datagram.size()));
        EXPECT_TRUE(PumpUntil([&] { return SawUpdate(gameId, rpm); }, 20000));
        // The update tells the main window of the new car by a synchronous message before it
        // sends the proxy datagram, so the UI thread goes on handling messages while it waits.
        EXPECT_TRUE(PumpUntil([&] { return IsProxyDatagram(proxyTarget.Receive(0)); }, 20000));

        Disconnect();
        EXPECT_EQ(ReaderThreadHandle, nullptr);
        EXPECT_FALSE(OutGaugeSocketOpen());
        EXPECT_FALSE(GameUdpSocketOpen());
        EXPECT_EQ(ProxySocketReady, 1) << "the proxy stays open until the default record starts";
        ASSERT_TRUE(Connect(GameTable[0]));
        EXPECT_EQ(ProxySocketReady, 0);
    }
};

TEST_F(UdpConnectionTest, OutGaugeGame) {
    PacketBytes datagram(OutGaugePacketSize);
    datagram.PutText(4, "XRT", 4).Put<float>(16, 6100.0f);
    RunThrough(1, datagram, 6100.0f);  // BeamNG
}

TEST_F(UdpConnectionTest, GameUdpGame) {
    PacketBytes datagram(324);  // Forza Horizon 4: sled and dash
    datagram.Put<int32_t>(0, 1).Put<float>(16, 5200.0f);
    RunThrough(GameIdForzaHorizon4, datagram, 5200.0f);
}

}  // namespace
