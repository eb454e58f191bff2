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

#include "hardware/fanatec_device.h"
#include "hardware/gp2_device.h"
#include "hardware/gp2sp_device.h"
#include "hardware/hcsim_device.h"
#include "hardware/hid_wheel_device.h"
#include "hardware/kind_table.h"
#include "hardware/proshift_device.h"
#include "hardware/simdash_device.h"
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


// One device of a kind and model with what the send and switch-off rules need to know. The
// send and the switch-off go through the kind's table entry, as the output pass's do.
struct KindCase {
    const char* name;
    DeviceKind kind;
    uint16_t vendorId, productId, release, outputLength;
    uint32_t intervalMs;
    bool keepsCopy;           // compares with the last report written
    int contentByte;          // a byte of shown content that the switch-off clears
    const char* sendFailure;  // the log lines of a failed data and off write
    const char* offFailure;
    Bytes createdReport;  // the data report right after creation
    Bytes offReport;      // the data report after switching a freshly created device off
    std::span<uint8_t> (*report)();  // the record's data report
    // Where a kind's writes differ from its report:
    Bytes header = {};        // written before the report (a Fanatec packet's header)
    Bytes offWritten = {};    // the content of the last off write where it is not offReport
    size_t offWrites = 1;     // writes of one switch-off
    bool sentAtCreation = false;         // creation wrote the report already
    bool offWrittenWhenDisabled = false;  // the off report goes out whatever the output switch says

    void* Record() const { return KindEntry(kind).records.at(0); }
    bool Send() const { return KindEntry(kind).send(Record()); }
    bool ShutOff(bool write) const { return KindEntry(kind).switchOff(Record(), write); }
    // The bytes a write of that content puts on the bus: the header, the content, zeros to the
    // interface's output report length.
    Bytes OnTheWire(const Bytes& content) const {
        Bytes bytes = header;
        bytes.insert(bytes.end(), content.begin(), content.end());
        if (bytes.size() < outputLength) bytes.resize(outputLength, 0);
        return bytes;
    }
    Bytes OffWritten() const { return OnTheWire(offWritten.empty() ? offReport : offWritten); }
};

// One device of every kind but SimDash, Fanatec and the HID wheels, declared in the pass's lookup
// order: their data report is all they write.
inline const std::vector<KindCase>& AllKinds() {
    using K = DeviceKind;
    static const std::vector<KindCase> kinds = {
        {"SLI-PRO", K::Sli, 0x1DD2, 0x0103, 0x0100, 54, 10, true, 3,
         "1: Error sending SLI DataPacket", "1: Error shutting off SLI",
         ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}}),
         ReportOf(54, {{1, 1}, {2, 0x20}, {27, 0x20, 12}}),
         [] { return std::span<uint8_t>(SliDevices.at(0)->dataReport); }},
        {"GP2", K::Gp2, 0x1DD2, 0x2010, 0x0100, 31, 10, true, 3,
         "1: Error sending GP2 DataPacket", "1: Error shutting off GP2",
         ReportOf(31, {{1, 1}, {2, 0x20}}),
         ReportOf(31, {{1, 1}}),
         [] { return std::span<uint8_t>(Gp2Devices.at(0)->report); }},
        {"GPE", K::Gpe, 0x1DD2, 0x2010, 0x0108, 64, 10, true, 3,
         "1: Error sending GPE DataPacket", "1: Error shutting off GPE",
         ReportOf(64, {{1, 1}, {2, 0x20}}),
         ReportOf(64, {{1, 1}}),
         [] { return std::span<uint8_t>(GpeDevices.at(0)->report); }},
        {"PROSHIFT", K::ProShift, 0x04D8, 0x8AB1, 0x0100, 64, 20, false, 2,
         "0: Error sending HID DataPacket", "0: Error shutting off HID device",
         ReportOf(64, {{1, 1}}),
         ReportOf(64, {{1, 1}}),
         [] { return std::span<uint8_t>(ProShiftDevices.at(0)->report); }},
        {"HCSIM", K::Hcsim, 0x04D8, 0x6909, 0x0100, 64, 10, true, 11,
         "1: Error sending HCSIM DataPacket", "1: Error shutting off HCSIM",
         ReportOf(64, {{1, 0x10}, {2, 0x20, 8}}),
         ReportOf(64, {{1, 0x10}, {2, 0x20, 8}}),
         [] { return std::span<uint8_t>(HcsimDevices.at(0)->report); }},
        {"SP", K::Sp, 0x1DD2, 0x0202, 0x0100, 31, 10, true, 5,
         "1: Error sending SP DataPacket", "1: Error shutting off SP",
         ReportOf(31, {{1, 6}, {2, 0x20, 3}}),
         ReportOf(31, {{1, 6}, {2, 0x20, 3}}),
         [] { return std::span<uint8_t>(SpDevices.at(0)->report); }},
        {"GP2SP", K::Gp2Sp, 0x16D0, 0x0C17, 0x0200, 62, 10, true, 3,
         "1: Error sending GP2SP DataPacket", "1: Error shutting off GP2SP",
         ReportOf(62, {{0, 1}}),
         ReportOf(62, {{0, 1}}),
         [] { return std::span<uint8_t>(Gp2SpDevices.at(0)->report); }},
        {"GP2SP-64", K::Gp2Sp64, 0x16D0, 0x0C17, 0x0300, 64, 50, true, 3,
         "1: Error sending GP2SP DataPacket", "1: Error shutting off GP2SP",
         ReportOf(64, {{0, 1}}),
         ReportOf(64, {{0, 1}}),
         [] { return std::span<uint8_t>(Gp2Sp64Devices.at(0)->report); }},
        {"Thrustmaster", K::Thrustmaster, 0x044F, 0xB689, 0x0100, 6, 20, true, 4,
         "1: Error sending TM DataPacket", "0: Error shutting off HID device",
         Bytes{0x60, 0x00, 0x41, 0x02, 0x00, 0x00},
         Bytes{0x60, 0x00, 0x41, 0x02, 0x00, 0x00},
         [] { return std::span<uint8_t>(TmDevices.at(0)->ledReport); }},
    };
    return kinds;
}

