// The kind table: one entry per kind in the output pass's lookup order, the facts of the
// models, the lookup by device index across re-enumerations, and the one order in which every
// kind is switched off (the all-off command, the start-up animation and closing), whatever
// order the devices were found in.
#include "hardware/kind_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hardware/device_command.h"
#include "hardware/startup_animation.h"
#include "tests/hardware/kind_fixture.h"

namespace {

TEST(KindTable, OneEntryPerKindInTheLookupOrder) {
    ASSERT_EQ(DeviceKinds().size(), DeviceKindCount);
    std::set<std::string> names;
    for (size_t k = 0; k < DeviceKindCount; ++k) {
        const DeviceKindEntry& kind = *DeviceKinds()[k];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(static_cast<size_t>(kind.kind), k);
        EXPECT_EQ(&KindEntry(kind.kind), &kind);
        EXPECT_TRUE(names.insert(kind.name).second) << "a name of its own";
        EXPECT_FALSE(kind.models.empty());
        EXPECT_TRUE(kind.records.presentCount && kind.records.count && kind.records.at && kind.records.find &&
                    kind.records.free);
        EXPECT_TRUE(kind.create && kind.switchOff && kind.send && kind.apply && kind.animationStep);
    }
}

TEST(KindTable, ModelFactsByTheProductIdTheyRegisterAs) {
    struct Case {
        DeviceKind kind;
        uint16_t productId;
        const char* name;
        uint8_t digits, revLeds, leds;
    } cases[] = {
        {DeviceKind::Sli, 0x0102, "SLI-M", 12, 13, 11},
        {DeviceKind::Sli, 0x0103, "SLI-PRO", 12, 13, 11},
        {DeviceKind::Sli, 0x1110, "SLI-F1", 8, 15, 11},
        {DeviceKind::SimDash, 0x06C4, "SimDash", 12, 15, 13},
        {DeviceKind::Fanatec, 0x0E03, "Fanatec CSL E WB", 3, 9, 9},
        {DeviceKind::Fanatec, 0x9999, "Fanatec Wheel", 3, 0, 0},
        {DeviceKind::Fanatec, 0x1839, "Fanatec Pedals", 0, 0, 0},
        {DeviceKind::HidWheel, 0xC29B, "G27", 0, 5, 5},
        {DeviceKind::HidWheel, 0x1410, "SRW-S1", 0, 15, 15},
        {DeviceKind::HidWheel, 0xCA03, "Momo", 0, 0, 1},
        {DeviceKind::Hcsim, 0x6909, "Hardcore Simracing 8 Segment", 8, 8, 8},
        {DeviceKind::Sp, 0x2011, "SimPrecision Formula Rim", 3, 9, 11},
        {DeviceKind::Thrustmaster, 0xB696, "Thrustmaster PC-Racer Advanced", 0, 16, 16},
    };
    for (const Case& c : cases) {
        const KindModel* model = FindKindModel(KindEntry(c.kind), c.productId);
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_STREQ(model->name, c.name);
        EXPECT_EQ(model->digits, c.digits) << c.name;
        EXPECT_EQ(model->revLeds, c.revLeds) << c.name;
        EXPECT_EQ(model->leds, c.leds) << c.name;
    }
    EXPECT_EQ(FindKindModel(KindEntry(DeviceKind::Sli), 0x0104), nullptr);
    // The SLI's byte map follows from its facts.
    const SliGeometry f1 = SliModelGeometry(SliF1ProductId);
    EXPECT_EQ(f1.otherLedByte, 18u);
    EXPECT_EQ(f1.characterByte, 29u);
}

// The lookup keeps what it found for a device index only while no list changes.
struct Lookup : KindTest {};

TEST_F(Lookup, FindsTheRecordsOfTheEnumerationThatIsCurrent) {
    Add(0x1DD2, 0x0103, 0x0100, 54);
    Enumerate();
    AddressedRecords found = FindAddressedRecords(0);
    EXPECT_EQ(found.records[static_cast<size_t>(DeviceKind::Sli)], SliDevices.at(0));
    EXPECT_EQ(FindAddressedRecords(1).records[static_cast<size_t>(DeviceKind::Sli)], nullptr);

    // The device is replaced by one of another kind at the same index.
    Reset();
    Add(0x04D8, 0x6909, 0x0100, 64);
    Enumerate();
    found = FindAddressedRecords(0);
    EXPECT_EQ(found.records[static_cast<size_t>(DeviceKind::Sli)], nullptr);
    EXPECT_EQ(found.records[static_cast<size_t>(DeviceKind::Hcsim)], HcsimDevices.at(0));
    ExecuteDeviceCommand(MakeDeviceCommand(DevCmdSend, 0));
    EXPECT_EQ(SimHidWrites().size(), 1u) << "the send reached the new device";
}

// Ten devices of ten kinds, found in the reverse of the table's order.
struct OffOrder : KindTest {
    std::vector<SimHidId> inTableOrder;
    void SetUp() override {
        KindTest::SetUp();
        struct Device {
            uint16_t vendorId, productId, release, outputLength;
        } devices[] = {
            {0x1DD2, 0x0103, 0x0100, 54}, {0x16D0, 0x06C4, 0x0100, 65}, {0x0EB7, 0x0011, 0x0100, 8},
            {0x046D, 0xC29B, 0x0100, 65}, {0x1DD2, 0x2010, 0x0100, 31}, {0x1DD2, 0x2010, 0x0108, 64},
            {0x04D8, 0x8AB1, 0x0100, 64}, {0x04D8, 0x6909, 0x0100, 64}, {0x1DD2, 0x0202, 0x0100, 31},
            {0x044F, 0xB689, 0x0100, 6},
        };
        inTableOrder.resize(std::size(devices));
        for (size_t i = std::size(devices); i-- > 0;) {
            const Device& d = devices[i];
            inTableOrder[i] = Add(d.vendorId, d.productId, d.release, d.outputLength);
        }
        Enumerate();
        ASSERT_EQ(DeviceCount, 10u);
    }
    // The interfaces written from the `from`-th write on, each run of writes to one counted once.
    static std::vector<SimHidId> WrittenOrder(size_t from = 0) {
        std::vector<SimHidId> order;
        const std::vector<SimHidWrite> writes = SimHidWrites();
        for (size_t i = from; i < writes.size(); ++i)
            if (order.empty() || order.back() != writes[i].interfaceId) order.push_back(writes[i].interfaceId);
        return order;
    }
};

TEST_F(OffOrder, AllOffAnimationAndClosingSwitchTheKindsOffInOneOrder) {
    ExecuteDeviceCommand(MakeDeviceCommand(DevCmdAllOff, 0));
    EXPECT_EQ(WrittenOrder(), inTableOrder) << "the all-off command";

    SimHidClearWrites();
    PlayStartupAnimation(true, false);
    const std::vector<SimHidWrite> writes = SimHidWrites();
    ASSERT_FALSE(writes.empty());
    size_t finalOff = writes.size();
    while (finalOff > 0 && writes[finalOff - 1].tick == writes.back().tick) --finalOff;
    EXPECT_EQ(WrittenOrder(finalOff), inTableOrder) << "the animation's last switch-off";

    SimHidClearWrites();
    CloseAllDevices();
    std::vector<SimHidId> closing = inTableOrder;
    closing.push_back(inTableOrder[1]);  // the SimDash goes to sleep once everything is off
    EXPECT_EQ(WrittenOrder(), closing) << "closing";
}

}  // namespace
