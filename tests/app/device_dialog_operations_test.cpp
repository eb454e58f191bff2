// What the device settings dialog does to the edited device's record and sends to the device,
// on devices registered on the simulated bus: page counts and pages, the switches, the style,
// restoring and clearing, the layout facts of each model, the digit functions, the LED masks,
// the brightness and the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/device_functions.h"
#include "app/device_settings_dialog.h"
#include "hardware/learned_controls.h"
#include "hardware/output_functions.h"
#include "tests/app/dialog_fixture.h"
#include "tests/hardware/fanatec_fixture.h"

namespace {

using DeviceDialogOperations = DialogTest;

std::vector<std::string> Names(const std::vector<const DisplayMode*>& rows) {
    std::vector<std::string> names;
    for (const DisplayMode* row : rows) names.push_back(row->name);
    return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const DisplayMode* Mode(const char* name) {
    const DisplayMode* row = FindDisplayModeByName(name);
    EXPECT_NE(row, nullptr) << name;
    return row;
}

TEST_F(DeviceDialogOperations, SetStoresTheTypedPageCountWithinOneToTwenty) {
    DeviceSettings& record = Register(SliPro);
    struct Case {
        const char* text;
        uint32_t stored;
    } cases[] = {{"", 1}, {"7", 7}, {"25", 20}, {"abc", 1}, {"0", 1}, {"-4", 1}, {"12abc", 12}, {"20", 20}};
    for (const Case& c : cases) {
        SetPageCount(record, GroupSwitchRight, c.text);
        EXPECT_EQ(record.slotCount[GroupSwitchRight], c.stored) << '"' << c.text << '"';
    }
    record.slots[GroupSwitchLeft][5].functionCount = 2;
    SetPageCount(record, GroupSwitchLeft, "2");
    SetPageCount(record, GroupSwitchLeft, "7");
    EXPECT_EQ(record.slots[GroupSwitchLeft][5].functionCount, 2u) << "slots beyond a smaller count keep their content";
    EXPECT_TRUE(sentCommands.empty());
}

TEST_F(DeviceDialogOperations, AChosenPageIsShownOnItsGroupsOutput) {
    DeviceSettings& record = Register(SimDash);
    struct Case {
        uint32_t group;
        OutputSide side;
    } cases[] = {{0, OutputLeft}, {1, OutputLeft}, {2, OutputRight}, {3, OutputRight}, {4, OutputLcd}, {5, OutputLcd}};
    for (const Case& c : cases) {
        SelectPage(record, c.group, 3);
        EXPECT_EQ(SelectedGroup, c.group);
        EXPECT_EQ(SelectedPage, 3u);
        EXPECT_EQ(record.shownGroup[c.side], c.group);
        EXPECT_EQ(record.shownSlot[c.side], 3u);
    }
    // The page is the one the item names, whatever its place in the sorted list; a list without
    // items has no selection: page 0, never the error value.
    struct Item {
        const char* text;
        uint32_t page;
    } items[] = {{"Profile 01", 0}, {"Profile 11", 10}, {"Profile 100", 99}, {"Profile 128", 127},
                 {"Profile 129", 0}, {"", 0},          {"Profile 00", 0}};
    for (const Item& item : items) EXPECT_EQ(PageOfItem(item.text), item.page) << '"' << item.text << '"';
    EXPECT_EQ(PageOfItem(nullptr), 0u);
    SelectPage(record, GroupPeekRight, PageOfItem(""));
    EXPECT_EQ(SelectedPage, 0u);
    EXPECT_EQ(record.shownSlot[OutputRight], 0u);
}

TEST_F(DeviceDialogOperations, PageAndControlTexts) {
    EXPECT_EQ(SelectedPageText(0, 0), "Left switch - Profile 01");
    EXPECT_EQ(SelectedPageText(2, 11), "Right peek - Profile 12");
    EXPECT_EQ(SelectedPageText(5, 19), "LCD peek - Profile 20");
    ControlMapping slot{};
    EXPECT_EQ(LearnedControlText(slot), "none");
    std::strcpy(slot.joy, "0EB7-0E03");
    std::strcpy(slot.joyname, "Wheel base");
    slot.index = 48;
    slot.value = 7;
    EXPECT_EQ(LearnedControlText(slot), "A-48 v 7 - Wheel base");
    slot.type = 1;
    EXPECT_EQ(LearnedControlText(slot), "B-48 - Wheel base");
}

// Clearing a switch switches the device off once: its off report goes out while the record still
// says on; afterwards the disabled device gets no off report. Ticking sends nothing.
TEST_F(DeviceDialogOperations, ClearingASwitchSwitchesTheDeviceOffOnce) {
    DeviceSettings& record = Register(SliPro);
    SetOutputSwitch(record, false);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{DevCmdDeviceOff}));
    EXPECT_EQ(record.outputOff, 1);
    EXPECT_EQ(SimHidWrites().size(), 1u) << "the off report";
    SetOutputSwitch(record, true);
    EXPECT_EQ(record.outputOff, 0);
    EXPECT_EQ(sentCommands.size(), 1u) << "ticking sends nothing";

