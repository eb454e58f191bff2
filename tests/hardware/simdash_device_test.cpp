// SimDash: the reports written at creation, the rev-light styles, the number writer in digit
// and text mode, the clock, brightness, the gear digit, sending and switching off, all as the
// bytes that reach the simulated bus.
#include "hardware/simdash_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/device_command.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 54-byte report as it goes out on the 65-byte interface (zero-padded).
Bytes OnTheWire(const uint8_t* report) {
    Bytes bytes(report, report + SimDashReportLength);
    bytes.resize(65, 0);
    return bytes;
}

// The data report of a device that has been created and not touched since.
Bytes BlankDataReport() {
    Bytes report(SimDashReportLength, 0);
    report[1] = SimDashDataType;
    report[21] = 1;
    std::memset(report.data() + SimDashTextByte, ' ', SimDashTextLength);
    return report;
}

struct SimDash : HardwareTest {
    SimHidId id = -1;
    SimDashDevice* dash = nullptr;

    void SetUp() override {
        HardwareTest::SetUp();
        SetVirtualTick(1000);
        SimHidInterface declared = Interface(0x16D0, 0x06C4, "D1", "SimDash");
        declared.usage = 1;
        id = SimHidAdd(declared);
        EnumerateDevices(false);
        ASSERT_EQ(SimDashDevices.size(), 1u);
        dash = SimDashDevices[0];
    }
    DeviceSettings& Settings() { return *DeviceSettingsTable[dash->deviceIndex]; }
    std::vector<Bytes> Writes() { return SimHidWritesTo(id); }
    Bytes Report() const { return Bytes(dash->dataReport, dash->dataReport + SimDashReportLength); }
};

TEST_F(SimDash, CreationSendsTheSleepReportThenTheBlankDataReport) {
    Bytes sleep(SimDashReportLength, 0);
    sleep[1] = SimDashSleepType;
    sleep[21] = 1;
    std::vector<Bytes> writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], OnTheWire(sleep.data()));
    EXPECT_EQ(writes[1], OnTheWire(BlankDataReport().data()));

    EXPECT_EQ(Report(), BlankDataReport());
    EXPECT_EQ(std::memcmp(dash->lastSentReport, dash->dataReport, SimDashReportLength), 0);
    EXPECT_EQ(dash->brightnessReport[1], SimDashBrightnessType);
    EXPECT_EQ(dash->brightnessReport[2], 0);
    EXPECT_EQ(dash->colourSet, 0);
    for (uint8_t channel : dash->colour) EXPECT_EQ(channel, 0xAF);
    EXPECT_STREQ(dash->serial, "D1");
    EXPECT_EQ(dash->productId, 0x06C4);
}

