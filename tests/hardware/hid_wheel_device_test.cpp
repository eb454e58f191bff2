// HID wheels with rev LEDs: registration by model name, the LED report of every style, the
// 20 ms send rule and the switch-off, as the bytes that reach the simulated bus. Without the
// vendor's wheel SDK (none on the host, not installed under Wine) a G923 stays registered.
#include "hardware/hid_wheel_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hardware/device_command.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct HidWheels : HardwareTest {
    void SetUp() override {
        HardwareTest::SetUp();
        SetVirtualTick(1000);
    }
    // Declares the wheel, enumerates and returns its record.
    HidWheelDevice* Wheel(uint16_t vendorId, uint16_t productId, SimHidId* id = nullptr) {
        SimHidId added = SimHidAdd(Interface(vendorId, productId, "SERIAL", "Wheel"));
        if (id) *id = added;
        EnumerateDevices(false);
        return HidWheelDevices.empty() ? nullptr : HidWheelDevices.back();
    }
    static Bytes ReportOf(const HidWheelDevice& wheel) {
        return Bytes(wheel.ledReport, wheel.ledReport + HidWheelReportLength);
    }
};

TEST_F(HidWheels, EveryModelRegistersByItsNameWithItsReportAndGroups) {
    struct Case {
        uint16_t vendorId, productId;
        const char* status;
        const char* name;
        uint8_t byte1, byte2;
        int32_t a, b, c;
        bool menuEntry;
    } cases[] = {
        {0x046D, 0xC29B, "Logitech G27", "G27", 0xF8, 0x12, 2, 2, 1, true},
        {0x046D, 0xC24F, "Logitech G29", "G29", 0xF8, 0x12, 2, 2, 1, true},
        {0x046D, 0xC26E, "Logitech G923", "G923", 0xF8, 0x12, 2, 2, 1, false},
        {0x046D, 0xC266, "Logitech G923", "G923", 0xF8, 0x12, 2, 2, 1, false},
        {0x046D, 0xCA03, "Logitech Momo", "Momo", 0x09, 0x00, 0, 0, 1, false},
        {0x1038, 0x1410, "Steelseries SRW-S1", "SRW-S1", 0x40, 0x00, 5, 5, 5, true},
    };
    for (const Case& c : cases) {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        CloseTestMainWindow();
        OpenTestMainWindow();
        testing::internal::CaptureStdout();
        HidWheelDevice* wheel = Wheel(c.vendorId, c.productId);
        std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_NE(wheel, nullptr) << c.name;
        EXPECT_EQ(HidWheelPresentCount, 1u);
        EXPECT_EQ(wheel->vendorId, c.vendorId);
        EXPECT_EQ(wheel->productId, c.productId);
        EXPECT_EQ(wheel->deviceIndex, 0u);
        EXPECT_STREQ(wheel->serial, "SERIAL");
        EXPECT_EQ(ReportOf(*wheel), (Bytes{0, c.byte1, c.byte2, 0, 0, 0, 0, 0, 0, 0})) << c.name;
        EXPECT_EQ(wheel->groupA, c.a);
        EXPECT_EQ(wheel->groupB, c.b);
        EXPECT_EQ(wheel->groupC, c.c);
        ASSERT_NE(DeviceSettingsTable[0], nullptr);
        EXPECT_STREQ(DeviceSettingsTable[0]->serial, c.name) << "known by the model name";
        EXPECT_EQ(DeviceSettingsTable[0]->productId, c.productId);
        EXPECT_EQ(HardwareMenuLabels().size(), c.menuEntry ? 1u : 0u) << c.name;

        // The status text comes before the registration.
        std::vector<ReceivedMessage> messages = ReceivedMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].message, MsgSetItemText);
        EXPECT_EQ(messages[0].wParam, IdcWheel);
        EXPECT_EQ(messages[0].text, c.status);
        EXPECT_EQ(messages[0].devicesRegistered, 0u);

        bool g923 = c.productId == 0xC26E || c.productId == 0xC266;
        EXPECT_EQ(printed.find("logiWheelInit failed. The TRUEFORCE SDK dll has not been registered.\n") !=
                      std::string::npos,
                  g923)
            << c.name;
        EXPECT_TRUE(HidWheelRegistry.sdkIndices.empty());
    }
}

