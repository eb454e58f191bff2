// Fanatec devices found by discovery on the simulated bus: what each product id registers as,
// the report id the packets carry and the rim read from a wheel base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardware/fanatec_fixture.h"

namespace {

struct FanatecRegistration : HardwareTest {
    // An empty bus and window for the next case of a table.
    void Restart() {
        CloseAllDevices();
        FreeDeviceSettings();
        SimHidReset();
        OpenTestMainWindow();
    }
    // The packet the first send pass writes: the display block of a fresh record.
    std::vector<uint8_t> FirstDisplayPacket(SimHidId id) {
        FanatecDevice* record = FanatecRecordOf(id);
        SimHidClearWrites();
        AdvanceVirtualClock(FanatecSendIntervalMs);
        SendFanatecBlocks(record);
        Packets written = SimHidWritesTo(id);
        return written.empty() ? std::vector<uint8_t>{} : written.front();
    }
};

TEST_F(FanatecRegistration, ProductIdTable) {
    struct Case {
        uint16_t productId;
        uint32_t registersAs;  // the DeviceSettings product id
        uint16_t recordProductId;
        bool wheelBase;
        uint8_t reportId;
        const char* menuLabel;  // null: no entry
    } cases[] = {
        {0x0001, 0x0001, 0x0001, true, 0, "0 | Fanatec CSW v2 (F)"},
        {0x0004, 0x0004, 0x0004, true, 1, "0 | Fanatec CSW v2 (F)"},
        {0x0005, 0x0E04, 0x0E04, true, 1, "0 | Fanatec CSL Elite PS4 (F)"},
        {0x0006, 0x0006, 0x0006, true, 1, "0 | Fanatec DD1 (F)"},
        {0x0007, 0x0007, 0x0007, true, 1, "0 | Fanatec DD2 (F)"},
        {0x0011, 0x9999, 0x0011, false, 0, "0 | Fanatec Wheel (F)"},
        {0x0197, 0x9999, 0x0197, false, 0, "0 | Fanatec Wheel (F)"},
        {0x038E, 0x038E, 0x038E, true, 0, "0 | Fanatec CSW (F)"},
        {0x0E03, 0x0E03, 0x0E03, true, 0, "0 | Fanatec CSL E WB (F)"},
        {0x0E04, 0x0E04, 0x0E04, true, 1, "0 | Fanatec CSL Elite PS4 (F)"},
        {0x1839, 0x1839, 0x1839, false, 0, nullptr},
        {0x183B, 0x183B, 0x183B, false, 0, nullptr},
        {0xDAA0, 0x038E, 0x038E, true, 0, "0 | Fanatec CSW (F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.productId);
        Restart();
        SimHidId id = SimHidAdd(FanatecInterface(c.productId, "F"));
        EnumerateDevices(false);

        ASSERT_EQ(FanatecDevices.size(), 1u);
        ASSERT_EQ(FanatecPresentCount, 1u);
        const FanatecDevice& record = *FanatecDevices[0];
        EXPECT_EQ(record.productId, c.recordProductId);
        EXPECT_EQ(record.wheelBase, c.wheelBase ? 1 : 0);
        EXPECT_STREQ(record.serial, "F");
        EXPECT_EQ(record.deviceIndex, 0u);
        EXPECT_EQ(record.display, (FanatecBlock{0x01, 0x02, 0, 0, 0}));
        EXPECT_EQ(record.leds, (FanatecBlock{0x08, 0, 0, 0, 0}));
        EXPECT_EQ(record.rumbleA, (FanatecBlock{0x01, 0, 0, 0, 0}));
        EXPECT_EQ(record.rumbleB, (FanatecBlock{}));
        ASSERT_NE(DeviceSettingsTable[0], nullptr);
        EXPECT_EQ(DeviceSettingsTable[0]->productId, c.registersAs);
        std::vector<std::string> labels;
        if (c.menuLabel) labels.push_back(c.menuLabel);
        EXPECT_EQ(HardwareMenuLabels(), labels);

        // Pedals get no display packet at all; everything else carries its report id.
        std::vector<uint8_t> packet = FirstDisplayPacket(id);
        if (IsFanatecPedals(c.productId))
            EXPECT_TRUE(packet.empty());
        else
            EXPECT_EQ(packet, Packet(c.reportId, {0x01, 0x02, 0, 0, 0}));
    }
}

TEST_F(FanatecRegistration, ProductOfNoFanatecKindMakesNoRecord) {
    HidSlot slot{};
    slot.vendorId = FanatecVendor;
    slot.productId = 0x0020;
    EXPECT_FALSE(RegisterFanatecDevice(slot, 0));
    EXPECT_TRUE(FanatecDevices.empty());
    EXPECT_EQ(DeviceCount, 0u);
    EXPECT_TRUE(ReceivedMessages().empty());
}

// Pedals show their status before they register, the other wheels after; a wheel base shows
// its rim's name before it registers with the rim id.
TEST_F(FanatecRegistration, StatusTextsAndRimGoWithTheRegistration) {
    SimHidAdd(FanatecInterface(0x1839, "PED", "ClubSport Pedals"));
    SimHidAdd(FanatecBase(0x0E03, "BASE", 5));
    SimHidAdd(FanatecInterface(0x0197, "RIM", "Formula Rim"));
    EnumerateDevices(false);

    struct Expected {
        uint32_t control;
        const char* text;
        uint32_t devicesRegistered;
    } expected[] = {
        {IdcPedals, "ClubSport Pedals", 0},
        {IdcWheel, "CSL-Elite Universal Xbox", 1},
        {IdcWheel, "Formula Rim", 3},
    };
    std::vector<ReceivedMessage> messages = ReceivedMessages();
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].message, MsgSetItemText) << i;
        EXPECT_EQ(messages[i].wParam, expected[i].control) << i;
        EXPECT_EQ(messages[i].text, expected[i].text) << i;
        EXPECT_EQ(messages[i].devicesRegistered, expected[i].devicesRegistered) << i;
    }
    ASSERT_EQ(FanatecDevices.size(), 3u);
    EXPECT_EQ(FanatecDevices[1]->rimId, 5u);
    EXPECT_EQ(DeviceSettingsTable[1]->rimId, 5u);
    EXPECT_EQ(FanatecDevices[2]->rimId, 0u);
}