TEST_F(SimDash, RevLightStylesLightTheirLedsAndKeepTheIndicatorOfByte9) {
    struct Case {
        uint32_t style, percent, kersValue, kersMax;
        uint8_t byte8, byte9;  // byte 9 without its indicator bit
    } cases[] = {
        {99, 0, 0, 0, 0x00, 0x00},
        {99, 50, 0, 0, 0xFF, 0x00},           // ceil(7.5) = 8 LEDs
        {99, 100, 0, 0, 0xFF, 0xBF},          // all 15
        {99, 0xFFFFFFFF, 0, 0, 0xFF, 0xBF},   // a negative percentage wrapped: still 15 LEDs
        {100, 25, 0, 0, 0xC0, 0x84},          // LEDs 0, 1 and 14, 13
        {100, 100, 0, 0, 0xFF, 0xBF},
        {101, 0, 0, 0, 0x00, 0x00},
        {101, 33, 0, 0, 0xEC, 0x00},
        {101, 34, 0, 0, 0xFF, 0x18},
        {101, 66, 0, 0, 0xFF, 0x18},
        {101, 67, 0, 0, 0xFF, 0xBF},
        {102, 0, 0, 0, 0x00, 0x00},
        {102, 60, 0, 0, 0x00, 0x10},          // c = 9: LED 8 only
        {102, 100, 0, 0, 0x00, 0x80},         // LED 14
        {103, 0, 0, 0, 0x00, 0x00},           // no pair at 0 %
        {103, 10, 0, 0, 0x40, 0x80},          // LEDs 0 and 14
        {103, 100, 0, 0, 0x10, 0x00},         // LED 7, the middle
        {104, 20, 0, 0, 0x68, 0x00},
        {104, 50, 0, 0, 0x69, 0x10},
        {104, 100, 0, 0, 0x69, 0xB1},
        {105, 100, 0, 0, 0x00, 0x00},         // switched off
        {106, 20, 0, 0, 0x00, 0x00},
        {106, 50, 0, 0, 0x53, 0x18},
        {106, 100, 0, 0, 0x53, 0xBF},
        {106, 10, 50, 100, 0xC0, 0x00},        // KERS: truncate(0.05 x 50 / 1) = 2 LEDs
        {106, 50, 100, 100, 0xFF, 0x18},       // 5 KERS LEDs on top of the 0x53
        {106, 10, 0xFFFFFFFF, 1, 0xFF, 0x00},  // KERS count beyond 8 stops at 8
        {106, 10, 50, 0, 0x00, 0x00},          // no KERS maximum: no KERS LEDs
        {98, 100, 0, 0, 0x00, 0x00},
        {107, 100, 0, 0, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        for (uint8_t indicator : {uint8_t{0}, SimDashIndicatorBit}) {
            dash->dataReport[8] = 0xFF;
            dash->dataReport[9] = static_cast<uint8_t>(0xBF | indicator);
            SetSimDashRevLeds(dash, c.percent, c.style, c.kersValue, c.kersMax);
            EXPECT_EQ(dash->dataReport[8], c.byte8) << "style " << c.style << " at " << c.percent;
            EXPECT_EQ(dash->dataReport[9], c.byte9 | indicator) << "style " << c.style << " at " << c.percent;
        }
    }
}

TEST_F(SimDash, RevLedBitMapCoversEveryLedOnce) {
    uint16_t seen[2] = {};
    for (const SimDashLedBit& led : SimDashRevLedBits) {
        ASSERT_TRUE(led.byte == 8 || led.byte == 9);
        EXPECT_EQ(seen[led.byte - 8] & led.bit, 0);
        seen[led.byte - 8] |= led.bit;
    }
    EXPECT_EQ(seen[0], 0xFF);
    EXPECT_EQ(seen[1], 0xBF) << "bit 6 of byte 9 is the indicator";
}

TEST_F(SimDash, NumbersInDigitAndTextMode) {
    struct Case {
        const char* what;
        uint32_t divisor, value, digits, position;
        bool blank;
        std::vector<std::pair<int, uint8_t>> changed;  // report byte, new value
    } cases[] = {
        {"four digits from position 0", 10000, 1234, 4, 0, false, {{2, 0x14}, {3, 0xF2}, {4, 0xB6}, {5, 0x35}}},
        {"value wider than the digits", 100, 1234, 2, 0, false, {{2, 0xB6}, {3, 0x35}}},
        {"positions 4 and 5 swap bytes", 100, 5, 2, 4, true, {{7, 0x00}, {6, 0xA7}}},
        {"zeros shown", 100, 5, 2, 4, false, {{7, 0xD7}, {6, 0xA7}}},
        {"blanking stops before the last digit", 1000, 0, 3, 6, true, {{10, 0}, {11, 0}, {12, 0xD7}}},
        {"positions beyond 11 are dropped", 10000, 1234, 4, 10, false, {{17, 0x14}, {16, 0xF2}}},
        {"a divisor of 0 shows zeros", 0, 7, 2, 0, false, {{2, 0xD7}, {3, 0xD7}}},
        {"a huge digit count stops at position 11", 10, 9, 0xFFFFFFFF, 9, false, {{15, 0xB7}, {17, 0xD7}, {16, 0xD7}}},
        {"text with zeros", 0, 42, 4, 12, false, {{22, '0'}, {23, '0'}, {24, '4'}, {25, '2'}}},
        {"text blanked", 0, 42, 4, 12, true, {{24, '4'}, {25, '2'}}},
        {"text later in the LCD", 0, 7, 2, 20, false, {{30, '0'}, {31, '7'}}},
        {"text cut at the end of the report", 0, 123456, 6, 41, false, {{51, '1'}, {52, '2'}, {53, '3'}}},
        {"text wholly beyond the report", 0, 1, 1, 44, false, {}},
        {"text at a huge position", 0, 1, 1, 0xFFFFFFFF, false, {}},
        {"text width at most 31", 0, 5, 100, 12, true, {{52, '5'}}},
        {"wrapped negative value as text", 0, 0xFFFFFFFF, 3, 12, true, {{23, '-'}, {24, '1'}}},
    };
    for (const Case& c : cases) {
        std::memcpy(dash->dataReport, BlankDataReport().data(), SimDashReportLength);
        Bytes expected = BlankDataReport();
        for (auto [byte, value] : c.changed) expected[byte] = value;
        FormatSimDashNumber(dash, c.divisor, c.value, c.digits, c.position, c.blank);
        EXPECT_EQ(Report(), expected) << c.what;
    }
}

TEST_F(SimDash, ClockShowsTimeDayAndMonthWithABlinkingColon) {
    SimHidClearWrites();
    dash->dataReport[1] = SimDashSleepType;
    SetSimDashTimeText({2026, 12, 6, 5, 8, 7, 30, 250});
    Bytes expected = BlankDataReport();
    expected[3] = 0x00;          // position 1: the hour's leading zero blanked
    expected[4] = 0xF7 | 0x08;   // position 2: 8 and the colon
    expected[5] = 0xD7;          // position 3: 0
    expected[7] = 0x16;          // position 4: 7
    expected[10] = 0x00;         // position 6: the day's leading zero blanked
    expected[11] = 0xA7;         // position 7: 5
    expected[15] = 0xF4;         // D
    expected[17] = 0xE3;         // E
    expected[16] = 0xE0;         // C
    expected[18] = expected[19] = expected[20] = 0xFF;  // no colour set: white
    std::vector<Bytes> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], OnTheWire(expected.data()));

    // Past the half second the colon is dark; a set colour lights the LCD.
    dash->colourSet = 1;
    dash->colour[0] = 1, dash->colour[1] = 2, dash->colour[2] = 3;
    SetSimDashTimeText({2026, 1, 6, 31, 23, 59, 30, 501});
    expected[3] = 0xF2, expected[4] = 0xB6;   // 23
    expected[5] = 0xA7, expected[7] = 0xB7;   // 59
    expected[10] = 0xB6, expected[11] = 0x14;  // 31
    expected[15] = 0xD4, expected[17] = 0x77, expected[16] = 0x64;  // J A N
    expected[18] = 1, expected[19] = 2, expected[20] = 3;
    writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], OnTheWire(expected.data()));

    // The same time again writes nothing; a month outside 1 to 12 shows no letters.
    SetSimDashTimeText({2026, 1, 6, 31, 23, 59, 30, 501});
    EXPECT_EQ(Writes().size(), 2u);
    SetSimDashTimeText({2026, 13, 6, 31, 23, 59, 30, 501});
    EXPECT_EQ(dash->dataReport[15] | dash->dataReport[16] | dash->dataReport[17], 0);
}