    sentCommands.clear();
    SetClockSwitch(record, false);
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{DevCmdDeviceOff}));
    EXPECT_EQ(record.clockOff, 1);
    SetClockSwitch(record, true);
    EXPECT_EQ(record.clockOff, 0);
}

TEST_F(DeviceDialogOperations, RevLightStyleIsOneOfTheEightAndBlanksTheDevice) {
    DeviceSettings& record = Register(SliPro);
    for (int64_t style = 0; style < 8; ++style) {
        EXPECT_TRUE(SetRevLightStyle(record, style));
        EXPECT_EQ(record.revledtype, static_cast<uint32_t>(style));
    }
    EXPECT_EQ(SentCodes(), std::vector<uint32_t>(8, DevCmdBlankDevice));
    sentCommands.clear();
    EXPECT_FALSE(SetRevLightStyle(record, -1)) << "no selection";
    EXPECT_FALSE(SetRevLightStyle(record, 8));
    EXPECT_EQ(record.revledtype, 7u);
    EXPECT_TRUE(sentCommands.empty());
}

TEST_F(DeviceDialogOperations, RestoreAllDefaultsResetsTheRecordAndBroadcastsTheSettings) {
    DeviceSettings& record = Register(
        {Interface(SliPro.vendorId, SliPro.productId, "A", "SLI"), Interface(G27.vendorId, G27.productId, "B", "G27")});
    record.brightness = 40;
    record.ledlight[0] = 0;
    std::strcpy(record.br_joy, "axis");
    record.br_axel = 0x31;
    record.br_max = 1023;
    std::strcpy(record.swrn_joy, "button");
    RestoreAllDefaults(record);
    EXPECT_EQ(record.brightness, 150);
    EXPECT_NE(record.ledlight[0], 0u) << "the SLI-PRO's own LED defaults";
    EXPECT_STREQ(record.br_joy, "");
    EXPECT_EQ(record.br_axel, 0);
    EXPECT_EQ(record.br_max, 0);
    EXPECT_STREQ(record.swrn_joy, "");
    // The blank of this device, then brightness and colour to both devices.
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{DevCmdBlankDevice, DevCmdApplyElements, DevCmdSend,
                                                  DevCmdApplyElements, DevCmdSend}));
    EXPECT_EQ(sentCommands[3].deviceIndex, 1u);
}

TEST_F(DeviceDialogOperations, ClearingLearnedControlsForgetsThoseOfTheUsedSlotsOnly) {
    DeviceSettings& record = Register(SliPro);
    record.slotCount[GroupPeekLeft] = 2;
    for (uint32_t s : {0u, 1u, 2u}) {
        ControlMapping& slot = record.slots[GroupPeekLeft][s];
        std::strcpy(slot.joy, "box");
        std::strcpy(slot.joyname, "Button box");
        slot.type = 1;
        slot.index = 4 + s;
        slot.value = 1;
    }
    std::strcpy(record.swlb_joy, "box");
    record.swlb_index = 9;
    const uint32_t functions = record.slots[GroupPeekLeft][0].functionCount;
    ClearLearnedPageControls(record);
    EXPECT_STREQ(record.swlb_joy, "");
    EXPECT_EQ(record.swlb_index, 0);
    for (uint32_t s : {0u, 1u}) {
        const ControlMapping& slot = record.slots[GroupPeekLeft][s];
        EXPECT_STREQ(slot.joy, "");
        EXPECT_STREQ(slot.joyname, "");
        EXPECT_EQ(slot.type + slot.index + slot.value, 0u);
    }
    EXPECT_STREQ(record.slots[GroupPeekLeft][2].joy, "box") << "beyond the slot count";
    EXPECT_EQ(record.slots[GroupPeekLeft][0].functionCount, functions);
    EXPECT_EQ(record.slotCount[GroupPeekLeft], 2u);
    EXPECT_TRUE(sentCommands.empty());

    record.slotCount[GroupPeekLcd] = 1000;  // a stored count beyond the group: its 128 slots only
    std::strcpy(record.slots[GroupPeekLcd][127].joy, "box");
    ClearLearnedPageControls(record);
    EXPECT_STREQ(record.slots[GroupPeekLcd][127].joy, "");
}