TEST_F(HidWheels, AddHidWheelMatchesOnlyItsOwnIds) {
    HidSlot slot{};
    slot.vendorId = 0x046D;
    slot.productId = 0xC29B;
    std::snprintf(slot.serial, sizeof slot.serial, "X");
    EXPECT_FALSE(AddHidWheel(slot, 0, 0x046D, 0xC24F, "Logitech G29", "G29", 0xF8, 0x12, 2, 2, 1));
    EXPECT_FALSE(AddHidWheel(slot, 0, 0x1038, 0xC29B, "Logitech G27", "G27", 0xF8, 0x12, 2, 2, 1));
    EXPECT_TRUE(HidWheelDevices.empty());
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_FALSE(SetUpHidWheels(HidSlot{}, 0));
}

TEST_F(HidWheels, RevLightStylesByModel) {
    struct Case {
        uint16_t vendorId, productId;
        uint32_t style, percent, kersValue, kersMax;
        uint8_t byte2, byte3;
    } cases[] = {
        // G27: five LEDs in groups 2, 2, 1, the mask in byte 3.
        {0x046D, 0xC29B, 99, 0, 0, 0, 0x12, 0x00},
        {0x046D, 0xC29B, 99, 20, 0, 0, 0x12, 0x03},   // truncate(20 / 0.33) = 60, ceil(2 x 0.6) = 2
        {0x046D, 0xC29B, 99, 50, 0, 0, 0x12, 0x0F},   // the first count runs into group B
        {0x046D, 0xC29B, 99, 100, 0, 0, 0x12, 0x1F},  // only the wheel's five LEDs
        {0x046D, 0xC29B, 100, 20, 0, 0, 0x12, 0x03},  // drawn as 99
        {0x046D, 0xC29B, 101, 100, 0, 0, 0x12, 0x1F},
        {0x046D, 0xC29B, 101, 34, 0, 0, 0x12, 0x0F},
        {0x046D, 0xC29B, 101, 1000, 0, 0, 0x12, 0x1F},  // the percentage stops at 100
        {0x046D, 0xC29B, 102, 100, 0, 0, 0x12, 0x10},
        {0x046D, 0xC29B, 102, 0, 0, 0, 0x12, 0x00},
        {0x046D, 0xC29B, 104, 100, 0, 0, 0x12, 0x15},
        {0x046D, 0xC29B, 106, 50, 100, 100, 0x12, 0x0F},  // 2 KERS LEDs and group B
        {0x046D, 0xC29B, 106, 100, 0xFFFFFFFF, 1, 0x12, 0x1F},
        {0x046D, 0xC29B, 106, 100, 5, 0, 0x12, 0x1C},      // no KERS maximum: groups B and C
        {0x046D, 0xC29B, 200, 100, 0, 0, 0x12, 0x00},      // no such style: dark
        // SRW-S1: fifteen LEDs in groups of five, the mask in bytes 2 (low) and 3 (high).
        {0x1038, 0x1410, 102, 100, 0, 0, 0x00, 0x40},  // k = 15: bit 14 only
        {0x1038, 0x1410, 99, 100, 0, 0, 0xFF, 0x7F},   // only the wheel's fifteen LEDs
        {0x1038, 0x1410, 99, 10, 0, 0, 0x03, 0x00},    // ceil(5 / 100 x 30) = 2
        {0x1038, 0x1410, 100, 100, 0, 0, 0xFF, 0x7F},  // k = 9 pairs from both ends
        {0x1038, 0x1410, 100, 10, 0, 0, 0x01, 0x40},   // bits 0 and 14
        {0x1038, 0x1410, 103, 50, 0, 0, 0x10, 0x04},   // k = 5: bits 4 and 10
        {0x1038, 0x1410, 103, 0, 0, 0, 0x00, 0x00},
        {0x1038, 0x1410, 101, 67, 0, 0, 0xFF, 0x7F},
        {0x1038, 0x1410, 104, 67, 0, 0, 0x55, 0x55},
        {0x1038, 0x1410, 106, 50, 50, 100, 0xE7, 0x03},   // ceil(5 / 100 x 50) = 3 KERS LEDs and group B
        {0x1038, 0x1410, 106, 100, 100, 100, 0xFF, 0x7F},  // a full KERS group and groups B and C
        {0x1038, 0x1410, 106, 70, 40, 0, 0xE0, 0x7F},      // no KERS maximum: groups B and C
        // G923: a mask for styles other than 99 (never written); 100 and 103 as low and high byte.
        {0x046D, 0xC26E, 101, 100, 0, 0, 0x12, 0x1F},
        {0x046D, 0xC26E, 103, 100, 0, 0, 0x0A, 0x00},  // k = 4: bits 3 and 1
    };
    for (const Case& c : cases) {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        testing::internal::CaptureStdout();
        HidWheelDevice* wheel = Wheel(c.vendorId, c.productId);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(wheel, nullptr);
        wheel->ledReport[3] = 0xAA;
        if (c.vendorId == 0x1038) wheel->ledReport[2] = 0xAA;
        SetHidWheelRevLeds(wheel, c.percent, c.style, c.kersValue, c.kersMax);
        std::string what = std::to_string(c.productId) + " style " + std::to_string(c.style) + " at " +
                           std::to_string(c.percent);
        EXPECT_EQ(wheel->ledReport[2], c.byte2) << what;
        EXPECT_EQ(wheel->ledReport[3], c.byte3) << what;
        EXPECT_EQ(wheel->ledReport[1], c.vendorId == 0x1038 ? 0x40 : 0xF8);
    }
}

