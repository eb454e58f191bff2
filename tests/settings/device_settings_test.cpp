#include "settings/device_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/function_tables.h"
#include "tests/settings/settings_fixture.h"

namespace {

uint32_t MaskOf(std::initializer_list<const char*> names) {
    uint32_t mask = 0;
    for (const char* name : names) {
        bool isRev = false;
        const LedFunction* row = FindLedFunctionByName(name, isRev);
        EXPECT_TRUE(row && !isRev) << name;
        if (row) mask |= row->bit;
    }
    return mask;
}

const char* const EmptyGlobal =
    R"(<global><devices/><settings version="1"/></global>)";

struct DeviceSettingsTest : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        LoadGlobal(EmptyGlobal);  // also builds the function tables
    }
};

constexpr uint32_t Nd = NoDigitPosition;
const Pairs Base = {{Nd, 6}, {Nd, 4}, {Nd, 5}};

TEST_F(DeviceSettingsTest, UnknownDeviceGetsTheDefaultsOfItsProduct) {
    struct Case {
        uint32_t product;
        Pairs firstSlot;
        std::vector<uint32_t> slotCounts;
        uint32_t rightGroup, lcdGroup;
        Pairs rightSlot;
    } cases[] = {
        {12345, Base, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {1, {{0, 7}, {Nd, 4}, {Nd, 5}, {Nd, 2}, {Nd, 3}, {Nd, 1}}, {4, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {258, Base, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {259, {{Nd, 6}, {Nd, 4}, {Nd, 5}, {0, 22}, {3, 10}}, {1, 0, 0, 1, 0, 0}, 3, 0, {{6, 32}}},
        {4368, {{Nd, 6}, {Nd, 4}, {Nd, 5}, {0, 22}}, {1, 0, 0, 1, 0, 0}, 3, 0, {{4, 10}}},
        {1732, {{Nd, 6}, {Nd, 4}, {Nd, 5}, {0, 22}, {3, 10}}, {1, 0, 0, 1, 1, 0}, 3, 4, {{6, 32}}},
        {26889, {{Nd, 4}, {Nd, 5}, {0, 22}}, {1, 0, 0, 1, 0, 0}, 3, 0, {{4, 10}}},
        {49766, {{Nd, 4}, {Nd, 5}}, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {51715, {{Nd, 4}}, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {35505, Base, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {6201, {{Nd, 3}}, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {6203, {{Nd, 3}, {Nd, 85}}, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {514, {{0, 63}, {Nd, 4}, {Nd, 5}, {Nd, 2}}, {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
        {8210,
         {{Nd, 6}, {Nd, 4}, {Nd, 5}, {1, 18}, {2, 10}, {3, 47}, {4, 49}, {5, 82}, {6, 12}, {1, 32}, {0, 0},
          {2, 83}, {3, 84}, {4, 33}},
         {1, 0, 0, 0, 0, 0}, NoRightGroup, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        std::string serial = "SER" + std::to_string(c.product);
        DeviceSettings* record = Register(c.product, serial.c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(Logged("0: Didn't find device match in config for serial: " + serial));
        EXPECT_EQ(record->productId, c.product);
        EXPECT_STREQ(record->serial, serial.c_str());
        EXPECT_EQ(record->brightness, 150);
        EXPECT_EQ(SlotPairs(record->slots[0][0]), c.firstSlot);
        EXPECT_EQ(std::vector<uint32_t>(record->slotCount, record->slotCount + MappingGroupCount), c.slotCounts);
        EXPECT_EQ(record->shownGroup[OutputRight], c.rightGroup);
        EXPECT_EQ(record->shownGroup[OutputLcd], c.lcdGroup);
        if (!c.rightSlot.empty()) {
            EXPECT_EQ(SlotPairs(record->slots[3][0]), c.rightSlot);
        }
        FreeDeviceSettings();
        DeviceCount = 0;
    }
}

TEST_F(DeviceSettingsTest, EveryPresetSlotOfTheLeftGroupsGetsTheProductsExtras) {
    DeviceSettings* fanatec = Register(3587, "FAN");
    DeviceSettings* rim = Register(8209, "RIM");
    DeviceSettings* plain = Register(258, "SLI");
    const Pairs fanatecExtras = {{Nd, 6}, {Nd, 4}, {Nd, 5}, {Nd, 2}, {Nd, 3}, {Nd, 1}};
    EXPECT_EQ(SlotPairs(fanatec->slots[1][127]), fanatecExtras) << "also slots beyond the count";
    EXPECT_EQ(SlotPairs(fanatec->slots[0][1]), (Pairs{{0, 10}, {Nd, 4}, {Nd, 5}, {Nd, 2}, {Nd, 3}, {Nd, 1}}));
    EXPECT_EQ(SlotPairs(fanatec->slots[0][3]), (Pairs{{0, 24}, {Nd, 4}, {Nd, 5}, {Nd, 2}, {Nd, 3}, {Nd, 1}}));
    EXPECT_EQ(SlotPairs(fanatec->slots[2][0]), Pairs{}) << "groups 2 to 5 start empty";
    EXPECT_EQ(SlotPairs(rim->slots[1][40]), (Pairs{{Nd, 6}, {Nd, 4}, {Nd, 5}, {Nd, 2}}));
    EXPECT_EQ(SlotPairs(plain->slots[1][9]), Base);
    EXPECT_EQ(fanatec->deviceIndex, 0u);
    EXPECT_EQ(rim->deviceIndex, 1u);
    EXPECT_EQ(plain->deviceIndex, 2u);
    EXPECT_EQ(DeviceSettingsTable[1], rim);
    EXPECT_EQ(DeviceSettingsList, (std::vector<DeviceSettings*>{fanatec, rim, plain}));
}

TEST_F(DeviceSettingsTest, LedDefaultsAreTheNamedIndicatorFunctions) {
    struct Case {
        uint32_t product;
        std::vector<std::pair<int, uint32_t>> leds;
    } cases[] = {
        {1, {{10, MaskOf({"Warning Fuel low"})}}},
        {258,
         {{0, MaskOf({"Upshift", "Warning ABS", "Signal Left"})},
          {1, MaskOf({"Warning Fuel low", "Flag Yellow"})},
          {2, MaskOf({"Warning Engine", "Warning Damage", "Warning Battery", "Flag Red"})},
          {3, MaskOf({"Pit-limiter"})},
          {4, MaskOf({"Warning Traction-Control"})},
          {5, MaskOf({"Upshift", "Signal Right", "Flag Blue"})}}},
        {259,
         {{0, MaskOf({"Upshift", "Warning ABS", "Signal Left"})},
          {1, MaskOf({"Warning Fuel low", "Flag Yellow"})},
          {2, MaskOf({"Warning Engine", "Warning Damage", "Warning Battery", "Flag Red"})},
          {3, MaskOf({"Warning Traction-Control"})},
          {4, MaskOf({"Pit-limiter"})},
          {5, MaskOf({"Upshift", "Signal Right", "Flag Blue"})}}},
        {4368,
         {{0, MaskOf({"Warning Fuel low", "Flag Yellow"})},
          {1, MaskOf({"Upshift", "Warning ABS", "Signal Left"})},
          {2, MaskOf({"Warning Engine", "Warning Damage", "Warning Battery", "Flag Red"})},
          {3, MaskOf({"Pit-limiter"})},
          {4, MaskOf({"Upshift", "Signal Right", "Flag Blue"})},
          {5, MaskOf({"Warning Traction-Control"})}}},
        {1732,
         {{0, MaskOf({"Warning ABS"})},
          {1, MaskOf({"Warning Engine", "Warning Damage", "Warning Battery", "Flag Red"})},
          {2, MaskOf({"Warning Fuel low", "Flag Yellow"})},
          {3, MaskOf({"Pit-limiter"})},
          {5, MaskOf({"Signal Left"})},
          {6, MaskOf({"Upshift"})},
          {8, MaskOf({"Signal Right"})},
          {9, MaskOf({"Upshift"})},
          {10, MaskOf({"Warning Damage"})},
          {11, MaskOf({"Pit-limiter"})},
          {12, MaskOf({"Upshift"})}}},
        {51715, {{0, MaskOf({"Upshift", "Signal Left"})}, {1, MaskOf({"Upshift", "Signal Right"})}}},
        {35505, {{0, MaskOf({"Upshift"})}, {1, MaskOf({"Upshift"})}}},
        {8208,
         {{0, MaskOf({"Warning ABS"})},
          {1, MaskOf({"Signal Left"})},
          {2, MaskOf({"Upshift"})},
          {3, MaskOf({"Warning Fuel low"})},
          {4, MaskOf({"Warning Fuel low"})},
          {5, MaskOf({"Upshift"})},
          {6, MaskOf({"Flag Yellow"})},
          {7, MaskOf({"Flag Yellow"})},
          {8, MaskOf({"Upshift"})},
          {9, MaskOf({"Flag Red"})},
          {10, MaskOf({"Signal Right"})},
          {11, MaskOf({"Upshift"})}}},
        {49819, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        DeviceSettings* record = Register(c.product, "X");
        uint32_t expected[ExternalLedCount] = {};
        for (const auto& [led, mask] : c.leds) expected[led] = mask;
        for (int led = 0; led < ExternalLedCount; ++led) {
            EXPECT_EQ(record->ledlight[led], expected[led]) << "LED " << led;
            EXPECT_EQ(record->ledlight2[led], 0u);
        }
        FreeDeviceSettings();
        DeviceCount = 0;
    }
}

TEST_F(DeviceSettingsTest, WheelDisplayPagesCoverEveryDigit) {
    DeviceSettings* record = Register(3095, "SPWD");
    EXPECT_EQ(record->slotCount[0], 3u);
    for (uint32_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const ControlMapping& page = record->slots[0][s];
        ASSERT_EQ(page.functionCount, 55u);
        Pairs pairs = SlotPairs(page);
        EXPECT_EQ(Pairs(pairs.begin(), pairs.begin() + 3), Base) << "the preset functions stay in front";
        for (uint32_t n = 1; n <= 44; ++n) EXPECT_EQ(page.functions[2 + n].index, n);
        EXPECT_EQ(page.functions[3].type, 18u);
        EXPECT_EQ(page.functions[46].type, 104u);
        EXPECT_EQ(page.functions[47].index, s);
        EXPECT_EQ(page.functions[47].type, 94u);
        EXPECT_EQ(page.functions[54].index, 3u);
        EXPECT_EQ(page.functions[54].type, 60u);
    }
    EXPECT_EQ(record->ledlight[9], MaskOf({"Flag Red"}));
}

TEST_F(DeviceSettingsTest, RestoreDefaultsKeepsWhatItDoesNotReset) {
    DeviceSettings* record = Register(777, "OTHER");
    ControlMapping& first = record->slots[0][0];
    first.functions[0] = {1, 18};
    first.functions[3] = {2, 30};
    first.functions[4] = {3, 31};
    first.functionCount = 5;
    record->slots[2][0].functionCount = 2;
    record->slotCount[2] = 1;
    record->slotCount[0] = 7;
    record->br_max = 900;
    std::strcpy(record->br_joy, "AXIS");
    std::strcpy(record->swln_joy, "BTN");
    record->swln_index = 4;
    record->outputOff = 1;
    record->ledlight2[3] = 0x100;
    record->shownGroup[OutputLcd] = 5;
    record->lcdG = 200;

    SetDeviceDefaults(*record);
    EXPECT_EQ(SlotPairs(first), (Pairs{{Nd, 6}, {Nd, 4}, {Nd, 5}, {2, 30}, {3, 31}})) << "count 5 is kept";
    EXPECT_EQ(record->slotCount[0], 1u);
    EXPECT_EQ(record->slotCount[2], 0u);
    EXPECT_EQ(record->slots[2][0].functionCount, 2u) << "hidden by the count, not erased";
    EXPECT_EQ(record->br_max, 900) << "the brightness axis is not reset here";
    EXPECT_STREQ(record->br_joy, "AXIS");
    EXPECT_STREQ(record->swln_joy, "");
    EXPECT_EQ(record->swln_index, 0);
    EXPECT_EQ(record->outputOff, 1);
    EXPECT_EQ(record->ledlight2[3], 0u);
    EXPECT_EQ(record->shownGroup[OutputRight], NoRightGroup);
    EXPECT_EQ(record->shownGroup[OutputLcd], 5u);
    EXPECT_EQ(record->lcdG, 200u);
}

TEST_F(DeviceSettingsTest, MandatoryFunctionsFillUsedLeftSlotsOfSliProAndSimDash) {
    DeviceSettings* record = Register(259, "SLIPRO");
    record->slotCount[0] = 2;
    record->slotCount[1] = 1;
    ControlMapping& second = record->slots[0][1];
    second.functionCount = 1;
    second.functions[0] = {Nd, 5};
    ControlMapping& full = record->slots[1][0];
    full.functionCount = FunctionsPerSlot;
    for (int f = 0; f < FunctionsPerSlot; ++f) full.functions[f] = {static_cast<uint32_t>(f), 22};
    ControlMapping& unused = record->slots[0][2];
    unused.functionCount = 0;

    AddMandatoryFunctions(*record);
    EXPECT_EQ(SlotPairs(second), (Pairs{{Nd, 5}, {Nd, 6}, {Nd, 4}}));
    EXPECT_EQ(full.functionCount, static_cast<uint32_t>(FunctionsPerSlot)) << "a full slot stays as it is";
    EXPECT_EQ(full.functions[63].type, 22u);
    EXPECT_EQ(unused.functionCount, 0u) << "slots beyond the count are left alone";

    DeviceSettings* other = Register(258, "SLIM");
    other->slots[0][0].functionCount = 0;
    AddMandatoryFunctions(*other);
    EXPECT_EQ(other->slots[0][0].functionCount, 0u);
}

TEST_F(DeviceSettingsTest, AppendStopsAtAFullSlot) {
    ControlMapping slot = {};
    for (int f = 0; f < FunctionsPerSlot; ++f) EXPECT_TRUE(AppendFunction(slot, 1, 2));
    EXPECT_FALSE(AppendFunction(slot, 3, 4));
    EXPECT_EQ(slot.functionCount, static_cast<uint32_t>(FunctionsPerSlot));
    EXPECT_TRUE(SlotHasFunction(slot, 2));
    EXPECT_FALSE(SlotHasFunction(slot, 4));
}

TEST_F(DeviceSettingsTest, StoredElementIsUsedWithItsOwnSerialAndProduct) {
    LoadGlobal(R"(<global><devices>
        <device disabled="true" clock="false" revledtype="2" brightness="80" type="259" lcdG="7" serial="ABC">
          <profile joy="" joyname="" type="0" index="0" value="0" offset="0">
            <function index="0" type="22"/>
          </profile>
        </device></devices><settings version="1"/></global>)");
    DeviceSettings* record = Register(260, "ABC123");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(Logged("3: Found device match in config from serial: ABC123"));
    EXPECT_STREQ(record->serial, "ABC") << "the stored serial is kept";
    EXPECT_EQ(record->productId, 259u) << "and the stored product";
    EXPECT_EQ(record->brightness, 80);
    EXPECT_EQ(record->outputOff, 1);
    EXPECT_EQ(record->revledtype, 2u);
    EXPECT_EQ(record->lcdG, 7u);
    EXPECT_EQ(record->shownGroup[OutputRight], 3u);
    EXPECT_EQ(record->shownGroup[OutputLcd], 4u);
    EXPECT_EQ(SlotPairs(record->slots[0][0]), (Pairs{{0, 22}}));
}

TEST_F(DeviceSettingsTest, HidWheelsWithTheOldOrderAreReset) {
    const char* stored = R"(<global><devices>
        <device brightness="90" type="%u" serial="W%u">
          <profile offset="0"><function index="99" type="5"/><function index="99" type="4"/></profile>
        </device></devices><settings version="1"/></global>)";
    struct Case {
        uint32_t product;
        bool reset;
    } cases[] = {{49819, true}, {49743, true}, {5136, true}, {49766, false}, {49774, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        char xml[1024];
        std::snprintf(xml, sizeof xml, stored, c.product, c.product);
        LoadGlobal(xml);
        std::string serial = "W" + std::to_string(c.product);
        DeviceSettings* record = Register(c.product, serial.c_str());
        EXPECT_EQ(Logged("3: Detected wrong order in config for device, silent reset to defaults."), c.reset);
        EXPECT_EQ(SlotPairs(record->slots[0][0]),
                  c.reset ? (Pairs{{Nd, 4}, {Nd, 5}}) : (Pairs{{Nd, 5}, {Nd, 4}}));
        EXPECT_EQ(record->brightness, c.reset ? 150 : 90);
        EXPECT_STREQ(record->serial, serial.c_str());
        FreeDeviceSettings();
        DeviceCount = 0;
        ResetLogForTests();
        OpenLog(9);
    }
}

TEST_F(DeviceSettingsTest, NoMoreThanTenDevicesAndFreeingClearsThem) {
    for (int i = 0; i < MaxDevices; ++i) ASSERT_NE(Register(258, ("S" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(AddDeviceFromConfig(258, "ELEVEN"), nullptr);
    EXPECT_EQ(DeviceSettingsList.size(), static_cast<size_t>(MaxDevices));
    FreeDeviceSettings();
    EXPECT_TRUE(DeviceSettingsList.empty());
    for (DeviceSettings* record : DeviceSettingsTable) EXPECT_EQ(record, nullptr);
}

TEST_F(DeviceSettingsTest, LongSerialsAreCut) {
    std::string serial(400, 'Q');
    DeviceSettings* record = Register(258, serial.c_str());
    EXPECT_EQ(std::strlen(record->serial), static_cast<size_t>(DeviceTextLength - 1));
}

}  // namespace
