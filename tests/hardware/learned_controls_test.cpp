// Learned controls (switch and peek groups, buttons and axes), the settings broadcast and the
// display positions a slot's functions take up.
#include "tests/support/test_mutexes.h"
#include "hardware/learned_controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/sync.h"
#include "hardware/command_trace.h"
#include "settings/function_tables.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

std::vector<DeviceCommand> sent;
bool settingsLockFree = true;

void Record(const DeviceCommand& command) {
    sent.push_back(command);
    settingsLockFree = settingsLockFree && FreeForAnotherThread(wConfMutex);
}

constexpr uint32_t SliPro = 0x0103;
constexpr const char* Wheel = "HID\\VID_0EB7&PID_0E03\\wheel";

struct Shown {
    uint32_t group[OutputCount];
    uint32_t slot[OutputCount];
    bool operator==(const Shown&) const = default;
};

Shown ShownOf(const DeviceSettings& d) {
    Shown s{};
    std::memcpy(s.group, d.shownGroup, sizeof s.group);
    std::memcpy(s.slot, d.shownSlot, sizeof s.slot);
    return s;
}

void PrintTo(const Shown& s, std::ostream* os) {
    for (int k = 0; k < OutputCount; ++k) *os << "(" << s.group[k] << "," << s.slot[k] << ")";
}

struct LearnedControls : HardwareTest {
    DeviceSettings* device = nullptr;

    void SetUp() override {
        HardwareTest::SetUp();
        UseTestMutexes();
        BuildFunctionTables();
        sent.clear();
        settingsLockFree = true;
        SetDeviceCommandTrace(Record);
        Register(SliPro, "SERIAL0");
        device = Register(SliPro, "SERIAL1");
        ASSERT_NE(device, nullptr);
        for (uint32_t& count : device->slotCount) count = 6;
        SetShown({0, 3, 4}, {1, 1, 1});
    }
    void TearDown() override {
        SetDeviceCommandTrace(nullptr);
        HardwareTest::TearDown();
    }
    void SetShown(std::initializer_list<uint32_t> groups, std::initializer_list<uint32_t> slots) {
        std::copy(groups.begin(), groups.end(), device->shownGroup);
        std::copy(slots.begin(), slots.end(), device->shownSlot);
    }
    void Learn(uint32_t group, uint32_t slot, uint32_t kind, uint32_t index, uint32_t value = 0,
               const char* joy = Wheel, DeviceSettings* record = nullptr) {
        ControlMapping& m = (record ? record : device)->slots[group][slot];
        std::snprintf(m.joy, sizeof m.joy, "%s", joy);
        m.type = kind;
        m.index = index;
        m.value = value;
    }
    size_t Blanks() const {
        size_t count = 0;
        for (const DeviceCommand& c : sent) count += c.code == DevCmdBlankDevice && c.deviceIndex == 1;
        return count;
    }
};

TEST_F(LearnedControls, PeekLeftShowsTheSlotWhileHeldAndRestoresAllOutputs) {
    Learn(GroupPeekLeft, 2, ControlKindButton, 5);
    const Shown before = ShownOf(*device);
    ApplyControlEvent(Wheel, 5, ControlKindButton, ButtonPressed);
    EXPECT_EQ(ShownOf(*device), (Shown{{1, 3, 4}, {2, 1, 1}}));
    EXPECT_EQ(Blanks(), 1u);
    ApplyControlEvent(Wheel, 5, ControlKindButton, ButtonReleased);
    EXPECT_EQ(ShownOf(*device), before);
    EXPECT_EQ(Blanks(), 2u);
    EXPECT_EQ(sent.size(), 2u) << "only the matching device is blanked";
}

TEST_F(LearnedControls, PeekRightAndLcdShowTheirOwnGroup) {
    Learn(GroupPeekRight, 3, ControlKindButton, 6);
    Learn(GroupPeekLcd, 4, ControlKindButton, 7);
    ApplyControlEvent(Wheel, 6, ControlKindButton, 1);
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 2, 4}, {1, 3, 1}}));
    ApplyControlEvent(Wheel, 7, ControlKindButton, 1);
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 2, 5}, {1, 3, 4}}));
    ApplyControlEvent(Wheel, 7, ControlKindButton, 0);  // restores what the last press saved
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 2, 4}, {1, 3, 1}}));
}

TEST_F(LearnedControls, SwitchGroupButtonSwitchesOnPressAndAgainOnRelease) {
    Learn(GroupSwitchLeft, 3, ControlKindButton, 9);
    ApplyControlEvent(Wheel, 9, ControlKindButton, ButtonPressed);
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 3, 4}, {3, 1, 1}}));
    SetShown({1, 3, 4}, {0, 1, 1});
    ApplyControlEvent(Wheel, 9, ControlKindButton, ButtonReleased);
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 3, 4}, {3, 1, 1}}));
    EXPECT_EQ(Blanks(), 2u);
}