TEST(DeviceLayouts, EachModelsTitleStepsPictureAndButtons) {
    struct Case {
        uint32_t productId;
        uint32_t rimId;
        const char* title;
        uint8_t steps;
        uint16_t picture;
        size_t digitRows;
        size_t leds;
    } cases[] = {
        {0x0001, 0, "Fanatec - CSW v2", LayoutFitSegmentColumn | LayoutSingleProfile, 173, 1, 9},
        {0x0004, 1, "Fanatec - CSW v2.5", LayoutFitSegmentColumn | LayoutSingleProfile, 174, 1, 9},
        {0x0E03, 4, "Fanatec - CSL E WB", LayoutFitSegmentColumn | LayoutSingleProfile, 173, 1, 0},
        {0x9999, 0, "Fanatec - Wheel", LayoutFitSegmentColumn | LayoutSingleProfile, 177, 1, 0},
        {0x0202, 0, "Precision Formula Rim", LayoutFitSegmentColumn | LayoutSingleProfile, 173, 1, 9},
        {0x0102, 0, "Bralvik - SLI-M", LayoutFitSegmentColumn | LayoutHideSegments, 135, 0, 11},
        {0x0103, 0, "Bralvik - SLI-PRO", LayoutFitRightColumn, 134, 2, 11},
        {0x1110, 0, "Bralvik - SLI-F1", LayoutFitRightColumn, 172, 2, 11},
        {0x6909, 0, "Hardcore Simracing - 8 Segment", LayoutFitRightColumn, 0, 2, 5},
        {0x06C4, 0, "Siminstruments - The Dash", LayoutSimDash, 171, 4, 13},
        {0x0C17, 0, "Precision - GP2",
         LayoutFitSegmentColumn | LayoutWheelDisplay | LayoutSingleProfile | LayoutFixedRevStyle, 0, 0, 12},
        {0x2012, 0, "Bralvik - GP2",
         LayoutFitSegmentColumn | LayoutHideSegments | LayoutSingleProfile | LayoutFixedRevStyle, 0, 0, 12},
        {0x8AB1, 0, "SymProjects - ProShift",
         LayoutFitSegmentColumn | LayoutHideSegments | LayoutSingleProfile | LayoutFixedRevStyle, 0, 0, 16},
        {0xB696, 0, "Thrustmaster - PC-Racer", LayoutFitSegmentColumn | LayoutHideSegments, 178, 0, 15},
        {0x1410, 0, "Steelseries - SRW-S1", LayoutFitSegmentColumn | LayoutHideSegments | LayoutSingleProfile, 176, 0,
         15},
        {0xC266, 0, "Logitech - G923 Playstation", LayoutFitSegmentColumn | LayoutHideSegments | LayoutSingleProfile,
         175, 0, 5},
        {0xCA03, 0, "Display", 0, 0, 0, 0},  // the Momo
        {0x1839, 0, "Display", 0, 0, 0, 0},  // pedals
        {0x4242, 0, "Display", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.productId << " rim " << c.rimId);
        const DeviceDialogFacts facts = DeviceDialogFactsOf(c.productId);
        EXPECT_STREQ(facts.title, c.title);
        EXPECT_EQ(facts.layout->steps, c.steps);
        const PictureLayout picture = PictureWithRim(*facts.layout, c.rimId);
        EXPECT_EQ(picture.pictureId, c.picture);
        EXPECT_EQ(picture.digits.size(), c.digitRows);
        EXPECT_EQ(picture.LedCount(), c.leds);
    }
    // The SLI-PRO's external LEDs follow its six own, under the picture.
    const PictureLayout sliPro = DeviceDialogFactsOf(0x0103).layout->picture;
    EXPECT_STREQ(sliPro.Led(6).name, "External 1");
    EXPECT_EQ(sliPro.Led(10).x, 271);
    EXPECT_EQ(sliPro.Led(10).y, 145);
    // Digits 3, 5, 7 and 11 of the SLI-PRO carry a decimal point.
    const DeviceLayout& layout = *DeviceDialogFactsOf(0x0103).layout;
    for (uint32_t d = 0; d < 12; ++d)
        EXPECT_EQ(DigitImagesOf(layout, sliPro.digits[d / 6], d).activeFree,
                  d == 3 || d == 5 || d == 7 || d == 11 ? 150 : 146)
            << d;
    EXPECT_EQ(LedButtonImage(LedColour::Green, true), 158);
    EXPECT_EQ(LedButtonImage(LedColour::Blue, false), 160);
}