TEST_F(SimDash, ClockSkipsDevicesWithTheClockOffAndLogsAFailedWrite) {
    SimHidClearWrites();
    Settings().clockOff = 1;
    SetSimDashTimeText({2026, 12, 6, 5, 8, 7, 30, 250});
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Report(), BlankDataReport());

    Settings().clockOff = 0;
    SimHidSetFailures(id, SimFailWrite);
    SetSimDashTimeText({2026, 12, 6, 5, 8, 7, 30, 250});
    EXPECT_TRUE(Logged("1: Error sending SimDash DataPacket"));
    EXPECT_TRUE(Logged("1: Error setting time text on SimDash"));
}

TEST_F(SimDash, SendWritesOnlyChangedReportsAndNothingWhileOutputIsOff) {
    SimHidClearWrites();
    EXPECT_TRUE(SendSimDashReport(dash));
    EXPECT_TRUE(Writes().empty()) << "unchanged since creation";

    dash->dataReport[2] = 0x14;
    Settings().outputOff = 1;
    EXPECT_TRUE(SendSimDashReport(dash));
    EXPECT_TRUE(Writes().empty());

    Settings().outputOff = 0;
    EXPECT_TRUE(SendSimDashReport(dash));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0], OnTheWire(dash->dataReport));

    // A failed write is logged and not repeated while the content stays the same.
    dash->dataReport[2] = 0xF2;
    SimHidSetFailures(id, SimFailWrite);
    EXPECT_FALSE(SendSimDashReport(dash));
    EXPECT_TRUE(Logged("1: Error sending SimDash DataPacket"));
    SimHidSetFailures(id, 0);
    EXPECT_TRUE(SendSimDashReport(dash));
    EXPECT_EQ(Writes().size(), 1u);
    dash->dataReport[2] = 0xB6;
    EXPECT_TRUE(SendSimDashReport(dash));
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(SimDash, SwitchOffWritesEvenWithOutputOffAndBecomesTheLastSentCopy) {
    dash->colour[0] = 0x10, dash->colour[1] = 0x20, dash->colour[2] = 0x30;
    for (int byte = 2; byte <= 20; ++byte) dash->dataReport[byte] = 0x5A;
    dash->dataReport[22] = 'X';
    SendSimDashReport(dash);
    Bytes shown = Report();
    SimHidClearWrites();

    Settings().outputOff = 1;
    EXPECT_TRUE(ShutOffSimDashDevice(dash, true));
    Bytes off = BlankDataReport();
    off[18] = 0x10, off[19] = 0x20, off[20] = 0x30;
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0], OnTheWire(off.data()));
    EXPECT_EQ(Report(), off);

    // The device shows the off report now: the content it showed before goes out again.
    Settings().outputOff = 0;
    std::memcpy(dash->dataReport, shown.data(), shown.size());
    SendSimDashReport(dash);
    ASSERT_EQ(Writes().size(), 2u);
    EXPECT_EQ(Writes()[1], OnTheWire(shown.data()));

    SimHidSetFailures(id, SimFailWrite);
    EXPECT_FALSE(ShutOffSimDashDevice(dash, true));
    EXPECT_TRUE(Logged("0: Error turning off SimDash"));
}

