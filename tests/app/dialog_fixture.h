// Shared by the tests of the dialogs' operations: devices declared on the simulated bus with
// their kind's reports and registered by enumeration, as the program registers them, the
// edited device chosen, and every device command the dialogs send recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/device_settings_dialog.h"
#include "hardware/command_trace.h"
#include "settings/function_tables.h"
#include "tests/hardware/hardware_fixture.h"
#include "tests/support/test_mutexes.h"

inline std::vector<DeviceCommand> sentCommands;

inline void RecordCommand(const DeviceCommand& command) { sentCommands.push_back(command); }

inline std::vector<uint32_t> SentCodes() {
    std::vector<uint32_t> codes;
    for (const DeviceCommand& command : sentCommands) codes.push_back(command.code);
    return codes;
}

struct DeviceInterface {
    uint16_t vendorId;
    uint16_t productId;
    const char* serial;
};

constexpr DeviceInterface SliPro{0x1DD2, 0x0103, "SLIPRO1"};
constexpr DeviceInterface SimDash{0x16D0, 0x06C4, "DASH1"};
constexpr DeviceInterface FormulaRim{0x1DD2, 0x0202, "RIM1"};
constexpr DeviceInterface G27{0x046D, 0xC29B, "G27"};

struct DialogTest : HardwareTest {
    void SetUp() override {
        HardwareTest::SetUp();
        BuildFunctionTables();
        UseTestMutexes();
        sentCommands.clear();
        SetDeviceCommandTrace(RecordCommand);
        ConfiguredDeviceIndex = 0;
        SelectedGroup = SelectedPage = SelectedLed = SelectedDigit = 0;
    }
    void TearDown() override {
        SetDeviceCommandTrace(nullptr);
        HardwareTest::TearDown();
    }
    // The devices registered by one enumeration, the first of them the one edited; what the
    // enumeration sent is forgotten.
    DeviceSettings& Register(std::initializer_list<SimHidInterface> interfaces) {
        for (const SimHidInterface& d : interfaces) SimHidAdd(d);
        EnumerateDevices(false);
        SimHidClearWrites();
        sentCommands.clear();
        EXPECT_NE(DeviceSettingsTable[0], nullptr);
        return *DeviceSettingsTable[0];
    }
    DeviceSettings& Register(const DeviceInterface& device) {
        return Register({Interface(device.vendorId, device.productId, device.serial, "Test device")});
    }
    // Back to an empty bus for the next case of a table.
    void Reset() {
        CloseAllDevices();
        FreeDeviceSettings();
        DeviceCount = 0;
        SimHidReset();
        sentCommands.clear();
    }
};
