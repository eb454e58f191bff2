// GP2 and GPE: the gear-code tables by release, the rev bar, the display fields of each kind
// and the two records that a 1DD2:2010 interface above release 0108 makes, byte by byte.
#include "hardware/gp2_device.h"

#include <gtest/gtest.h>

#include "tests/hardware/kind_fixture.h"

namespace {

struct Gp2 : KindTest {
    Gp2Device* MakeGp2(uint16_t release = 0x0100) {
        id = Add(0x1DD2, 0x2010, release, Gp2ReportLength);
        Enumerate();
        return Gp2Devices.at(0);
    }
    GpeDevice* MakeGpe() {
        id = Add(0x1DD2, 0x2010, 0x0108, GpeReportLength);
        Enumerate();
        return GpeDevices.at(0);
    }
    SimHidId id = -1;
};

template <typename Record>
Bytes ReportBytes(const Record* device) {
    return Bytes(std::begin(device->report), std::end(device->report));
}

TEST_F(Gp2, GearCodesByRelease) {
    struct Case {
        uint16_t productId, release;
        uint32_t gearCode;
        uint8_t shown;
    } cases[] = {
        {0x2010, 0x0107, 0, 9},  {0x2010, 0x0107, 1, 8},  {0x2010, 0x0107, 2, 0},  {0x2010, 0x0107, 7, 5},
        {0x2010, 0x0107, 11, 9}, {0x2010, 0x0107, 12, 8}, {0x2010, 0x0107, 0xFFFFFFFFu, 8},
        {0x0C17, 0x0103, 0, 8},  {0x0C17, 0x0103, 1, 7},  {0x0C17, 0x0103, 2, 0},  {0x0C17, 0x0103, 10, 8},
        {0x0C17, 0x0103, 11, 7}, {0x0C17, 0x0103, 40, 7},
    };
    for (const Case& c : cases) {
        Reset();
        id = Add(0x1DD2, c.productId, c.release, Gp2ReportLength);
        Enumerate();
        Gp2Device* device = Gp2Devices.at(0);
        SetGp2GearCode(device, c.gearCode);
        EXPECT_EQ(device->report[2], c.shown) << "release " << std::hex << c.release << " gear " << std::dec << c.gearCode;
    }
}

TEST_F(Gp2, NeutralOnAGpeFollowsItsRelease) {
    GpeDevice* device = MakeGpe();
    SetGp2GearCode(device, 1);
    EXPECT_EQ(device->report[2], 8);
}

TEST_F(Gp2, RevBar) {
    struct Case {
        uint32_t percent;
        Bytes bar;  // bytes 3 to 7
    } cases[] = {
        {0, {0, 0, 0, 0, 0}},
        {1, {0x01, 0, 0, 0, 0x01}},
        {27, {0xFF, 0, 0, 0, 0x07}},  // ceil(7.29) = 8, ceil(2.16) = 3
        {28, {0xFF, 0x01, 0, 0, 0x07}},
        {54, {0xFF, 0xFF, 0, 0, 0x1F}},
        {55, {0xFF, 0xFF, 0x01, 0, 0x1F}},
        {71, {0xFF, 0xFF, 0x1F, 0, 0x3F}},
        {72, {0xFF, 0xFF, 0xFF, 0x01, 0x3F}},
        {100, {0xFF, 0xFF, 0xFF, 0x3F, 0xFF}},  // ceil(5.51) = 6
        {4000000000u, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    Gp2Device* device = MakeGp2();
    for (const Case& c : cases) {
        std::fill(std::begin(device->report) + 3, std::begin(device->report) + 8, 0x55);
        SetGp2RevLeds(device, c.percent, 99);
        EXPECT_EQ(Bytes(device->report + 3, device->report + 8), c.bar) << "p " << c.percent;
        EXPECT_EQ(device->report[2], 0x20);
        EXPECT_EQ(device->report[8], 0);
    }
    SetGp2RevLeds(device, 10, 101);
    EXPECT_EQ(Bytes(device->report + 3, device->report + 8), cases[std::size(cases) - 1].bar) << "other styles leave it";
}

TEST_F(Gp2, DisplayFieldsOfEachKind) {
    struct Case {
        bool gpe;
        uint32_t position, value;
        Bytes changes;  // (byte, value) pairs; empty: nothing written
    } cases[] = {
        {false, 1, 300, {11, 0x2C, 12, 0x01}},
        {false, 2, 0x12345678, {17, 0x78, 18, 0x56}},
        {false, 3, 0x1FF, {20, 0xFF}},
        {false, 4, 7, {23, 7}},
        {false, 5, 8, {24, 8}},
        {false, 6, 9, {19, 9}},
        {false, 0, 9, {}},
        {false, 7, 9, {}},
        {false, 0xFFFFFFFF, 9, {}},
        {true, 1, 300, {11, 0x2C, 12, 0x01}},
        {true, 2, 0xABCD, {17, 0xCD, 18, 0xAB}},
        {true, 3, 7, {}},
        {true, 4, 7, {20, 7}},
        {true, 5, 8, {24, 8}},
        {true, 6, 9, {19, 9}},
        {true, 7, 9, {}},
        {true, 99, 9, {}},
    };
    for (const Case& c : cases) {
        Reset();
        Bytes before, after;
        if (c.gpe) {
            GpeDevice* device = MakeGpe();
            before = ReportBytes(device);
            SetGpeDisplayField(device, c.value, c.position);
            after = ReportBytes(device);
        } else {
            Gp2Device* device = MakeGp2();
            before = ReportBytes(device);
            SetGp2DisplayField(device, c.value, c.position);
            after = ReportBytes(device);
        }
        Bytes expected = before;
        for (size_t i = 0; i + 1 < c.changes.size(); i += 2) expected[c.changes[i]] = c.changes[i + 1];
        EXPECT_EQ(after, expected) << (c.gpe ? "GPE" : "GP2") << " position " << c.position;
    }
}

// Release 0109: a GP2 and a GPE record on one device, each with its own index and report.
TEST_F(Gp2, OneInterfaceDrivesAGp2AndAGpe) {
    id = Add(0x1DD2, 0x2010, 0x0109, GpeReportLength);
    Enumerate();
    ASSERT_EQ(Gp2Devices.size(), 1u);
    ASSERT_EQ(GpeDevices.size(), 1u);
    EXPECT_EQ(Gp2Devices[0]->device, GpeDevices[0]->device);
    EXPECT_EQ(Gp2Devices[0]->deviceIndex, 0u);
    EXPECT_EQ(GpeDevices[0]->deviceIndex, 1u);
    SetGp2GearCode(Gp2Devices[0], 3);
    SetGp2GearCode(GpeDevices[0], 4);
    SendGp2Report(Gp2Devices[0]);
    SendGpeReport(GpeDevices[0]);
    // The 31-byte GP2 report goes out padded to the interface's 64 bytes.
    EXPECT_EQ(SimHidWritesTo(id), (std::vector<Bytes>{ReportOf(64, {{1, 1}, {2, 1}}), ReportOf(64, {{1, 1}, {2, 2}})}));
}

}  // namespace