TEST_F(DeviceDialogOperations, DigitClicksOfferWhatFitsFromThere) {
    const DeviceLayout& sli = *DeviceDialogFactsOf(0x0103).layout;
    EXPECT_TRUE(DigitOnGroupSide(sli, 0, 5));
    EXPECT_FALSE(DigitOnGroupSide(sli, 0, 6));
    EXPECT_TRUE(DigitOnGroupSide(sli, 3, 6));
    EXPECT_FALSE(DigitOnGroupSide(sli, 4, 2));
    EXPECT_EQ(FreeDigitCount(sli, 0, 2), 4);
    EXPECT_EQ(FreeDigitCount(sli, 2, 9), 3);
    std::vector<std::string> offered = Names(OfferedDisplayModes(0x0103, 0, 4));
    for (const char* name : {"[3] Speed", "[4] RPM", "[4] Laps", "[4] Delta to best", "[2] Sector"})
        EXPECT_TRUE(Has(offered, name)) << name;
    for (const char* name : {"[5] RPM", "[6] Laptime", "[2] Gear", "[3] Speedgear", "[7] Delta to best"})
        EXPECT_FALSE(Has(offered, name)) << name;
    for (const std::string& name : offered) EXPECT_LE(FindDisplayModeByName(name.c_str())->digits, 4u) << name;

    // The SimDash LCD counts to position 43 and skips the modes the LCD can't show.
    const DeviceLayout& dash = *DeviceDialogFactsOf(0x06C4).layout;
    EXPECT_EQ(FreeDigitCount(dash, 4, 40), 4);
    EXPECT_EQ(FreeDigitCount(dash, 4, 12), 32);
    offered = Names(OfferedDisplayModes(0x06C4, 4, FreeDigitCount(dash, 4, 12)));
    EXPECT_TRUE(Has(offered, "[8] Laptime"));
    EXPECT_FALSE(Has(offered, "[6] Laptime"));
    EXPECT_TRUE(Has(Names(OfferedDisplayModes(0x06C4, 0, 6)), "[6] Laptime"));
    // An LCD position in a right-display group is on the side but has no room.
    EXPECT_TRUE(DigitOnGroupSide(dash, 2, 14));
    EXPECT_LE(FreeDigitCount(dash, 2, 14), 0);
    EXPECT_TRUE(OfferedDisplayModes(0x06C4, 2, FreeDigitCount(dash, 2, 14)).empty());

    // A Fanatec wheel's display has three digits, and its own modes.
    const DeviceLayout& wheel = *DeviceDialogFactsOf(0x0E03).layout;
    EXPECT_EQ(FreeDigitCount(wheel, 0, 1), 2);
    EXPECT_EQ(Names(OfferedDisplayModes(0x0E03, 0, 2)), (std::vector<std::string>{"[2] Gear", "[2] Sector"}));

    EXPECT_EQ(FirstDigitOfGroupDisplay(dash, 4), 12u);
    EXPECT_EQ(FirstDigitOfGroupSide(dash, 4), 6u);
    EXPECT_EQ(FirstDigitOfGroupDisplay(*DeviceDialogFactsOf(0x1110).layout, 2), 4u);
    EXPECT_EQ(FirstDigitOfGroupDisplay(sli, 1), 0u);
}