TEST_F(HidWheels, StylesThatDrawNothingLeaveTheReport) {
    struct Case {
        uint16_t productId;
        uint32_t style;
    } cases[] = {{0xC29B, 105}, {0xC29B, 103}, {0xC24F, 103}, {0xCA03, 99}, {0xCA03, 101}, {0xCA03, 102}};
    for (const Case& c : cases) {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        HidWheelDevice* wheel = Wheel(0x046D, c.productId);
        ASSERT_NE(wheel, nullptr);
        wheel->ledReport[3] = 0x05;
        Bytes before = ReportOf(*wheel);
        SetHidWheelRevLeds(wheel, 100, c.style, 0, 0);
        EXPECT_EQ(ReportOf(*wheel), before) << std::hex << c.productId << std::dec << " style " << c.style;
    }
}

TEST_F(HidWheels, ReportIsWrittenEvery20MsWhetherOrNotItChanged) {
    SimHidId id = -1;
    HidWheelDevice* wheel = Wheel(0x046D, 0xC29B, &id);
    SetHidWheelRevLeds(wheel, 20, 99, 0, 0);
    SimHidClearWrites();

    EXPECT_TRUE(SendHidWheelReport(wheel));
    AdvanceVirtualClock(19);
    EXPECT_TRUE(SendHidWheelReport(wheel));
    AdvanceVirtualClock(1);
    EXPECT_TRUE(SendHidWheelReport(wheel));
    std::vector<Bytes> writes = SimHidWritesTo(id);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], Bytes({0, 0xF8, 0x12, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writes[1], writes[0]);
    EXPECT_EQ(wheel->lastSendTime, 1020u);

    // Output disabled: nothing, and the last send time stays.
    DeviceSettingsTable[wheel->deviceIndex]->outputOff = 1;
    AdvanceVirtualClock(20);
    EXPECT_TRUE(SendHidWheelReport(wheel));
    EXPECT_EQ(SimHidWritesTo(id).size(), 2u);
    EXPECT_EQ(wheel->lastSendTime, 1020u);
}

// The report keeps going out while its writes fail; a run of failures is logged once.
TEST_F(HidWheels, FailingWritesAreRetriedAndLoggedOncePerRun) {
    SimHidId id = -1;
    HidWheelDevice* wheel = Wheel(0x1038, 0x1410, &id);
    auto failuresLogged = [] {
        const std::vector<std::string> lines = LoggedSinceOpen();
        return std::count(lines.begin(), lines.end(), "0: Error sending HID DataPacket");
    };
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_FALSE(SendHidWheelReport(wheel));
    AdvanceVirtualClock(20);
    EXPECT_FALSE(SendHidWheelReport(wheel)) << "the same report is tried again";
    EXPECT_EQ(failuresLogged(), 1);

    SimHidSetFailures(id, 0);
    AdvanceVirtualClock(20);
    EXPECT_TRUE(SendHidWheelReport(wheel));
    ASSERT_EQ(SimHidWritesTo(id).size(), 1u) << "the unchanged report, once the device takes it";
    EXPECT_EQ(SimHidWritesTo(id)[0], ReportOf(*wheel));

    SimHidSetFailures(id, SimFailWrite);
    AdvanceVirtualClock(20);
    EXPECT_FALSE(SendHidWheelReport(wheel));
    EXPECT_EQ(failuresLogged(), 2) << "a new run of failures";
}

TEST_F(HidWheels, G923WritesNoReport) {
    SimHidId id = -1;
    testing::internal::CaptureStdout();
    HidWheelDevice* wheel = Wheel(0x046D, 0xC266, &id);
    testing::internal::GetCapturedStdout();
    SetHidWheelRevLeds(wheel, 100, 101, 0, 0);
    AdvanceVirtualClock(100);
    EXPECT_TRUE(SendHidWheelReport(wheel));
    EXPECT_TRUE(ShutOffHidWheel(wheel, true));
    EXPECT_TRUE(SimHidWritesTo(id).empty());
    EXPECT_EQ(wheel->ledReport[3], 0);
}

