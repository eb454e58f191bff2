// The exit path of the real main dialog under Wine: every way out runs the shutdown in order
// and saves nothing, and a shutdown in the middle of a stream of telemetry leaves the devices
// off.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/resource_ids.h"
#include "games/outgauge_receiver.h"
#include "hardware/report_writer.h"
#include "hardware/sli_device.h"
#include "settings/global_config.h"
#include "tests/app/shell_fixture.h"
#include "tests/games/packet_bytes.h"
#include "tests/games/udp_loopback.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using Entries = std::vector<std::string>;

struct ExitWay {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool menuBarExit;  // WM_MENUCOMMAND of the File menu's Exit: position in wParam, menu in lParam
};

struct ShellExit : ShellTest, ::testing::WithParamInterface<ExitWay> {};

TEST_P(ShellExit, RunsTheShutdownInOrderAndSavesNothing) {
    ASSERT_TRUE(Start());
    const std::string defaultProfile = ReadFileText("default.xml");
    ClearJournal();
    const ExitWay& way = GetParam();
    LPARAM lParam = way.menuBarExit ? reinterpret_cast<LPARAM>(GetSubMenu(GetMenu(MainWindow), 0)) : 0;
    SendMessageA(MainWindow, way.message, way.wParam, lParam);

    EXPECT_EQ(Journal(), (Entries{"stop shift 100", "timer 6 0", "timer 5 0", "timer 1 0", "timer 3 0", "close devices",
                                  "end process 0"}));
    EXPECT_FALSE(IsWindowVisible(MainWindow));
    EXPECT_TRUE(GameTable.empty());
    EXPECT_EQ(wConfMutex, nullptr);
    EXPECT_EQ(ReadFileText("default.xml"), defaultProfile);
    EXPECT_FALSE(std::filesystem::exists(GlobalConfigFileName));
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellExit,
                         ::testing::Values(ExitWay{"CloseBox", WM_CLOSE, 0, false},
                                           ExitWay{"FileExit", WM_MENUCOMMAND, 5, true},
                                           ExitWay{"TrayExit", WM_COMMAND, CmdTrayExit, false},
                                           ExitWay{"EndOfSession", WM_ENDSESSION, TRUE, false}),
                         [](const ::testing::TestParamInfo<ExitWay>& info) { return std::string(info.param.name); });

using ShellNoExit = ShellTest;

TEST_F(ShellNoExit, ASessionThatDoesNotEndChangesNothing) {
    ASSERT_TRUE(Start());
    ClearJournal();
    SendMessageA(MainWindow, WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_FALSE(GameTable.empty());
}

// ---- a shutdown while an OutGauge game streams to an SLI-PRO

bool IsDataReport(const std::vector<uint8_t>& report) { return report.size() > SliGearByte && report[1] == 0x01; }

struct ShellExitWhileStreaming : ShellTest {
    ShellCalls realConnection = RecordingShellCalls;
    SimHidId sli = -1;
    uint16_t gamePort = FreeLoopbackPort();

    void SetUp() override {
        realConnection.EnumerateDevices = EnumerateDevices;
        realConnection.CloseAllDevices = CloseAllDevices;
        realConnection.StartGameConnection = StartGameConnection;
        realConnection.StopGameConnection = StopGameConnection;
        calls = &realConnection;
        ShellTest::SetUp();
        sli = SimHidAdd(Interface(0x1DD2, SliProProductId, "SLI-1", "SLI-PRO"));
    }
    void TearDown() override {
        StopGameConnection();
        ShellTest::TearDown();
    }
    std::vector<std::vector<uint8_t>> DataReports() {
        std::vector<std::vector<uint8_t>> reports;
        for (const std::vector<uint8_t>& report : SimHidWritesTo(sli))
            if (IsDataReport(report)) reports.push_back(report);
        return reports;
    }
    bool ShowsAGear() {
        std::vector<std::vector<uint8_t>> reports = DataReports();
        return !reports.empty() && reports.back()[SliGearByte] != BlankCharacter;
    }
};

TEST_F(ShellExitWhileStreaming, LeavesTheDeviceOff) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(DevicesReady, 1);
    OutGaugeAddress = "127.0.0.1";
    OutGaugePort = gamePort;
    detectionScript = {1};  // BeamNG, an OutGauge game
    Tick(TimerGamePoll);
    ASSERT_EQ(ActiveGame->Id, 1u);

    std::atomic<bool> streaming{true};
    std::thread game([&] {
        LoopbackSender sender;
        PacketBytes datagram(OutGaugePacketSize);
        datagram.PutText(4, "XRT", 4).Put<uint8_t>(10, 4).Put<float>(16, 6100.0f);
        while (streaming) {
            sender.Send(gamePort, datagram.data(), datagram.size());
            Sleep(2);
        }
    });
    DWORD started = GetTickCount();
    while (!ShowsAGear() && GetTickCount() - started < 20000) PumpMessages(10);
    ASSERT_TRUE(ShowsAGear()) << "the stream reached the device";

    // The samples keep coming while the window closes.
    SendMessageA(MainWindow, WM_CLOSE, 0, 0);
    streaming = false;
    game.join();
    EXPECT_EQ(JournalOf("end process"), (Entries{"end process 0"}));
    EXPECT_EQ(ReaderThreadHandle, nullptr);
    EXPECT_FALSE(OutGaugeSocketOpen());

    size_t writes = SimHidWritesTo(sli).size();
    Sleep(200);
    EXPECT_EQ(SimHidWritesTo(sli).size(), writes) << "nothing is written after the shutdown";
    std::vector<uint8_t> last = DataReports().back();
    EXPECT_EQ(last[SliGearByte], BlankCharacter);
    SliGeometry geometry = SliModelGeometry(SliProProductId);
    for (uint32_t byte = SliRevLedByte; byte < geometry.otherLedByte + SliOtherLedCount; ++byte)
        EXPECT_EQ(last[byte], 0) << "LED byte " << byte;
    EXPECT_EQ(SimHidOpenHandles(sli), 0) << "the devices are closed";
}

}  // namespace
