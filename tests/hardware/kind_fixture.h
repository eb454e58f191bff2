// Shared by the tests of the device kinds and the output pass: devices declared on the
// simulated bus with their kind's report length, enumerated as the program does (which also
// sets DevicesReady), virtual time well away from 0, and reports written as sparse byte lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/proshift_device.h"
#include "hardware/sli_device.h"
#include "hardware/sp_device.h"
#include "hardware/tm_device.h"
#include "settings/device_settings.h"
#include "tests/hardware/hardware_fixture.h"

using Bytes = std::vector<uint8_t>;

// A report of `length` bytes, 0 but where the pairs (byte, value) say otherwise; a pair with
// a count fills that many bytes from it.
struct ByteFill {
    int byte;
    uint8_t value;
    int count = 1;
};
inline Bytes ReportOf(size_t length, std::initializer_list<ByteFill> fills) {
    Bytes report(length, 0);
    for (const ByteFill& fill : fills)
        for (int i = 0; i < fill.count; ++i) report.at(static_cast<size_t>(fill.byte + i)) = fill.value;
    return report;
}

inline Bytes BytesOf(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

inline std::string Hex(const Bytes& bytes) {
    std::string text;
    char part[4];
    for (uint8_t byte : bytes) {
        std::snprintf(part, sizeof part, "%02x ", byte);
        text += part;
    }
    return text;
}

struct KindTest : HardwareTest {
    static constexpr uint32_t StartTick = 100000;
    void SetUp() override {
        HardwareTest::SetUp();
        SetVirtualTick(StartTick);
    }
    // One interface whose output reports are `outputLength` bytes, so that writes are recorded
    // as the kind wrote them.
    SimHidId Add(uint16_t vendorId, uint16_t productId, uint16_t release, uint16_t outputLength,
                 const char* serial = "SER1") {
        SimHidInterface d = Interface(vendorId, productId, release);
        d.outputReportLength = outputLength;
        d.serial = serial;
        d.product = "Test device";
        return SimHidAdd(d);
    }
    // Enumerates, then forgets what enumeration wrote.
    void Enumerate() {
        EnumerateDevices(false);
        SimHidClearWrites();
    }
    // Back to an empty bus, without records or settings, for the next case of a table.
    void Reset() {
        CloseAllDevices();
        FreeDeviceSettings();
        DeviceCount = 0;
        SimHidReset();
    }
    static DeviceSettings& SettingsOf(uint32_t deviceIndex) { return *DeviceSettingsTable[deviceIndex]; }
};


// One device of every kind that the output pass drives, declared in the pass's lookup order
// so that device index i is kind i, with what the send and switch-off rules need to know.
struct KindCase {
    const char* name;
    uint16_t vendorId, productId, release, outputLength;
    uint32_t intervalMs;
    bool keepsCopy;       // compares with the last report written
    int contentByte;      // a byte of shown content (LEDs) that the switch-off clears
    const char* sendFailure;  // the log lines of a failed data and off write
    const char* offFailure;
    Bytes createdReport;  // the data report right after creation
    Bytes offReport;      // the data report after switching a freshly created device off
    std::span<uint8_t> (*report)();  // the record's data report
    bool (*send)();
    bool (*shutOff)(bool write);
};

inline const std::vector<KindCase>& AllKinds() {
    static const std::vector<KindCase> kinds = {
        {"SLI-PRO", 0x1DD2, 0x0103, 0x0100, 54, 10, true, 3,
         "1: Error sending SLI DataPacket", "1: Error shutting off SLI",
         ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}}),
         ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}}),
         [] { return std::span<uint8_t>(SliDevices.at(0)->dataReport); },
         [] { return SendSliReport(SliDevices.at(0)); },
         [](bool write) { return ShutOffSliDevice(SliDevices.at(0), write); }},
        {"GP2", 0x1DD2, 0x2010, 0x0100, 31, 10, true, 3,
         "1: Error sending GP2 DataPacket", "1: Error shutting off GP2",
         ReportOf(31, {{1, 1}, {2, 0x20}}),
         ReportOf(31, {{1, 1}}),
         [] { return std::span<uint8_t>(Gp2Devices.at(0)->report); },
         [] { return SendGp2Report(Gp2Devices.at(0)); },
         [](bool write) { return ShutOffGp2Device(Gp2Devices.at(0), write); }},
        {"GPE", 0x1DD2, 0x2010, 0x0108, 64, 10, true, 3,
         "1: Error sending GPE DataPacket", "1: Error shutting off GPE",
         ReportOf(64, {{1, 1}, {2, 0x20}}),
         ReportOf(64, {{1, 1}}),
         [] { return std::span<uint8_t>(GpeDevices.at(0)->report); },
         [] { return SendGpeReport(GpeDevices.at(0)); },
         [](bool write) { return ShutOffGpeDevice(GpeDevices.at(0), write); }},
        {"PROSHIFT", 0x04D8, 0x8AB1, 0x0100, 64, 20, false, 2,
         "0: Error sending HID DataPacket", "0: Error shutting off HID device",
         ReportOf(64, {{1, 1}}),
         ReportOf(64, {{1, 1}}),
         [] { return std::span<uint8_t>(ProShiftDevices.at(0)->report); },
         [] { return SendProShiftReport(ProShiftDevices.at(0)); },
         [](bool write) { return ShutOffProShiftDevice(ProShiftDevices.at(0), write); }},
        {"HCSIM", 0x04D8, 0x6909, 0x0100, 64, 10, true, 11,
         "1: Error sending HCSIM DataPacket", "1: Error shutting off HCSIM",
         ReportOf(64, {{1, 0x10}, {2, 0x20, 8}}),
         ReportOf(64, {{1, 0x10}, {2, 0x20, 8}}),
         [] { return std::span<uint8_t>(HcsimDevices.at(0)->report); },
         [] { return SendHcsimReport(HcsimDevices.at(0)); },
         [](bool write) { return ShutOffHcsimDevice(HcsimDevices.at(0), write); }},
        {"SP", 0x1DD2, 0x0202, 0x0100, 31, 10, true, 5,
         "1: Error sending SP DataPacket", "1: Error shutting off SP",
         ReportOf(31, {{1, 6}, {2, 0x20, 3}}),
         ReportOf(31, {{1, 6}, {2, 0x20, 3}}),
         [] { return std::span<uint8_t>(SpDevices.at(0)->report); },
         [] { return SendSpReport(SpDevices.at(0)); },
         [](bool write) { return ShutOffSpDevice(SpDevices.at(0), write); }},
        {"GP2SP", 0x16D0, 0x0C17, 0x0200, 62, 10, true, 3,
         "1: Error sending GP2SP DataPacket", "1: Error shutting off GP2SP",
         ReportOf(62, {{0, 1}}),
         ReportOf(62, {{0, 1}}),
         [] { return std::span<uint8_t>(Gp2SpDevices.at(0)->report); },
         [] { return SendGp2SpReport(Gp2SpDevices.at(0)); },
         [](bool write) { return ShutOffGp2SpDevice(Gp2SpDevices.at(0), write); }},
        {"GP2SP-64", 0x16D0, 0x0C17, 0x0300, 64, 50, true, 3,
         "1: Error sending GP2SP DataPacket", "1: Error shutting off GP2SP",
         ReportOf(64, {{0, 1}}),
         ReportOf(64, {{0, 1}}),
         [] { return std::span<uint8_t>(Gp2Sp64Devices.at(0)->report); },
         [] { return SendGp2Sp64Report(Gp2Sp64Devices.at(0)); },
         [](bool write) { return ShutOffGp2Sp64Device(Gp2Sp64Devices.at(0), write); }},
        {"Thrustmaster", 0x044F, 0xB689, 0x0100, 6, 20, true, 4,
         "1: Error sending TM DataPacket", "0: Error shutting off HID device",
         Bytes{0x60, 0x00, 0x41, 0x02, 0x00, 0x00},
         Bytes{0x60, 0x00, 0x41, 0x02, 0x00, 0x00},
         [] { return std::span<uint8_t>(TmDevices.at(0)->ledReport); },
         [] { return SendTmReport(TmDevices.at(0)); },
         [](bool write) { return ShutOffTmDevice(TmDevices.at(0), write); }},
    };
    return kinds;
}

// Declares every kind of AllKinds() on the bus, in order; returns their interface ids.
inline std::vector<SimHidId> DeclareAllKinds(KindTest& test) {
    std::vector<SimHidId> ids;
    for (const KindCase& kind : AllKinds())
        ids.push_back(test.Add(kind.vendorId, kind.productId, kind.release, kind.outputLength));
    return ids;
}
