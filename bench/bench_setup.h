// What the benchmarks of the output side share: ten devices of mixed kinds on the simulated
// bus, registered as the program registers them, a car with rpm points (so its values are read
// at every sample), the two locks, and the figures taken from a run of timings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/sync.h"
#include "games/game_table.h"
#include "hardware/device_discovery.h"
#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/proshift_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/tm_device.h"
#include "settings/device_settings.h"
#include "settings/function_tables.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"
#include "tests/support/sim_hid_bus.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_clock.h"

struct BenchDevice {
    uint16_t vendorId, productId, release, outputLength;
};

// The kinds the output pass drives; the second is a Fanatec wheel base.
constexpr BenchDevice BenchDevices[] = {
    {0x1DD2, 0x0103, 0x0100, SliReportLength},   {0x0EB7, 0x0001, 0x0100, 8},
    {0x1DD2, 0x2010, 0x0107, Gp2ReportLength},   {0x1DD2, 0x2010, 0x0108, GpeReportLength},
    {0x04D8, 0x6909, 0x0100, HcsimReportLength}, {0x1DD2, 0x0202, 0x0100, SpReportLength},
    {0x16D0, 0x0C17, 0x0200, Gp2SpReportLength}, {0x16D0, 0x0C17, 0x0300, Gp2Sp64ReportLength},
    {0x044F, 0xB696, 0x0100, TmLedReportLength}, {0x04D8, 0x8AB1, 0x0100, ProShiftReportLength},
};

inline void DeclareBenchDevices() {
    int n = 0;
    for (const BenchDevice& device : BenchDevices) {
        SimHidInterface d;
        d.path = "\\\\?\\hid#bench#" + std::to_string(n);
        d.vendorId = device.vendorId;
        d.productId = device.productId;
        d.release = device.release;
        d.outputReportLength = device.outputLength;
        d.inputReportLength = 8;
        d.serial = "BENCH" + std::to_string(n++);
        d.product = "Bench device";
        SimHidAdd(d);
    }
}

// The program's state as after start-up with the ten devices and the car's profile loaded;
// false (with a line) when not every device registered. Runs in the caller's working folder.
inline bool PrepareBench(GameRecord& game) {
    OpenLog(0);
    wConfMutex = CreateNamedMutex("WCONFMUTEX");
    HardwareMutex = CreateNamedMutex("VORNHARDWAREMUTEX");
    BuildFunctionTables();
    InitSettingsDefaults();
    UseVirtualClock(100000);
    DeclareBenchDevices();
    EnumerateDevices(false);
    if (DeviceCount != 10 || !DevicesReady) {
        std::printf("only %u devices registered\n", DeviceCount);
        return false;
    }
    WriteFileText("bench.xml",
                  "<config><cars><car type=\"Bench____Car\" first=\"3000\" second=\"4000\" third=\"5000\" "
                  "max=\"6000\" shift=\"7000\" final=\"6\" threshold=\"0\" angle=\"900\"/></cars></config>");
    LoadProfileSettings("bench.xml");
    game.Id = 1;
    ActiveGame = &game;
    GameRunning = 1;
    return true;
}

// Median and 99th percentile of a run of timings, in microseconds.
struct Spread {
    double median, p99;
};

inline Spread SpreadOf(std::vector<double> microseconds) {
    if (microseconds.empty()) return {0, 0};
    std::sort(microseconds.begin(), microseconds.end());
    const size_t n = microseconds.size();
    return {microseconds[n / 2], microseconds[std::min(n - 1, n * 99 / 100)]};
}
