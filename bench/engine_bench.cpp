// Time of one telemetry update through the engine and the output pass, with ten devices of
// mixed kinds registered on the simulated bus. The engine runs once per sample on the game's
// own machine, up to a hundred times a second or more, so it must cost next to nothing.
#include <algorithm>
#include <chrono>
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
#include "hardware/telemetry_engine.h"
#include "hardware/tm_device.h"
#include "settings/device_settings.h"
#include "settings/function_tables.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"
#include "tests/support/sim_hid_bus.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_clock.h"

namespace {

struct Device {
    uint16_t vendorId, productId, release, outputLength;
};

// Ten devices of the kinds the output pass drives; the second is a Fanatec wheel base.
constexpr Device Devices[] = {
    {0x1DD2, 0x0103, 0x0100, SliReportLength},  {0x0EB7, 0x0001, 0x0100, 8},
    {0x1DD2, 0x2010, 0x0107, Gp2ReportLength},  {0x1DD2, 0x2010, 0x0108, GpeReportLength},
    {0x04D8, 0x6909, 0x0100, HcsimReportLength}, {0x1DD2, 0x0202, 0x0100, SpReportLength},
    {0x16D0, 0x0C17, 0x0200, Gp2SpReportLength}, {0x16D0, 0x0C17, 0x0300, Gp2Sp64ReportLength},
    {0x044F, 0xB696, 0x0100, TmLedReportLength}, {0x04D8, 0x8AB1, 0x0100, ProShiftReportLength},
};

void DeclareDevices() {
    int n = 0;
    for (const Device& device : Devices) {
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

// A car with rpm points (so its values are read at every sample) and a moving sample.
void PrepareSample(GameRecord& game) {
    WriteFileText("bench.xml",
                  "<config><cars><car type=\"Bench____Car\" first=\"3000\" second=\"4000\" third=\"5000\" "
                  "max=\"6000\" shift=\"7000\" final=\"6\" threshold=\"0\" angle=\"900\"/></cars></config>");
    LoadProfileSettings("bench.xml");
    game.Id = 1;
    ActiveGame = &game;
    TelemetryRecord& t = CurrentTelemetry;
    t.DataValid = 1;
    std::snprintf(t.VehicleName, sizeof t.VehicleName, "Bench Car");
    t.GearCode = 4;
    t.GearCount = 6;
    t.Speed = 40;
    t.MaxRpm = 7500;
    t.Fuel = 30;
    t.FuelCapacity = 60;
}

}  // namespace

int main() {
    ScopedWorkingDir dir;
    OpenLog(0);
    wConfMutex = CreateNamedMutex("WCONFMUTEX");
    HardwareMutex = CreateNamedMutex("VORNHARDWAREMUTEX");
    BuildFunctionTables();
    InitSettingsDefaults();
    UseVirtualClock(100000);
    DeclareDevices();
    EnumerateDevices(false);
    if (DeviceCount != 10 || !DevicesReady) {
        std::printf("only %u devices registered\n", DeviceCount);
        return 1;
    }
    GameRecord game{};
    PrepareSample(game);

    constexpr int batches = 201;
    constexpr int updatesPerBatch = 100;
    std::vector<double> perUpdate;
    uint32_t round = 0;
    for (int b = 0; b < batches; ++b) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updatesPerBatch; ++i, ++round) {
            CurrentTelemetry.Rpm = static_cast<float>(3000 + (round * 37) % 4500);
            CurrentTelemetry.Brake = (round % 50) < 10 ? 0.5f : 0.0f;
            AdvanceVirtualClock(10);  // every kind's interval passes now and then
            ProcessTelemetryUpdate();
        }
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        perUpdate.push_back(elapsed.count() / updatesPerBatch);
        SimHidClearWrites();
    }
    std::sort(perUpdate.begin(), perUpdate.end());
    std::printf("%-44s %10.1f ns (fastest batch %.1f ns)\n", "update with 10 devices, median per update",
                perUpdate[perUpdate.size() / 2], perUpdate.front());
    // Each update takes the settings lock once and the hardware lock once per command: 42
    // round trips here, nearly all of the update where a mutex is a server call (Wine).
    constexpr int pairs = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) {
        AcquireMutex(HardwareMutex, MutexWaitMs);
        ReleaseMutexHandle(HardwareMutex);
    }
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-44s %10.1f ns\n", "one mutex wait and release", elapsed.count() / pairs);
    CloseAllDevices();
    return 0;
}