TEST_F(DeviceDialogOperations, ThreeDigitSpeedOnAFanatecWheelTakesDigitsOneAndTwo) {
    DeviceSettings& record = Register({FanatecBase(0x0E03, "BASE", 2)});
    ControlMapping& slot = record.slots[GroupSwitchLeft][0];
    MarkUsedDisplayDigits(record, GroupSwitchLeft, 0);
    ASSERT_EQ(slot.functions[0].type, 7u) << "the default speed and gear at digit 0";
    const uint32_t count = slot.functionCount;

    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 0, Mode("[3] Speed")), FunctionChange::Placed);
    EXPECT_EQ(slot.functions[0].type, 10u) << "the function at the digit is replaced";
    EXPECT_EQ(slot.functionCount, count);
    EXPECT_EQ(record.digitUsed[0], 0);
    EXPECT_EQ(record.digitUsed[1], 1);
    EXPECT_EQ(record.digitUsed[2], 1);
    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 1, Mode("[2] Gear")), FunctionChange::DoesNotFit);

    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 0, nullptr), FunctionChange::Removed);
    EXPECT_EQ(slot.functionCount, count - 1);
    EXPECT_EQ(slot.functions[count - 1].index, 0u) << "the freed last place is zeroed";
    EXPECT_EQ(slot.functions[count - 1].type, 0u);
    EXPECT_EQ(record.digitUsed[1], 0);
    EXPECT_EQ(record.digitUsed[2], 0);
    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 0, nullptr), FunctionChange::Unchanged);

    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 1, Mode("[2] Gear")), FunctionChange::Placed);
    EXPECT_EQ(slot.functions[0].index, 1u) << "a new pair goes first on the Fanatec wheels";
    EXPECT_EQ(slot.functions[0].type, 63u);
    EXPECT_EQ(slot.functionCount, count);
    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 0, Mode("[3] Speed")), FunctionChange::DoesNotFit) << "digit 1 is taken";
}

TEST_F(DeviceDialogOperations, ANewPairGoesLastOnTheFormulaRim) {
    DeviceSettings& record = Register(FormulaRim);
    ControlMapping& slot = record.slots[GroupSwitchLeft][0];
    ASSERT_EQ(ChooseDisplayMode(record, 0, 0, 0, nullptr), FunctionChange::Removed);
    const uint32_t count = slot.functionCount;
    EXPECT_EQ(ChooseDisplayMode(record, 0, 0, 0, Mode("[3] Speed")), FunctionChange::Placed);
    EXPECT_EQ(slot.functionCount, count + 1);
    EXPECT_EQ(slot.functions[count].index, 0u);
    EXPECT_EQ(slot.functions[count].type, 10u);
}

TEST_F(DeviceDialogOperations, AFullSlotTakesNoSixtyFifthPair) {
    DeviceSettings& record = Register(SliPro);
    ControlMapping& slot = record.slots[GroupSwitchLeft][1];
    for (uint32_t k = 0; k < FunctionsPerSlot; ++k) slot.functions[k] = {NoDigitPosition, OutFnLedMask};
    slot.functions[5] = {4, 10};
    slot.functionCount = FunctionsPerSlot;
    MarkUsedDisplayDigits(record, 0, 1);
    const ControlMapping before = slot;
    EXPECT_EQ(ChooseDisplayMode(record, 0, 1, 0, Mode("[3] Speed")), FunctionChange::SlotFull);
    EXPECT_EQ(ChooseDisplayMode(record, 0, 1, 4, Mode("[2] Sector")), FunctionChange::SlotFull)
        << "also where the digit has a function";
    EXPECT_EQ(std::memcmp(&before, &slot, sizeof slot), 0);
    EXPECT_EQ(ChooseDisplayMode(record, 0, 1, 4, nullptr), FunctionChange::Removed);
    EXPECT_EQ(slot.functionCount, 63u);
}

// A stored function near the end of the LCD: the digits it frees and those a new one needs stop
// at position 43.
TEST_F(DeviceDialogOperations, DigitRangesStopAtTheLastPosition) {
    DeviceSettings& record = Register(SimDash);
    record.slotCount[GroupSwitchLcd] = 1;
    ControlMapping& slot = record.slots[GroupSwitchLcd][0];
    slot.functions[0] = {42, 76};  // "[8] Laptime", as a stored record may hold it
    slot.functionCount = 1;
    MarkUsedDisplayDigits(record, GroupSwitchLcd, 0);
    EXPECT_EQ(ChooseDisplayMode(record, GroupSwitchLcd, 0, 42, Mode("[3] Speed")), FunctionChange::DoesNotFit);
    EXPECT_EQ(ChooseDisplayMode(record, GroupSwitchLcd, 0, 42, Mode("[2] Sector")), FunctionChange::Placed);
    EXPECT_EQ(slot.functions[0].type, 30u);
    EXPECT_EQ(ChooseDisplayMode(record, GroupSwitchLcd, 0, 44, Mode("[2] Sector")), FunctionChange::Unchanged);
}