TEST_F(SimDash, BrightnessIsWrittenOnlyWhenItChanges) {
    SimHidClearWrites();
    SetSimDashBrightness(dash, 10);
    SetSimDashBrightness(dash, 10);
    Bytes report(SimDashReportLength, 0);
    report[1] = SimDashBrightnessType;
    report[2] = 10;
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0], OnTheWire(report.data()));

    SetSimDashBrightness(dash, 266);  // above 255: its low byte, and always written
    SetSimDashBrightness(dash, 266);
    EXPECT_EQ(Writes().size(), 3u);
    EXPECT_EQ(dash->brightnessReport[2], 10);

    Settings().outputOff = 1;
    SetSimDashBrightness(dash, 20);
    EXPECT_EQ(Writes().size(), 3u);
    EXPECT_EQ(dash->brightnessReport[2], 20) << "kept for when output comes back";

    Settings().outputOff = 0;
    SimHidSetFailures(id, SimFailWrite);
    SetSimDashBrightness(dash, 30);
    EXPECT_TRUE(Logged("1: Error sending SimDash BrightPacket"));
    SimHidSetFailures(id, 0);
    SetSimDashBrightness(dash, 30);
    EXPECT_EQ(Writes().size(), 3u) << "a failed value is not written again";
}

TEST_F(SimDash, GearDigitKeepsTheIndicatorLed) {
    struct Case {
        uint32_t gear;
        uint8_t glyph;
    } cases[] = {{0, 0x09}, {1, 0x0D}, {2, 0x14}, {3, 0x9B}, {10, 0xBE}, {11, 0x80}, {0xFFFFFFFF, 0x80}};
    for (const Case& c : cases) {
        for (uint8_t indicator : {uint8_t{0}, SimDashIndicatorBit}) {
            dash->dataReport[SimDashGearByte] = static_cast<uint8_t>(0xBF | indicator);
            SetSimDashGearDigit(dash, c.gear);
            EXPECT_EQ(dash->dataReport[SimDashGearByte], c.glyph | indicator) << "gear " << c.gear;
        }
    }
}

TEST_F(SimDash, ClosingSwitchesOffThenSendsTheSleepReport) {
    SimHidClearWrites();
    CloseAllDevices();
    Bytes off = BlankDataReport();
    off[18] = off[19] = off[20] = 0xAF;
    Bytes sleep(SimDashReportLength, 0);
    sleep[1] = SimDashSleepType;
    sleep[2] = 1;
    sleep[21] = 1;
    std::vector<Bytes> writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], OnTheWire(off.data()));
    EXPECT_EQ(writes[1], OnTheWire(sleep.data()));
    EXPECT_EQ(SimDashPresentCount, 0u);
}