TEST_F(LearnedControls, AxisSelectsTheSwitchGroupSlotOfItsOutput) {
    struct Case {
        uint32_t group;
        Shown after;
    } cases[] = {
        {GroupSwitchLeft, {{0, 3, 4}, {4, 1, 1}}},  {GroupPeekLeft, {{0, 3, 4}, {4, 1, 1}}},
        {GroupPeekRight, {{0, 3, 4}, {1, 4, 1}}},   {GroupSwitchRight, {{0, 3, 4}, {1, 4, 1}}},
        {GroupSwitchLcd, {{0, 3, 4}, {1, 1, 4}}},   {GroupPeekLcd, {{0, 3, 4}, {1, 1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        SetShown({0, 3, 4}, {1, 1, 1});
        std::memset(device->slots, 0, sizeof device->slots);
        Learn(c.group, 4, ControlKindAxis, 0x31, 3);
        sent.clear();
        ApplyControlEvent(Wheel, 0x31, ControlKindAxis, 2);
        EXPECT_EQ(ShownOf(*device), (Shown{{0, 3, 4}, {1, 1, 1}})) << "another value does nothing";
        EXPECT_TRUE(sent.empty());
        ApplyControlEvent(Wheel, 0x31, ControlKindAxis, 3);
        EXPECT_EQ(ShownOf(*device), c.after);
        EXPECT_EQ(Blanks(), 1u);
    }
}

TEST_F(LearnedControls, OnlyTheLearnedControlMatches) {
    Learn(GroupSwitchLeft, 2, ControlKindButton, 5);
    Learn(GroupSwitchLeft, 3, 2, 5);  // a type that is neither button nor axis
    ApplyControlEvent("HID\\VID_0EB7&PID_0E03\\other", 5, ControlKindButton, 1);
    ApplyControlEvent(Wheel, 6, ControlKindButton, 1);
    ApplyControlEvent(Wheel, 5, ControlKindAxis, 0);
    ApplyControlEvent(Wheel, 5, 2, 1);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 3, 4}, {1, 1, 1}}));
}

TEST_F(LearnedControls, EveryMatchingSlotOfEveryDeviceIsApplied) {
    DeviceSettings* first = DeviceSettingsTable[0];
    first->slotCount[GroupSwitchRight] = 3;
    Learn(GroupSwitchRight, 2, ControlKindButton, 5, 0, Wheel, first);
    Learn(GroupSwitchLeft, 1, ControlKindButton, 5);
    Learn(GroupSwitchLcd, 5, ControlKindButton, 5);
    ApplyControlEvent(Wheel, 5, ControlKindButton, 1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].deviceIndex, 0u);
    EXPECT_EQ(first->shownGroup[OutputRight], 3u);
    EXPECT_EQ(first->shownSlot[OutputRight], 2u);
    EXPECT_EQ(ShownOf(*device), (Shown{{0, 3, 4}, {1, 1, 5}}));
    EXPECT_TRUE(settingsLockFree) << "no wConfMutex is taken";
}

TEST_F(LearnedControls, SlotCountsBeyondTheGroupAreBounded) {
    device->slotCount[GroupSwitchLeft] = 100000;
    Learn(GroupSwitchLeft, SlotsPerGroup - 1, ControlKindButton, 5);
    ApplyControlEvent(Wheel, 5, ControlKindButton, 1);
    EXPECT_EQ(device->shownSlot[OutputLeft], SlotsPerGroup - 1);
}

// ---- the settings broadcast ----

TEST_F(LearnedControls, BroadcastSendsBrightnessAndTheInvertedLcdColour) {
    DeviceSettingsTable[0]->brightness = 150;
    DeviceSettingsTable[0]->lcdR = 255;
    DeviceSettingsTable[0]->lcdG = 0;
    DeviceSettingsTable[0]->lcdB = 128;
    device->brightness = 40;
    device->lcdR = device->lcdG = device->lcdB = 0;
    SendDeviceSettingsToAll();
    ASSERT_EQ(sent.size(), 4u);
    const uint32_t codes[] = {DevCmdApplyElements, DevCmdSend, DevCmdApplyElements, DevCmdSend};
    const float values[][4] = {{150, 0, 255, 127}, {150, 0, 255, 127}, {40, 255, 255, 255}, {40, 255, 255, 255}};
    for (size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE(k);
        const DeviceCommand& c = sent[k];
        EXPECT_EQ(c.code, codes[k]);
        EXPECT_EQ(c.deviceIndex, k / 2);
        ASSERT_EQ(c.elementCount, 2u);
        EXPECT_EQ(c.elements[0].functionCode, BrightnessFunction);
        EXPECT_EQ(c.elements[0].argument, 0u);
        EXPECT_EQ(c.elements[0].value, values[k][0]);
        EXPECT_EQ(c.elements[1].functionCode, LcdColourFunction);
        EXPECT_EQ(c.elements[1].argument, 0u);
        EXPECT_EQ(c.elements[1].value, values[k][1]);
        EXPECT_EQ(c.elements[1].extra1, values[k][2]);
        EXPECT_EQ(c.elements[1].extra2, values[k][3]);
    }
    EXPECT_TRUE(settingsLockFree);
}

