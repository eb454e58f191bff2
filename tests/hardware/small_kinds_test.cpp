// Thrustmaster brightness, the HCSIM number writer and clock, and the PROSHIFT's fixed-rate
// send, byte by byte at the simulated bus.
#include <gtest/gtest.h>

#include <string>

#include "hardware/hcsim_device.h"
#include "hardware/proshift_device.h"
#include "hardware/tm_device.h"
#include "tests/hardware/kind_fixture.h"

namespace {

struct SmallKinds : KindTest {
    TmDevice* MakeTm() {
        id = Add(0x044F, 0xB696, 0x0100, TmLedReportLength);
        Enumerate();
        return TmDevices.at(0);
    }
    HcsimDevice* MakeHcsim() {
        id = Add(0x04D8, 0x6909, 0x0100, HcsimReportLength);
        Enumerate();
        return HcsimDevices.at(0);
    }
    SimHidId id = -1;
};

std::string Characters(const HcsimDevice* device) {
    return std::string(device->report + HcsimCharacterByte, device->report + HcsimCharacterByte + HcsimCharacterCount);
}

TEST_F(SmallKinds, ThrustmasterBrightness) {
    struct Case {
        uint32_t value;
        uint8_t brightness;
    } cases[] = {
        {255, 100}, {128, 100}, {127, 50}, {86, 50}, {85, 33}, {64, 33}, {63, 25}, {52, 25},
        {3, 1},     {2, 0},     {1, 0},    {0, 0},   {256, 100}, {0xFFFFFFFFu, 100},  // no division by zero
    };
    TmDevice* device = MakeTm();
    for (const Case& c : cases) {
        SimHidClearWrites();
        device->brightnessReport[4] = 0xEE;
        SetTmBrightness(device, c.value);
        EXPECT_EQ(device->brightnessReport[4], c.brightness) << c.value;
        // The 5-byte report goes out padded to the interface's 6 bytes.
        EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{{0x60, 0x00, 0x41, 0x10, c.brightness, 0x00}})) << c.value;
    }
}

TEST_F(SmallKinds, ThrustmasterBrightnessIsWrittenOnlyWhenItChanges) {
    TmDevice* device = MakeTm();
    SetTmBrightness(device, 1);  // 0, as it starts
    SetTmBrightness(device, 200);
    SetTmBrightness(device, 255);  // 100 again
    EXPECT_EQ(SimHidWritesTo(id).size(), 1u);

    SettingsOf(0).outputOff = 1;
    SetTmBrightness(device, 127);
    EXPECT_EQ(device->brightnessReport[4], 50);
    EXPECT_EQ(SimHidWritesTo(id).size(), 1u);

    SettingsOf(0).outputOff = 0;
    SimHidSetFailures(id, SimFailWrite);
    SetTmBrightness(device, 64);
    EXPECT_TRUE(Logged("1: Error sending Global BrightnessPacket"));
}

TEST_F(SmallKinds, ThrustmasterSwitchOffClearsTheMask) {
    TmDevice* device = MakeTm();
    device->ledReport[4] = 0xFF;
    device->ledReport[5] = 0x7F;
    ShutOffTmDevice(device, true);
    EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{{0x60, 0x00, 0x41, 0x02, 0x00, 0x00}}));
}

TEST_F(SmallKinds, HcsimNumbers) {
    struct Case {
        uint32_t divisor, value, digits;
        uint64_t position;
        bool blank;
        const char* shown;
    } cases[] = {
        {100, 42, 2, 0, false, "42      "},
        {1000, 5, 3, 0, true, "  5     "},
        {1000, 5, 3, 0, false, "005     "},
        {100000, 12345, 5, 3, true, "   12345"},
        {1000, 987, 3, 7, false, "       9"},  // nothing lands on the bar and LED bytes
        {100, 42, 2, 8, false, "        "},
    };
    for (const Case& c : cases) {
        Reset();
        HcsimDevice* device = MakeHcsim();
        FormatHcsimNumber(device, c.divisor, c.value, c.digits, c.position, c.blank);
        EXPECT_EQ(Characters(device), c.shown) << c.value << " @" << c.position;
        EXPECT_EQ(Bytes(device->report + 10, device->report + 64), Bytes(54, 0));
    }
}

TEST_F(SmallKinds, HcsimClock) {
    struct Case {
        uint16_t hour, minute;
        const char* shown;
    } cases[] = {
        {7, 5, "  0705  "},
        {23, 59, "  2359  "},
        {0, 0, "  0000  "},
    };
    for (const Case& c : cases) {
        Reset();
        HcsimDevice* device = MakeHcsim();
        FormatHcsimNumber(device, 100000000, 87654321, 8, 0, false);
        device->report[11] = 5;
        device->report[12] = 0x81;
        SetHcsimTimeText({2026, 3, 2, 3, c.hour, c.minute, 0, 0});
        EXPECT_EQ(Characters(device), c.shown);
        const Bytes shown = ReportOf(64, {{1, 0x10}, {2, ' ', 2}, {4, static_cast<uint8_t>(c.shown[2])},
                                          {5, static_cast<uint8_t>(c.shown[3])}, {6, static_cast<uint8_t>(c.shown[4])},
                                          {7, static_cast<uint8_t>(c.shown[5])}, {8, ' ', 2}, {11, 5}, {12, 0x81}});
        EXPECT_EQ(SimHidWritesTo(id), std::vector<Bytes>{shown}) << "bytes 8 and 9 are blanks, not zeros";
    }
}

TEST_F(SmallKinds, HcsimClockOffAndFailure) {
    HcsimDevice* device = MakeHcsim();
    SettingsOf(0).clockOff = 1;
    SetHcsimTimeText({2026, 3, 2, 3, 7, 5, 0, 0});
    EXPECT_EQ(Characters(device), "        ");
    EXPECT_TRUE(SimHidWritesTo(id).empty());

    SettingsOf(0).clockOff = 0;
    SimHidSetFailures(id, SimFailWrite);
    SetHcsimTimeText({2026, 3, 2, 3, 7, 5, 0, 0});
    EXPECT_TRUE(Logged("1: Error setting time text on HCSIM"));
}

TEST_F(SmallKinds, ProShiftWritesEveryTwentyMilliseconds) {
    id = Add(0x04D8, 0x8AB1, 0x0100, ProShiftReportLength);
    Enumerate();
    ProShiftDevice* device = ProShiftDevices.at(0);
    for (int i = 0; i < 10; ++i) {
        SendProShiftReport(device);
        AdvanceVirtualClock(10);
    }
    EXPECT_EQ(SimHidWritesTo(id), std::vector<Bytes>(5, ReportOf(64, {{1, 1}})))
        << "an unchanged report every 20 ms, none in between";
}

}  // namespace