TEST_F(SimDash, ClosingWithOutputOffWritesOnlyTheOffReport) {
    Settings().outputOff = 1;
    SimHidClearWrites();
    CloseAllDevices();
    EXPECT_EQ(Writes().size(), 1u);
}

}  // namespace

// The output pass's codes for a SimDash.
struct SimDashPass : SimDash {
    static void Run(uint32_t code, uint32_t deviceIndex = 0) {
        ExecuteDeviceCommand(MakeDeviceCommand(code, deviceIndex));
    }
};

TEST_F(SimDashPass, SendKeeps50MsBetweenSendPasses) {
    SimHidClearWrites();
    dash->lastSendTime = 0;
    dash->dataReport[2] = 0x14;
    Run(DevCmdSend);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(dash->lastSendTime, 1000u);

    AdvanceVirtualClock(30);
    dash->dataReport[2] = 0xF2;
    Run(DevCmdSend);
    EXPECT_EQ(Writes().size(), 1u) << "30 ms later: held";
    EXPECT_EQ(dash->lastSendTime, 1000u);

    AdvanceVirtualClock(20);
    Run(DevCmdSend);
    ASSERT_EQ(Writes().size(), 2u) << "the held change once 50 ms have passed";
    EXPECT_EQ(Writes()[1], OnTheWire(dash->dataReport));

    // A send pass that finds nothing changed still counts as the last send.
    AdvanceVirtualClock(50);
    Run(DevCmdSend);
    EXPECT_EQ(Writes().size(), 2u);
    EXPECT_EQ(dash->lastSendTime, 1100u);
    AdvanceVirtualClock(49);
    dash->dataReport[2] = 0xB6;
    Run(DevCmdSend);
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(SimDashPass, DeviceOffWritesEvenWithOutputOffAndBlankWritesNothing) {
    dash->dataReport[2] = 0x14;
    dash->dataReport[22] = 'A';
    Settings().outputOff = 1;
    SimHidClearWrites();
    Run(DevCmdDeviceOff);
    Bytes off = BlankDataReport();
    off[18] = off[19] = off[20] = 0xAF;
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0], OnTheWire(off.data()));

    Settings().outputOff = 0;
    SendSimDashReport(dash);
    dash->dataReport[2] = 0x14;
    SendSimDashReport(dash);
    SimHidClearWrites();
    Run(DevCmdBlankDevice);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Report(), off);
    AdvanceVirtualClock(50);
    Run(DevCmdSend);
    ASSERT_EQ(Writes().size(), 1u) << "the blanked report differs from the one last sent";
    EXPECT_EQ(Writes()[0], OnTheWire(off.data()));
}

TEST_F(SimDashPass, AllOffAndClockReachEverySimDash) {
    Settings().outputOff = 1;
    SimHidClearWrites();
    Run(DevCmdAllOff, 7);
    EXPECT_EQ(Writes().size(), 1u) << "the SimDash off report ignores the output switch";

    Settings().outputOff = 0;
    SetVirtualLocalTime({2026, 3, 1, 14, 9, 5, 0, 900});
    Run(DevCmdShowClock, 7);
    ASSERT_EQ(Writes().size(), 2u);
    EXPECT_EQ(dash->dataReport[3], 0x00) << "09: the hour's leading zero dark";
    EXPECT_EQ(dash->dataReport[4], 0xB7) << "9, no colon at 900 ms";
    EXPECT_EQ(dash->dataReport[10], 0x14) << "the 14th";
    Settings().clockOff = 1;
    SetVirtualLocalTime({2026, 3, 1, 14, 9, 6, 0, 900});
    Run(DevCmdShowClock);
    EXPECT_EQ(Writes().size(), 2u);
}

TEST_F(SimDashPass, CommandsForAnotherDeviceLeaveItAlone) {
    dash->dataReport[2] = 0x14;
    SimHidClearWrites();
    for (uint32_t code : {DevCmdDeviceOff, DevCmdBlankDevice, DevCmdSend}) Run(code, 7);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dash->dataReport[2], 0x14);
}
