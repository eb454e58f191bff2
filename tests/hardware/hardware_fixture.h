// Shared by the hardware tests: the settings fixture (working directory, log at level 9,
// device settings freed), an empty simulated HID bus, virtual time and the tests' main window.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hardware/device_discovery.h"
#include "hardware/hid_input.h"
#include "tests/hardware/declared_devices.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/sim_hid_bus.h"
#include "tests/support/test_main_window.h"
#include "tests/support/virtual_clock.h"

struct HardwareTest : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        SimHidReset();
        UseVirtualClock(0);
        DevicesReady = 0;
        std::memset(HidInputStates, 0, sizeof HidInputStates);
        OpenTestMainWindow();
    }
    void TearDown() override {
        CloseAllDevices();
        CloseTestMainWindow();
        DevicesReady = 0;
        SimHidReset();
        UseSystemClock();
        SettingsTest::TearDown();
    }
};

// An interface with a path of its own and the reports its kind declares.
inline SimHidInterface Interface(uint16_t vendorId, uint16_t productId, uint16_t release = 0x0100, uint16_t usage = 4) {
    static unsigned counter = 0;
    char path[96];
    std::snprintf(path, sizeof path, "\\\\?\\hid#vid_%04x&pid_%04x#7&%u&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                  vendorId, productId, ++counter);
    SimHidInterface d;
    d.path = path;
    d.vendorId = vendorId;
    d.productId = productId;
    d.release = release;
    d.usage = usage;
    DeclaredReports reports = DeclaredReportsOf(vendorId, productId, release);
    d.outputReportLength = reports.outputLength;
    d.outputReportIds = reports.outputReportIds;
    d.inputReportLength = reports.inputLength;
    return d;
}

inline SimHidInterface Interface(uint16_t vendorId, uint16_t productId, const char* serial, const char* product) {
    SimHidInterface d = Interface(vendorId, productId);
    d.serial = serial;
    d.product = product;
    return d;
}
