// Learned page-step controls and the brightness axis on real device records: the page each
// display shows, the blank command each step sends, and the brightness each device is given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/control_events.h"
#include "app/shell_calls.h"
#include "hardware/command_trace.h"
#include "tests/settings/settings_fixture.h"

namespace {

std::vector<std::string> sent;

struct ControlEvents : SettingsTest {
    ShellCalls calls{};
    void SetUp() override {
        SettingsTest::SetUp();
        sent.clear();
        SetDeviceCommandTrace([](const DeviceCommand& command) {
            sent.push_back("command " + std::to_string(command.code) + " device " +
                           std::to_string(command.deviceIndex));
        });
        calls.SetDeviceBrightness = [](DeviceSettings& record, uint32_t brightness) {
            sent.push_back("brightness " + std::to_string(record.deviceIndex) + " " + std::to_string(brightness));
        };
        SetShellCalls(&calls);
    }
    void TearDown() override {
        SetShellCalls(nullptr);
        SetDeviceCommandTrace(nullptr);
        SettingsTest::TearDown();
    }
    DeviceSettings* Device(const char* serial) {
        DeviceSettings* record = Register(0x0103, serial);  // SLI-PRO: left group 0, right group 3
        EXPECT_NE(record, nullptr);
        return record;
    }
};

void Learn(char* joy, int32_t* index, const char* device, int32_t button) {
    std::snprintf(joy, DeviceTextLength, "%s", device);
    *index = button;
}

TEST(PageSteps, WrapAtBothEnds) {
    struct Case {
        uint32_t index;
        uint32_t count;
        uint32_t previous;
        uint32_t next;
    } cases[] = {
        {0, 3, 2, 1}, {1, 3, 0, 2}, {2, 3, 1, 0}, {0, 1, 0, 0},
        {5, 3, 2, 0},  // beyond the pages (the group got fewer): back within them
        {3, 3, 2, 0},
        {0xFFFFFFFF, 4, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviousPage(c.index, c.count), c.previous) << c.index << " of " << c.count;
        EXPECT_EQ(NextPage(c.index, c.count), c.next) << c.index << " of " << c.count;
    }
}

TEST_F(ControlEvents, NextAndPreviousStepThroughThePagesAndBlankTheDevice) {
    DeviceSettings* d = Device("SLI1");
    d->slotCount[GroupSwitchLeft] = 3;
    Learn(d->swln_joy, &d->swln_index, "0c45-1234", 7);
    Learn(d->swlb_joy, &d->swlb_index, "0c45-1234", 8);
    std::vector<uint32_t> pages;
    for (int press = 0; press < 3; ++press) {
        ApplyPageStepControls("0c45-1234", 7);
        pages.push_back(d->shownSlot[OutputLeft]);
    }
    for (int press = 0; press < 3; ++press) {
        ApplyPageStepControls("0c45-1234", 8);
        pages.push_back(d->shownSlot[OutputLeft]);
    }
    EXPECT_EQ(pages, (std::vector<uint32_t>{1, 2, 0, 2, 1, 0}));
    EXPECT_EQ(sent, std::vector<std::string>(6, "command 4 device 0"));
}

TEST_F(ControlEvents, LeftControlsMatchByTheEventsTextAsPrefixTheOthersWhole) {
    DeviceSettings* d = Device("SLI1");
    d->slotCount[GroupSwitchLeft] = 4;
    d->slotCount[GroupSwitchRight] = 4;
    d->slotCount[GroupSwitchLcd] = 4;
    d->shownGroup[OutputLcd] = GroupSwitchLcd;
    Learn(d->swln_joy, &d->swln_index, "0c45-1234 wheel", 1);
    Learn(d->swrn_joy, &d->swrn_index, "0c45-1234 wheel", 2);
    Learn(d->swlcn_joy, &d->swlcn_index, "0c45-1234 wheel", 3);
    ApplyPageStepControls("0c45-1234", 1);
    ApplyPageStepControls("0c45-1234", 2);
    ApplyPageStepControls("0c45-1234", 3);
    EXPECT_EQ(d->shownSlot[OutputLeft], 1u) << "the stored text begins with the event's";
    EXPECT_EQ(d->shownSlot[OutputRight], 0u) << "right: texts must be equal";
    EXPECT_EQ(d->shownSlot[OutputLcd], 0u) << "LCD: texts must be equal";
    ApplyPageStepControls("0c45-1234 wheel", 2);
    ApplyPageStepControls("0c45-1234 wheel", 3);
    ApplyPageStepControls("0c45-1234 wheel", 9);  // no control learned for that button
    EXPECT_EQ(d->shownSlot[OutputRight], 1u);
    EXPECT_EQ(d->shownSlot[OutputLcd], 1u);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(ControlEvents, EveryMatchingDeviceStepsAndAGroupWithoutPagesStaysAlone) {
    DeviceSettings* first = Device("SLI1");
    DeviceSettings* second = Device("SLI2");
    DeviceSettings* empty = Device("SLI3");
    for (DeviceSettings* d : {first, second, empty}) Learn(d->swrb_joy, &d->swrb_index, "box", 4);
    first->slotCount[GroupSwitchRight] = 2;
    second->slotCount[GroupSwitchRight] = 5;
    empty->slotCount[GroupSwitchRight] = 0;
    second->shownGroup[OutputRight] = NoRightGroup;  // never given one: the switch-right group
    ApplyPageStepControls("box", 4);
    EXPECT_EQ(first->shownSlot[OutputRight], 1u);
    EXPECT_EQ(second->shownSlot[OutputRight], 4u);
    EXPECT_EQ(empty->shownSlot[OutputRight], 0u) << "no pages: no step";
    EXPECT_EQ(sent, (std::vector<std::string>{"command 4 device 0", "command 4 device 1"}));
}

TEST_F(ControlEvents, ThePagesOfTheShownGroupAndNeverMoreThanItsSlots) {
    DeviceSettings* d = Device("SLI1");
    Learn(d->swlb_joy, &d->swlb_index, "box", 1);
    d->shownGroup[OutputLeft] = GroupPeekLeft;  // a peek held
    d->slotCount[GroupPeekLeft] = 2;
    d->slotCount[GroupSwitchLeft] = 9;
    ApplyPageStepControls("box", 1);
    EXPECT_EQ(d->shownSlot[OutputLeft], 1u) << "the pages of the group the display shows";
    d->shownGroup[OutputLeft] = GroupSwitchLeft;
    d->slotCount[GroupSwitchLeft] = 1000;  // more than a group holds
    d->shownSlot[OutputLeft] = 0;
    ApplyPageStepControls("box", 1);
    EXPECT_EQ(d->shownSlot[OutputLeft], static_cast<uint32_t>(SlotsPerGroup - 1));
    d->shownGroup[OutputLeft] = 77;  // no group at all
    ApplyPageStepControls("box", 1);
    EXPECT_EQ(d->shownSlot[OutputLeft], static_cast<uint32_t>(SlotsPerGroup - 1));
}

TEST(BrightnessAxis, WholeNumbersSoThatFullDeflectionGivesTheTop) {
    struct Case {
        uint32_t value;
        uint32_t maximum;
        uint32_t productId;
        uint32_t brightness;
    } cases[] = {
        {1023, 1023, 0x0103, 255}, {1023, 1023, SimDashProductId, 2}, {511, 1023, 0x0103, 127},
        {0, 1023, 0x0103, 0},      {512, 1023, SimDashProductId, 1},  {65535, 65535, 0x0103, 255},
        {2046, 1023, 0x0103, 510},  // beyond the learned maximum: left to the brightness rule
        {0xFFFFFFFF, 1, 0x0103, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisBrightness(c.value, c.maximum, c.productId), c.brightness) << c.value << "/" << c.maximum;
}

TEST_F(ControlEvents, BrightnessGoesToEveryDeviceOfThatAxis) {
    DeviceSettings* sli = Device("SLI1");
    DeviceSettings* dash = Register(SimDashProductId, "DASH");
    DeviceSettings* unlearned = Device("SLI2");
    DeviceSettings* other = Device("SLI3");
    for (DeviceSettings* d : {sli, dash, unlearned, other}) {
        std::snprintf(d->br_joy, DeviceTextLength, "pedals");
        d->br_axel = 50;
        d->br_max = 1023;
    }
    unlearned->br_max = 0;
    std::snprintf(other->br_joy, DeviceTextLength, "pedals 2");
    ApplyBrightnessAxis("pedals", 50, 1023);
    ApplyBrightnessAxis("pedals", 51, 1023);  // another axis
    EXPECT_EQ(sent, (std::vector<std::string>{"brightness 0 255", "brightness 1 2"}));
}

}  // namespace