TEST_F(HidWheels, SwitchOffClearsTheMaskAndWritesAtOnce) {
    struct Case {
        uint16_t vendorId, productId;
        Bytes off;
    } cases[] = {
        {0x046D, 0xC29B, {0, 0xF8, 0x12, 0, 0, 0, 0, 0, 0, 0}},
        {0x1038, 0x1410, {0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x046D, 0xCA03, {0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        SimHidId id = -1;
        HidWheelDevice* wheel = Wheel(c.vendorId, c.productId, &id);
        wheel->ledReport[2] = c.vendorId == 0x1038 || c.productId == 0xCA03 ? 0x11 : 0x12;
        wheel->ledReport[3] = 0x11;
        SendHidWheelReport(wheel);
        SimHidClearWrites();

        // Without the write flag only the buffer changes.
        Bytes lit = ReportOf(*wheel);
        EXPECT_TRUE(ShutOffHidWheel(wheel, false));
        EXPECT_TRUE(SimHidWritesTo(id).empty());
        EXPECT_EQ(ReportOf(*wheel), c.off);

        // With it the report goes out at once, inside the 20 ms.
        std::copy(lit.begin(), lit.end(), wheel->ledReport);
        EXPECT_TRUE(ShutOffHidWheel(wheel, true));
        ASSERT_EQ(SimHidWritesTo(id).size(), 1u) << std::hex << c.productId;
        EXPECT_EQ(SimHidWritesTo(id)[0], Bytes(c.off));

        // Not while output is disabled; a failure is logged.
        DeviceSettingsTable[wheel->deviceIndex]->outputOff = 1;
        EXPECT_TRUE(ShutOffHidWheel(wheel, true));
        EXPECT_EQ(SimHidWritesTo(id).size(), 1u);
        DeviceSettingsTable[wheel->deviceIndex]->outputOff = 0;
        SimHidSetFailures(id, SimFailWrite);
        EXPECT_FALSE(ShutOffHidWheel(wheel, true));
        EXPECT_TRUE(Logged("0: Error shutting off HID device"));
    }
}

TEST_F(HidWheels, ClosingWritesTheOffReportAndEmptiesTheList) {
    SimHidId id = -1;
    HidWheelDevice* wheel = Wheel(0x046D, 0xC24F, &id);
    wheel->ledReport[3] = 0x1F;
    CloseAllDevices();
    ASSERT_EQ(SimHidWritesTo(id).size(), 1u);
    EXPECT_EQ(SimHidWritesTo(id)[0], Bytes({0, 0xF8, 0x12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(HidWheelDevices.empty());
    EXPECT_EQ(HidWheelPresentCount, 0u);
}

}  // namespace

// The output pass's codes for the HID wheels.
struct HidWheelPass : HidWheels {
    static void Run(uint32_t code, uint32_t deviceIndex = 0) {
        ExecuteDeviceCommand(MakeDeviceCommand(code, deviceIndex));
    }
};

TEST_F(HidWheelPass, SendWritesEvery20MsAndTheOffCommandsClearTheLeds) {
    SimHidId id = -1;
    HidWheelDevice* srw = Wheel(0x1038, 0x1410, &id);
    SetHidWheelRevLeds(srw, 100, 101, 0, 0);
    SimHidClearWrites();
    Run(DevCmdSend);
    Run(DevCmdSend);
    AdvanceVirtualClock(20);
    Run(DevCmdSend);
    Bytes lit{0, 0x40, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{Bytes(lit), Bytes(lit)}));

    Run(DevCmdBlankDevice);
    EXPECT_EQ(SimHidWritesTo(id).size(), 2u);
    EXPECT_EQ(ReportOf(*srw), (Bytes{0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));

    SetHidWheelRevLeds(srw, 100, 101, 0, 0);
    Run(DevCmdDeviceOff);
    ASSERT_EQ(SimHidWritesTo(id).size(), 3u) << "at once, inside the 20 ms";
    EXPECT_EQ(SimHidWritesTo(id)[2], Bytes({0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));

    SetHidWheelRevLeds(srw, 100, 101, 0, 0);
    Run(DevCmdAllOff, 9);
    EXPECT_EQ(SimHidWritesTo(id).size(), 4u);
    DeviceSettingsTable[0]->outputOff = 1;
    Run(DevCmdAllOff);
    Run(DevCmdDeviceOff);
    EXPECT_EQ(SimHidWritesTo(id).size(), 4u) << "no off report while output is disabled";
}
