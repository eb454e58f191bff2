// Learning controls: the events the open dialog takes by what opened it, the moved controls it
// collects, and what "Assign" stores in the device's slots or brightness axis.
#include "app/control_learning.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hardware/learned_controls.h"
#include "tests/app/control_events.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "tests/settings/settings_fixture.h"

namespace {

int refreshes = 0;  // the dialog's lists refreshed after a stored row

UiCommand Button(uint32_t button, uint32_t value = 128, const char* device = "BOX1") {
    return ControlEvent(device, "Button box", button, value);
}

UiCommand Axis(uint32_t usage, uint32_t value, const char* device = "WHEEL") {
    return ControlEvent(device, "Wheel base", usage, value);
}

struct ControlLearning : SettingsTest {
    DeviceSettings* record = nullptr;
    void SetUp() override {
        SettingsTest::SetUp();
        MovedControls.clear();
        LearnMode = LearnRightSwitches;  // takes buttons and axes
        LearnListIndex = 0;
        record = Register(0x0103, "SLI");
    }
    void TearDown() override {
        MovedControls.clear();
        SettingsTest::TearDown();
    }
    // An event as the open dialog takes it: collected when its opener collects it.
    static void Route(const UiCommand& event, uint32_t kind) {
        if (RouteOfEvent(LearnMode, kind, event.value) == LearnRoute::Collect) RegisterMovedControl(event, kind);
    }
    void Press(std::initializer_list<uint32_t> buttons, const char* device = "BOX1") {
        for (uint32_t b : buttons) {
            Route(Button(b, 128, device), ControlKindButton);
            Route(Button(b, 0, device), ControlKindButton);  // a release adds no step
        }
    }
    void Turn(uint32_t usage, uint32_t from, uint32_t count) {
        for (uint32_t v = from; v < from + count; ++v) Route(Axis(usage, v), ControlKindAxis);
    }
};

TEST(LearnRoutes, EventsTakenByWhatOpenedTheDialog) {
    using enum LearnRoute;
    struct Case {
        uint32_t mode;
        LearnRoute pressed, released, axis;
    } cases[] = {
        {1065, StoreCarSwitch, StoreCarSwitch, Ignore},
        {1078, StorePageStep, StorePageStep, Ignore},
        {1151, StorePageStep, StorePageStep, Ignore},
        {1153, StorePageStep, StorePageStep, Ignore},
        {1154, StorePageStep, StorePageStep, Ignore},
        {1175, StorePageStep, StorePageStep, Ignore},
        {1178, StorePageStep, StorePageStep, Ignore},
        {1125, Collect, Ignore, Collect},
        {1128, Collect, Ignore, Collect},
        {1129, Collect, Ignore, Collect},
        {1126, Collect, Ignore, Ignore},
        {1127, Collect, Ignore, Ignore},
        {1130, Collect, Ignore, Ignore},
        {1081, Ignore, Ignore, Collect},
        {0, Ignore, Ignore, Ignore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteOfEvent(c.mode, ControlKindButton, 128), c.pressed) << c.mode;
        EXPECT_EQ(RouteOfEvent(c.mode, ControlKindButton, 0), c.released) << c.mode;
        EXPECT_EQ(RouteOfEvent(c.mode, ControlKindAxis, 300), c.axis) << c.mode;
    }
}

TEST_F(ControlLearning, ButtonsOfOneDeviceAreOneRowAndFillSlotsInOrder) {
    Press({5, 3, 5});
    ASSERT_EQ(MovedControls.size(), 1u);
    const MovedControlNumbers numbers = NumbersOf(MovedControls[0]);
    EXPECT_EQ(numbers.min, 3u);
    EXPECT_EQ(numbers.max, 5u);
    EXPECT_EQ(numbers.current, 5u);
    EXPECT_EQ(numbers.steps, 2u);
    EXPECT_EQ(MovedControls[0].controlIndex, 0u);
    EXPECT_STREQ(MovedControls[0].productName, "Button box");

    LearnListIndex = GroupPeekRight;
    refreshes = 0;
    AssignPageControls(*record, {0}, false, [] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(record->slotCount[GroupPeekRight], 2u);
    const ControlMapping& first = record->slots[GroupPeekRight][0];
    EXPECT_STREQ(first.joy, "BOX1");
    EXPECT_STREQ(first.joyname, "Button box");
    EXPECT_EQ(first.type, ControlKindButton);
    EXPECT_EQ(first.index, 3u) << "button 3 first";
    EXPECT_EQ(first.value, 128u);
    EXPECT_EQ(record->slots[GroupPeekRight][1].index, 5u);
}

TEST_F(ControlLearning, AxesAndDevicesMakeRowsOfTheirOwn) {
    Turn(0x30, 100, 40);
    Turn(0x31, 7, 2);
    Press({1});
    Press({1}, "BOX2");
    ASSERT_EQ(MovedControls.size(), 4u);
    EXPECT_EQ(NumbersOf(MovedControls[0]).steps, 40u);
    EXPECT_EQ(MovedControls[0].controlIndex, 0x30u);
    EXPECT_EQ(NumbersOf(MovedControls[0]).min, 100u);
    EXPECT_EQ(NumbersOf(MovedControls[0]).max, 139u);
    EXPECT_EQ(NumbersOf(MovedControls[1]).current, 8u);
    for (uint32_t id = 0; id < 4; ++id) EXPECT_EQ(MovedControls[id].id, id);

    // Turned back through the same positions: no new steps, in ascending order once assigned.
    for (uint32_t v = 139; v >= 100; --v) Route(Axis(0x30, v), ControlKindAxis);
    EXPECT_EQ(NumbersOf(MovedControls[0]).steps, 40u);
    LearnListIndex = GroupSwitchLeft;
    AssignPageControls(*record, {0}, false, nullptr);
    ASSERT_EQ(record->slotCount[GroupSwitchLeft], 40u);
    for (uint32_t s = 0; s < 40; ++s) {
        EXPECT_EQ(record->slots[GroupSwitchLeft][s].value, 100 + s);
        EXPECT_EQ(record->slots[GroupSwitchLeft][s].index, 0x30u);
        EXPECT_EQ(record->slots[GroupSwitchLeft][s].type, ControlKindAxis);
    }
}

TEST_F(ControlLearning, AnAssignmentStopsBelowSlot128) {
    Turn(0x30, 0, 30);
    Press({1, 2});
    LearnListIndex = GroupSwitchRight;
    record->slotCount[GroupSwitchRight] = 100;
    AssignPageControls(*record, {0, 1}, true, nullptr);
    EXPECT_EQ(record->slotCount[GroupSwitchRight], 100u) << "30 more would reach 130; the rows after it are skipped";

    AssignPageControls(*record, {0, 1}, false, nullptr);
    EXPECT_EQ(record->slotCount[GroupSwitchRight], 32u);
    EXPECT_EQ(record->slots[GroupSwitchRight][29].value, 29u);
    EXPECT_EQ(record->slots[GroupSwitchRight][30].index, 1u);
    EXPECT_STREQ(record->slots[GroupSwitchRight][31].joy, "BOX1");

    record->slotCount[GroupSwitchRight] = 90;
    AssignPageControls(*record, {1}, true, nullptr);
    EXPECT_EQ(record->slotCount[GroupSwitchRight], 92u) << "appended after the used slots";

    record->slotCount[GroupSwitchRight] = 300;  // as a stored record may count
    AssignPageControls(*record, {1}, true, nullptr);
    EXPECT_EQ(record->slotCount[GroupSwitchRight], 300u) << "appending starts at slot 128: nothing fits";
}

TEST_F(ControlLearning, RowsTheListKeptFromBeforeStoreNothing) {
    Press({4});
    LearnListIndex = GroupPeekLeft;
    record->slotCount[GroupPeekLeft] = 3;
    AssignPageControls(*record, {5, 0}, true, nullptr);
    EXPECT_EQ(record->slotCount[GroupPeekLeft], 4u) << "row 5 has no record; row 0 is stored";
    AssignBrightnessControl(*record, 1);
    EXPECT_STREQ(record->br_joy, "");
    EXPECT_EQ(record->br_max, 0);
}

TEST_F(ControlLearning, BrightnessTakesTheLargestValueSeen) {
    LearnMode = LearnBrightness;
    for (uint32_t v : {300u, 1023u, 12u, 700u}) Route(Axis(0x32, v, "PEDALS"), ControlKindAxis);
    Press({2});  // buttons are not taken for the brightness
    ASSERT_EQ(MovedControls.size(), 1u);
    AssignBrightnessControl(*record, 0);
    EXPECT_STREQ(record->br_joy, "PEDALS");
    EXPECT_EQ(record->br_axel, 0x32);
    EXPECT_EQ(record->br_max, 1023);
}

TEST_F(ControlLearning, DirectStoresOfPageStepsAndTheCarSwitch) {
    struct Case {
        uint32_t mode;
        const char* joy;
        const int32_t* index;
    } cases[] = {{1078, record->swlb_joy, &record->swlb_index},   {1151, record->swln_joy, &record->swln_index},
                 {1153, record->swrb_joy, &record->swrb_index},   {1154, record->swrn_joy, &record->swrn_index},
                 {1175, record->swlcb_joy, &record->swlcb_index}, {1178, record->swlcn_joy, &record->swlcn_index}};
    uint32_t button = 1;
    for (const Case& c : cases) {
        StorePageStepControl(*record, c.mode, Button(button, 128, "STEPS"));
        EXPECT_STREQ(c.joy, "STEPS") << c.mode;
        EXPECT_EQ(*c.index, static_cast<int32_t>(button)) << c.mode;
        ++button;
    }
    WriteFileText("p.xml", "<config><settings mode=\"default\"/></config>");
    ASSERT_TRUE(LoadProfileSettings("p.xml"));
    StoreCarSwitchControl(Button(9, 128, "WHEEL7"));
    EXPECT_STREQ(CarSwitchControlName, "WHEEL7");
    EXPECT_EQ(CarSwitchControlId, 9u);
    EXPECT_STREQ(XmlAttributeText(ProfileSettingsElement, "joyIDCar"), "WHEEL7");
    EXPECT_STREQ(XmlAttributeText(ProfileSettingsElement, "buttonIDCar"), "9");
    InitSettingsDefaults();
}

}  // namespace