// Every kind and model whose data report the send rules cover, one device at a time: the kinds
// above, the other SLI, Formula Rim, GP2 and Thrustmaster models, the SimDash, a Fanatec wheel
// (its display block; the bases' other blocks and the pedals have tests of their own) and the
// HID wheels that write reports.
inline const std::vector<KindCase>& EveryKindAndModel() {
    using K = DeviceKind;
    static const std::vector<KindCase> cases = [] {
        std::vector<KindCase> all = AllKinds();
        auto sli = [](const char* name, uint16_t productId, int characterByte, int characters) {
            return KindCase{name, K::Sli, 0x1DD2, productId, 0x0100, 54, 10, true, 3,
                            "1: Error sending SLI DataPacket", "1: Error shutting off SLI",
                            ReportOf(54, {{1, 1}, {2, 0x20}, {characterByte, 0x20, characters}}),
                            ReportOf(54, {{1, 1}, {2, 0x20}, {characterByte, 0x20, characters}}),
                            [] { return std::span<uint8_t>(SliDevices.at(0)->dataReport); }};
        };
        all.push_back(sli("SLI-M", 0x0102, 27, 12));
        all.push_back(sli("SLI-F1", 0x1110, 29, 8));
        for (uint16_t productId : {uint16_t{0x0C17}, uint16_t{0x2012}}) {
            KindCase gp2 = all[1];
            gp2.name = productId == 0x0C17 ? "GP2 0C17" : "GP2 2012";
            gp2.productId = productId;
            all.push_back(gp2);
        }
        KindCase rim = all[5];
        rim.name = "SP 2011";
        rim.productId = 0x2011;
        all.push_back(rim);
        KindCase advanced = all[8];
        advanced.name = "Thrustmaster B696";
        advanced.productId = 0xB696;
        all.push_back(advanced);

        const Bytes dashShown = ReportOf(54, {{1, 0x81}, {21, 1}, {22, 0x20, 32}});
        const Bytes dashOff = ReportOf(54, {{1, 0x81}, {18, 0xAF, 3}, {21, 1}, {22, 0x20, 32}});
        KindCase dash{"SimDash", K::SimDash, 0x16D0, 0x06C4, 0x0100, 65, 50, true, 2,
                      "1: Error sending SimDash DataPacket", "0: Error turning off SimDash", dashShown, dashOff,
                      [] { return std::span<uint8_t>(SimDashDevices.at(0)->dataReport); }};
        dash.sentAtCreation = true;
        dash.offWrittenWhenDisabled = true;
        all.push_back(dash);

        // The wheel shows the display block; its switch-off writes both motors' and the
        // display's off packets.
        KindCase wheel{"Fanatec wheel", K::Fanatec, 0x0EB7, 0x0011, 0x0100, 8, 40, true, 2,
                       "1: Error sending Fanatec DataPacket", "1: Error shutting off Fanatec segments",
                       Bytes{0x01, 0x02, 0, 0, 0}, Bytes{0, 0, 0, 0, 0},
                       [] { return std::span<uint8_t>(FanatecDevices.at(0)->display); }};
        wheel.header = {0x00, 0xF8, 0x09};
        wheel.offWritten = {0x01, 0x02, 0, 0, 0};
        wheel.offWrites = 3;
        all.push_back(wheel);

        struct Wheel {
            const char* name;
            uint16_t vendorId, productId;
            uint8_t byte1, byte2;
        };
        const Wheel wheels[] = {{"G27", 0x046D, 0xC29B, 0xF8, 0x12},
                                {"G29", 0x046D, 0xC24F, 0xF8, 0x12},
                                {"Momo", 0x046D, 0xCA03, 0x09, 0x00},
                                {"SRW-S1", 0x1038, 0x1410, 0x40, 0x00}};
        for (const Wheel& w : wheels) {
            const bool lowByteIsLed = w.byte2 == 0;  // byte 2 holds LEDs there, and is cleared by the off
            all.push_back({w.name, K::HidWheel, w.vendorId, w.productId, 0x0100, HidWheelReportLength, 20, false, 3,
                           "0: Error sending HID DataPacket", "0: Error shutting off HID device",
                           ReportOf(10, {{1, w.byte1}, {2, w.byte2}}),
                           ReportOf(10, {{1, w.byte1}, {2, lowByteIsLed ? uint8_t{0} : w.byte2}}),
                           [] { return std::span<uint8_t>(HidWheelDevices.at(0)->ledReport); }});
        }
        return all;
    }();
    return cases;
}

// Declares every kind of AllKinds() on the bus, in order; returns their interface ids.
inline std::vector<SimHidId> DeclareAllKinds(KindTest& test) {
    std::vector<SimHidId> ids;
    for (const KindCase& kind : AllKinds())
        ids.push_back(test.Add(kind.vendorId, kind.productId, kind.release, kind.outputLength));
    return ids;
}
