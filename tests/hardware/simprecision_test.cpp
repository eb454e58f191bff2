// The SimPrecision kinds: the Formula Rim (SP) gear, number and rev-light writers and its
// partial switch-off; the channel tables of the two Wheel Display generations (GP2SP and
// GP2SP-64) with the GP2SP-64's shared bytes. Byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "hardware/gp2sp_device.h"
#include "hardware/sp_device.h"
#include "tests/hardware/kind_fixture.h"

namespace {

struct SimPrecision : KindTest {
    SpDevice* MakeSp() {
        id = Add(0x1DD2, 0x0202, 0x0100, SpReportLength);
        Enumerate();
        return SpDevices.at(0);
    }
    Gp2SpDevice* MakeGp2Sp() {
        id = Add(0x16D0, 0x0C17, 0x0200, Gp2SpReportLength);
        Enumerate();
        return Gp2SpDevices.at(0);
    }
    Gp2Sp64Device* MakeGp2Sp64() {
        id = Add(0x16D0, 0x0C17, 0x0300, Gp2Sp64ReportLength);
        Enumerate();
        return Gp2Sp64Devices.at(0);
    }
    SimHidId id = -1;
};

template <typename Record>
Bytes ReportBytes(const Record* device) {
    return Bytes(std::begin(device->report), std::end(device->report));
}

// The three characters, digits as their value and blanks as '_'.
std::string Characters(const SpDevice* device) {
    std::string text;
    for (int i = 0; i < SpCharacterCount; ++i) {
        uint8_t code = device->report[SpCharacterByte + i];
        text += code == 0x20 ? '_' : code < 10 ? static_cast<char>('0' + code) : static_cast<char>(code);
    }
    return text;
}

std::string RevLeds(const SpDevice* device) {
    std::string leds;
    for (int i = 0; i < SpRevLedCount; ++i) leds += device->report[SpRevLedByte + i] ? '1' : '0';
    return leds;
}

TEST_F(SimPrecision, SpGearCodes) {
    struct Case {
        uint64_t position;
        uint32_t gearCode;
        const char* shown;
    } cases[] = {
        {0, 12, "11_"},  // eleventh gear
        {0, 2, "_1_"},
        {0, 0, "_r_"},
        {0, 1, "_n_"},
        {0, 11, "10_"},
        {1, 5, "__4"},
        {2, 5, "___"},  // the digit would land on the first rev LED: dropped
        {3, 5, "___"},
    };
    for (const Case& c : cases) {
        Reset();
        SpDevice* device = MakeSp();
        device->report[SpRevLedByte] = 1;
        SetSpGearCode(device, c.position, c.gearCode);
        EXPECT_EQ(Characters(device), c.shown) << "gear " << c.gearCode << " @" << c.position;
        EXPECT_EQ(device->report[SpRevLedByte], 1) << "the rev LEDs are not characters";
    }
}

TEST_F(SimPrecision, SpNumbers) {
    struct Case {
        uint32_t divisor, value, digits;
        uint64_t position;
        bool blank;
        const char* shown;
    } cases[] = {
        {100, 42, 2, 1, false, "_42"},
        {1000, 7, 3, 0, true, "__7"},
        {1000, 7, 3, 0, false, "007"},
        {1000, 987, 3, 2, false, "__9"},
        {10, 5, 1, 0, false, "5__"},
        {0, 5, 2, 0, false, "00_"},
    };
    for (const Case& c : cases) {
        Reset();
        SpDevice* device = MakeSp();
        FormatSpNumber(device, c.divisor, c.value, c.digits, c.position, c.blank);
        EXPECT_EQ(Characters(device), c.shown) << c.value << " @" << c.position;
        EXPECT_EQ(RevLeds(device), "000000000");
    }
}

TEST_F(SimPrecision, SpRevLightStyles) {
    struct Case {
        uint32_t style, percent, kersValue, kersMaximum;
        const char* leds;
    } cases[] = {
        {99, 100, 0, 0, "111111111"},
        {99, 50, 0, 0, "111110000"},  // ceil(4.5) = 5
        {99, 0, 0, 0, "000000000"},
        {100, 50, 0, 0, "111000111"},  // ceil(2.75) = 3 from both ends
        {100, 100, 0, 0, "111111111"},
        {101, 33, 0, 0, "111000000"},
        {101, 34, 0, 0, "111111000"},
        {101, 67, 0, 0, "111111111"},
        {102, 100, 0, 0, "000000001"},
        {102, 0, 0, 0, "000000000"},
        {103, 50, 0, 0, "001000100"},
        {103, 0, 0, 0, "000000000"},
        {104, 100, 0, 0, "101010101"},
        {106, 50, 10, 0, "000111000"},
        {106, 0, 50, 50, "111000000"},   // 3 / 100 taken as 0.03, not as 0
        {106, 0, 100, 100, "111000000"},
        {106, 0, 200, 100, "111111000"},   // the share runs on past the first block
        {106, 0, 900, 100, "111111111"},   // up to the nine LEDs
        {200, 50, 0, 0, "000000000"},
    };
    for (const Case& c : cases) {
        Reset();
        SpDevice* device = MakeSp();
        std::fill(device->report + 14, device->report + SpReportLength, 0x44);
        device->report[SpRevLedByte] = 1;
        SetSpRevLeds(device, c.percent, c.style, c.kersValue, c.kersMaximum);
        EXPECT_EQ(RevLeds(device), c.leds) << "style " << c.style << " p " << c.percent;
        for (int i = 14; i < SpReportLength; ++i) EXPECT_EQ(device->report[i], 0x44) << "byte " << i;
    }
}

TEST_F(SimPrecision, SpStyle105LeavesTheLeds) {
    SpDevice* device = MakeSp();
    SetSpRevLeds(device, 50, 99, 0, 0);
    SetSpRevLeds(device, 100, 105, 0, 0);
    EXPECT_EQ(RevLeds(device), "111110000");
}

TEST_F(SimPrecision, SpSwitchOffLeavesTheRestOfTheReport) {
    SpDevice* device = MakeSp();
    std::fill(device->report + 2, device->report + 16, 0x55);
    std::fill(device->report + 16, device->report + SpReportLength, 0x77);
    ShutOffSpDevice(device, true);
    const Bytes off = ReportOf(31, {{1, 6}, {2, 0x20, 3}, {16, 0x77, 15}});
    EXPECT_EQ(ReportBytes(device), off) << Hex(ReportBytes(device));
    EXPECT_EQ(SimHidWritesTo(id), std::vector<Bytes>{off});
}

TEST_F(SimPrecision, Gp2SpChannels) {
    struct Case {
        uint32_t channel;
        Bytes changes;  // (byte, value) pairs for the value 0x1234
    } cases[] = {
        {1, {47, 0x34, 48, 0x12}}, {2, {22, 0x34, 23, 0x12}}, {3, {20, 0x34}}, {4, {38, 0x34}},
        {5, {17, 0x34, 18, 0x12}}, {6, {6, 0x34}},            {7, {11, 0x34}}, {8, {12, 0x34, 13, 0x12}},
        {9, {14, 0x34, 15, 0x12}}, {10, {16, 0x34}},          {11, {19, 0x34}}, {12, {21, 0x34}},
        {13, {24, 0x34}},          {14, {25, 0x34, 26, 0x12}}, {15, {27, 0x34, 28, 0x12}}, {16, {37, 0x34}},
        {17, {7, 0x34}},           {18, {8, 0x34}},           {19, {9, 0x34}},  {20, {10, 0x34}},
        {21, {29, 0x34}},          {22, {31, 0x34}},          {23, {33, 0x34}}, {24, {35, 0x34}},
        {25, {30, 0x34}},          {26, {32, 0x34}},          {27, {34, 0x34}}, {28, {36, 0x34}},
        {0, {}},                   {29, {}},                  {41, {}}, {42, {}}, {44, {}}, {0xFFFFFFFF, {}},
    };
    Gp2SpDevice* device = MakeGp2Sp();
    for (const Case& c : cases) {
        std::fill(std::begin(device->report) + 1, std::end(device->report), 0);
        Bytes expected = ReportBytes(device);
        for (size_t i = 0; i + 1 < c.changes.size(); i += 2) expected[c.changes[i]] = c.changes[i + 1];
        SetGp2SpDisplayField(device, 0x1234, c.channel);
        EXPECT_EQ(ReportBytes(device), expected) << "channel " << c.channel;
    }
}

TEST_F(SimPrecision, Gp2Sp64Channels) {
    struct Case {
        uint32_t channel;
        Bytes changes;  // (byte, value) pairs for the value 0x1234
    } cases[] = {
        {1, {28, 0x34, 29, 0x12}}, {2, {18, 0x34, 19, 0x12}}, {5, {15, 0x34, 16, 0x12}}, {8, {10, 0x34, 11, 0x12}},
        {10, {50, 0x34}},          {12, {17, 0x34}},          {17, {6, 0x34}},           {18, {7, 0x34}},
        {19, {8, 0x34}},           {20, {9, 0x34}},           {21, {20, 0x34}},          {22, {22, 0x34}},
        {23, {24, 0x34}},          {24, {26, 0x34}},          {25, {21, 0x34}},          {26, {23, 0x34}},
        {27, {25, 0x34}},          {28, {27, 0x34}},          {29, {12, 0x34}},          {30, {51, 0x34}},
        {31, {52, 0x34}},          {32, {53, 0x34, 54, 0x12}}, {33, {55, 0x34}},         {34, {58, 0x34}},
        {35, {56, 0x40}},          {36, {56, 0x34}},          {37, {57, 0x34}},          {38, {59, 0x34}},
        {39, {60, 0x34}},          {40, {61, 0x34}},          {41, {13, 0x34, 14, 0x12}}, {42, {63, 1}},
        {43, {63, 2}},             {44, {63, 3}},
        {3, {}}, {4, {}}, {6, {}}, {7, {}}, {9, {}}, {11, {}}, {13, {}}, {14, {}}, {15, {}}, {16, {}}, {45, {}},
        {46, {}}, {0xFFFFFFFF, {}},
    };
    Gp2Sp64Device* device = MakeGp2Sp64();
    for (const Case& c : cases) {
        std::fill(std::begin(device->report) + 1, std::end(device->report), 0);
        Bytes expected = ReportBytes(device);
        for (size_t i = 0; i + 1 < c.changes.size(); i += 2) expected[c.changes[i]] = c.changes[i + 1];
        SetGp2Sp64DisplayField(device, 0x1234, c.channel);
        EXPECT_EQ(ReportBytes(device), expected) << "channel " << c.channel;
    }
}

TEST_F(SimPrecision, Gp2Sp64SharedBytes) {
    Gp2Sp64Device* device = MakeGp2Sp64();
    device->report[56] = 0x0A;
    SetGp2Sp64DisplayField(device, 5, 35);
    EXPECT_EQ(device->report[56], 0x5A);
    SetGp2Sp64DisplayField(device, 3, 36);
    EXPECT_EQ(device->report[56], 0x53);

    SetGp2Sp64DisplayField(device, 0, 43);
    EXPECT_EQ(device->report[63], 0) << "a zero value sets no mode";
    SetGp2Sp64DisplayField(device, 1, 44);
    EXPECT_EQ(device->report[63], 3);
    SetGp2Sp64DisplayField(device, 1, 42);
    EXPECT_EQ(device->report[63], 3) << "channel 42 leaves mode 3";
    SetGp2Sp64DisplayField(device, 1, 43);
    SetGp2Sp64DisplayField(device, 1, 42);
    EXPECT_EQ(device->report[63], 1);
}

}  // namespace