TEST_F(DeviceDialogOperations, LedMasksFromTheChosenItems) {
    DeviceSettings& record = Register(SliPro);
    const uint32_t led = 7;
    ASSERT_EQ(record.ledlight[led] | record.ledlight2[led], 0u);
    SetLedFunctions(record, led, {"(none)", "Warning ABS"});
    EXPECT_EQ(record.ledlight[led], 0x8u) << "a function chosen while (none) is still selected is added";
    EXPECT_EQ(record.ledlight2[led], 0u);
    SetLedFunctions(record, led, {"(none)", "Warning ABS"});
    EXPECT_EQ(record.ledlight[led] | record.ledlight2[led], 0u) << "(none) clears an LED that had functions";
    SetLedFunctions(record, led, {"Flag Blue", "Revleds 022%", "Warning ABS", "DRS Zone"});
    EXPECT_EQ(record.ledlight[led], 0x8u | 1u << 18);
    EXPECT_EQ(record.ledlight2[led], 0x2u | 0x4000u);
    EXPECT_TRUE(LedHasFunction(record, led, "Flag Blue"));
    EXPECT_TRUE(LedHasFunction(record, led, "DRS Zone"));
    EXPECT_FALSE(LedHasFunction(record, led, "Warning Oil"));
    EXPECT_FALSE(LedHasFunction(record, led, "(none)"));
    EXPECT_FALSE(LedHasFunction(record, led, ""));
    SetLedFunctions(record, 32, {"Warning ABS"});  // no such LED
    EXPECT_FALSE(LedHasFunction(record, 32, "Warning ABS"));
    EXPECT_TRUE(sentCommands.empty());
}

TEST_F(DeviceDialogOperations, BrightnessAndPreviewCommands) {
    DeviceSettings& record = Register(SliPro);
    EXPECT_FALSE(ChangeBrightness(record, 256));
    EXPECT_FALSE(ChangeBrightness(record, 150)) << "the current value";
    EXPECT_TRUE(ChangeBrightness(record, 0));
    EXPECT_EQ(record.brightness, 0);
    EXPECT_TRUE(ChangeBrightness(record, 255));
    SendBrightness(record);
    ASSERT_EQ(SentCodes(), (std::vector<uint32_t>{DevCmdApplyElements, DevCmdSend}));
    EXPECT_EQ(sentCommands[0].elementCount, 1u);
    EXPECT_EQ(sentCommands[0].elements[0].functionCode, OutFnBrightness);
    EXPECT_EQ(sentCommands[0].elements[0].value, 255.0f);

    record.lcdR = 255;
    record.lcdG = 0;
    record.lcdB = 128;
    for (bool lit : {true, false}) {
        sentCommands.clear();
        SendLedPreview(record, 31, lit);
        ASSERT_EQ(SentCodes(), (std::vector<uint32_t>{DevCmdApplyElements, DevCmdSend}));
        const DeviceCommand& preview = sentCommands[0];
        ASSERT_EQ(preview.elementCount, 2u);
        EXPECT_EQ(preview.elements[0].functionCode, OutFnLedMask);
        EXPECT_EQ(preview.elements[0].mask, lit ? 0x80000000u : 0u);
        EXPECT_EQ(preview.elements[1].functionCode, OutFnLcdColour);
        EXPECT_EQ(preview.elements[1].argument, 1u);
        EXPECT_EQ(preview.elements[1].value, 0.0f);
        EXPECT_EQ(preview.elements[1].extra1, 255.0f);
        EXPECT_EQ(preview.elements[1].extra2, 127.0f);
    }
    sentCommands.clear();
    SendClosingPreview(record);
    ASSERT_EQ(sentCommands.size(), 2u);
    EXPECT_EQ(sentCommands[0].elements[0].mask, 0u);
    EXPECT_EQ(sentCommands[0].elements[1].argument, 0u);
}

}  // namespace