TEST_F(FanatecRegistration, RimNamesByBaseFamily) {
    struct Case {
        uint16_t productId;
        uint8_t rim;
        const char* name;
    } cases[] = {
        {0x0E03, 0, "CSL-Elite no Rim"},
        {0x0E03, 1, "CSL-Elite BMW"},
        {0x0E04, 6, "CSL-Elite Xbox"},
        {0x0005, 7, "CSL-Elite Xbox"},  // maps to 0E04
        {0x0E04, 8, "CSL-Elite PS4"},
        {0x0E03, 10, "CSL-Elite F1"},
        {0x0E03, 11, "CSL-Elite unknown Rim"},
        {0x0001, 0, "ClubSport no Rim"},
        {0x0004, 3, "ClubSport Porsche GT"},
        {0x0006, 6, "ClubSport CSL Xbox"},
        {0x0007, 8, "ClubSport CSL PS4"},
        {0x038E, 9, "ClubSport McLaren"},
        {0xDAA0, 10, "ClubSport F1"},
        {0x0001, 255, "ClubSport unknown Rim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.productId << " rim " << int{c.rim});
        Restart();
        SimHidAdd(FanatecBase(c.productId, "B", c.rim));
        EnumerateDevices(false);
        ASSERT_EQ(FanatecDevices.size(), 1u);
        EXPECT_EQ(FanatecDevices[0]->rimId, c.rim);
        EXPECT_EQ(MainWindowControlText(IdcWheel), c.name);
    }
}

TEST_F(FanatecRegistration, UnknownRimIsLoggedInHex) {
    SimHidAdd(FanatecBase(0x0E03, "B", 12));
    EnumerateDevices(false);
    EXPECT_EQ(MainWindowControlText(IdcWheel), "CSL-Elite unknown Rim");
    EXPECT_TRUE(Logged("0: Unknown Fanatec Rim detected: c"));
    EXPECT_EQ(DeviceSettingsTable[0]->rimId, 12u);
}

// No report in time, or reports too short to hold the rim id: rim 0 and no name shown.
TEST_F(FanatecRegistration, BaseWithoutRimReportRegistersRimZero) {
    SimHidInterface silent = FanatecInterface(0x0E03, "S");
    SimHidInterface shortReports = Interface(FanatecVendor, 0x0001, "T", "CSW");
    shortReports.inputReportLength = 8;
    shortReports.inputReports = {std::vector<uint8_t>(8, 0), std::vector<uint8_t>(8, 7)};
    SimHidAdd(silent);
    SimHidAdd(shortReports);
    EnumerateDevices(false);
    ASSERT_EQ(FanatecDevices.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(FanatecDevices[i]->rimId, 0u);
        EXPECT_EQ(DeviceSettingsTable[i]->rimId, 0u);
        EXPECT_FALSE(DetectFanatecRim(FanatecDevices[i]).has_value());
    }
    EXPECT_TRUE(ReceivedMessages().empty()) << "no rim name shown";
}

TEST_F(FanatecRegistration, EleventhDeviceMakesNoRecord) {
    for (int i = 0; i < 10; ++i) SimHidAdd(FanatecInterface(0x0011, ("W" + std::to_string(i)).c_str()));
    SimHidAdd(FanatecBase(0x0E03, "LAST", 3));
    EnumerateDevices(false);
    EXPECT_EQ(DeviceCount, 10u);
    EXPECT_EQ(FanatecDevices.size(), 10u);
    EXPECT_EQ(FanatecPresentCount, 10u);
    for (const FanatecDevice* record : FanatecDevices) EXPECT_LT(record->deviceIndex, 10u);
}

TEST_F(FanatecRegistration, CreationTickIsTheFirstSendPassesReference) {
    SetVirtualTick(5000);
    SimHidId id = SimHidAdd(FanatecInterface(0x0E03, "B"));
    EnumerateDevices(false);
    FanatecDevice* record = FanatecRecordOf(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lastSendTime, 5000u);
    AdvanceVirtualClock(FanatecSendIntervalMs - 1);
    SendFanatecBlocks(record);
    EXPECT_TRUE(SimHidWritesTo(id).empty()) << "39 ms after creation";
}

}  // namespace