TEST_F(LearnedControls, BroadcastWithDevicesNotReadyReleasesTheHardwareMutex) {
    DevicesReady = 0;
    SendDeviceSettingsToAll();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE(FreeForAnotherThread(HardwareMutex));
    EXPECT_TRUE(SimHidWrites().empty());
}

// ---- display positions ----

struct UsedDigits : LearnedControls {
    std::vector<int> Flags() const { return std::vector<int>(device->digitUsed, device->digitUsed + DisplayDigitCount); }
    // Flags of positions [from, to] set to `flag` in `flags`.
    static void Set(std::vector<int>& flags, int from, int to, int flag) {
        for (int p = from; p <= to; ++p) flags[p] = flag;
    }
    void Function(uint32_t group, uint32_t slot, uint32_t index, const char* modeName) {
        const DisplayMode* mode = FindDisplayModeByName(modeName);
        ASSERT_NE(mode, nullptr) << modeName;
        AppendFunction(device->slots[group][slot], index, mode->modeId);
    }
};

TEST_F(UsedDigits, FanatecWheelLeftOutput) {
    device->productId = 910;  // six digits, three per side
    std::memset(device->digitUsed, 0, sizeof device->digitUsed);
    Function(GroupSwitchLeft, 5, 0, "[3] Speed");  // besides the defaults, which are on no digit
    MarkUsedDisplayDigits(*device, GroupSwitchLeft, 5);
    std::vector<int> expected(DisplayDigitCount, 0);
    Set(expected, 1, 37, 1);  // the speed's own places and everything outside the left output
    EXPECT_EQ(Flags(), expected);
}

TEST_F(UsedDigits, OutputsOfEachDisplayWidth) {
    struct Case {
        uint32_t productId;
        uint32_t group;
        int freeFrom, freeTo;  // the positions the group's output offers
    } cases[] = {
        {SliPro, GroupPeekLeft, 0, 5},       {SliPro, GroupSwitchRight, 6, 11},  {SliPro, GroupSwitchLcd, 12, 43},
        {4368, GroupPeekRight, 4, 7},        {26889, GroupSwitchLeft, 0, 3},     {4368, GroupPeekLcd, 8, 39},
        {39321, GroupSwitchRight, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.productId << " group " << c.group);
        device->productId = c.productId;
        std::memset(device->digitUsed, 0, sizeof device->digitUsed);
        MarkUsedDisplayDigits(*device, c.group, 5);  // an empty slot
        const int width = c.productId == SliPro ? 12 : c.productId == 39321 ? 6 : 8;
        std::vector<int> expected(DisplayDigitCount, 0);
        Set(expected, 0, width + 31, 1);
        Set(expected, c.freeFrom, c.freeTo, 0);
        EXPECT_EQ(Flags(), expected);
    }
}

TEST_F(UsedDigits, PositionsOutsideTheDisplaysAreNotMarked) {
    device->productId = SliPro;
    Function(GroupSwitchLcd, 1, 42, "[3] Speed");  // would reach position 44
    AppendFunction(device->slots[GroupSwitchLcd][1], NoDigitPosition, 10);
    AppendFunction(device->slots[GroupSwitchLcd][1], 0xFFFFFFFFu, 10);
    MarkUsedDisplayDigits(*device, GroupSwitchLcd, 1);
    std::vector<int> expected(DisplayDigitCount, 0);
    Set(expected, 0, 11, 1);
    expected[43] = 1;
    EXPECT_EQ(Flags(), expected);

    std::memset(device->digitUsed, 7, sizeof device->digitUsed);
    MarkUsedDisplayDigits(*device, MappingGroupCount, 0);
    MarkUsedDisplayDigits(*device, 0, SlotsPerGroup);
    EXPECT_EQ(Flags(), std::vector<int>(DisplayDigitCount, 7)) << "no such group or slot";
}

}  // namespace
