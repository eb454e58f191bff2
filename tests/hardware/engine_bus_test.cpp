// The telemetry engine on the simulated bus: what every sample makes the registered devices
// write, through the output pass and the device kinds.
#include "hardware/telemetry_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "hardware/gp2_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/proshift_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/tm_device.h"
#include "tests/hardware/engine_fixture.h"

namespace {

struct EngineOnTheBus : EngineTest {
    std::vector<SimHidId> devices;
    SimHidId proShift = -1;
    SimHidId gp2 = -1;

    void SetUp() override {
        EngineTest::SetUp();
        SetVirtualTick(100000);
        SetDeviceCommandTrace(nullptr);
        Add(0x1DD2, 0x0103, 0x0100, SliReportLength);
        gp2 = Add(0x1DD2, 0x2010, 0x0107, Gp2ReportLength);
        Add(0x04D8, 0x6909, 0x0100, HcsimReportLength);
        Add(0x1DD2, 0x0202, 0x0100, SpReportLength);
        Add(0x044F, 0xB696, 0x0100, TmLedReportLength);
        proShift = Add(0x04D8, 0x8AB1, 0x0100, ProShiftReportLength);
        EnumerateDevices(false);
        ASSERT_EQ(DeviceCount, devices.size());
        ASSERT_EQ(DevicesReady, 1);
        SimHidClearWrites();
    }
    SimHidId Add(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputLength) {
        SimHidInterface d = Interface(vendorId, productId, release);
        d.outputReportLength = outputLength;
        d.serial = "SER" + std::to_string(devices.size());
        d.product = "Test device";
        devices.push_back(SimHidAdd(d));
        return devices.back();
    }
    // Writes per interface since the last call.
    std::map<SimHidId, size_t> TakeWrites() {
        std::map<SimHidId, size_t> counts;
        for (const SimHidWrite& w : SimHidWrites()) ++counts[w.interfaceId];
        SimHidClearWrites();
        return counts;
    }
};

TEST_F(EngineOnTheBus, EverySampleSendsToTheDevices) {
    // The PROSHIFT keeps no copy: every send command after its 20 ms interval is a write.
    for (int k = 0; k < 5; ++k) {
        AdvanceVirtualClock(20);
        Update();
        EXPECT_EQ(TakeWrites()[proShift], 1u) << "sample " << k;
    }
}

// The whole road of one sample: engine, slot command builder, output functions and the SLI's
// send. An SLI-PRO with its factory mapping shows the gear and the rev bar of the sample.
TEST_F(EngineOnTheBus, ASampleShowsItsGearAndRevBarOnTheDevice) {
    const SimHidId sli = devices[0];
    auto lastSliReport = [&] {
        std::vector<std::vector<uint8_t>> reports = SimHidWritesTo(sli);
        return reports.empty() ? std::vector<uint8_t>{} : reports.back();
    };
    CurrentTelemetry.MaxRpm = 8000;
    CurrentTelemetry.Rpm = 8000;
    CurrentTelemetry.GearCode = 4;  // third gear
    for (int k = 0; k < 2; ++k) {
        AdvanceVirtualClock(20);
        Update();
    }
    std::vector<uint8_t> report = lastSliReport();
    ASSERT_EQ(report.size(), static_cast<size_t>(SliReportLength));
    EXPECT_EQ(report[SliGearByte], 3);
    for (int led = 0; led < 13; ++led) EXPECT_EQ(report[SliRevLedByte + led], 1) << "rev LED " << led;

    CurrentTelemetry.Rpm = 0;
    CurrentTelemetry.GearCode = 1;  // neutral
    AdvanceVirtualClock(1000);      // past the gear display's hold
    Update();
    AdvanceVirtualClock(20);
    Update();
    report = lastSliReport();
    ASSERT_EQ(report.size(), static_cast<size_t>(SliReportLength));
    EXPECT_EQ(report[SliGearByte], 'n');
    for (int led = 0; led < 13; ++led) EXPECT_EQ(report[SliRevLedByte + led], 0) << "rev LED " << led;
}

TEST_F(EngineOnTheBus, LiveIdleLiveSwitchesEveryDeviceOffOncePerChange) {
    Update();
    TakeWrites();
    CurrentTelemetry.DataValid = 0;
    Update();
    std::map<SimHidId, size_t> off = TakeWrites();
    for (SimHidId id : devices) EXPECT_GE(off[id], 1u) << "device " << id << " switched off";
    AdvanceVirtualClock(1000);
    Update();
    Update();
    EXPECT_TRUE(TakeWrites().empty()) << "idle samples write nothing more";

    CurrentTelemetry.DataValid = 1;
    AdvanceVirtualClock(1000);
    Update();
    std::map<SimHidId, size_t> live = TakeWrites();
    for (SimHidId id : devices) EXPECT_GE(live[id], 1u) << "device " << id << " cleared of the clock";
}

TEST_F(EngineOnTheBus, DeviceWithOutputOffGetsNothing) {
    DeviceSettingsTable[1]->outputOff = 1;  // the GP2
    for (uint8_t valid : {1, 0, 1, 1}) {
        CurrentTelemetry.DataValid = valid;
        AdvanceVirtualClock(50);
        Update();
    }
    std::map<SimHidId, size_t> writes = TakeWrites();
    EXPECT_EQ(writes.count(gp2), 0u);
    EXPECT_GE(writes[proShift], 3u);
}

TEST_F(EngineOnTheBus, DevicesNotReadyWriteNothing) {
    DevicesReady = 0;
    for (uint8_t valid : {1, 0, 1}) {
        CurrentTelemetry.DataValid = valid;
        AdvanceVirtualClock(50);
        Update();
    }
    EXPECT_TRUE(SimHidWrites().empty());
}

}  // namespace
