#include "settings/device_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/settings/settings_fixture.h"

namespace {

constexpr uint32_t Nd = NoDigitPosition;

std::string Global(const std::string& devices) {
    return "<global><devices>" + devices + "</devices><settings version=\"1\"/></global>";
}

std::vector<std::string> StoredSerials() {
    std::vector<std::string> serials;
    for (XmlElement* e = XmlFirstChild(DevicesElement); e; e = XmlNextSibling(e)) {
        const char* serial = XmlAttributeText(e, "serial");
        serials.push_back(serial ? serial : "(none)");
    }
    return serials;
}

struct DeviceConfigTest : SettingsTest {
    // Saves, then starts over as the next run does: load the file, register the same devices.
    void SaveAndReload() {
        ASSERT_TRUE(SaveGlobalConfig());
        FreeDeviceSettings();
        DeviceCount = 0;
        LoadGlobalConfig();
    }
};

// A record with something in every stored field.
void FillRecord(DeviceSettings& r) {
    r.outputOff = 1;
    r.clockOff = 1;
    r.revledtype = 5;
    r.brightness = -3;
    std::strcpy(r.br_joy, "AXISDEV");
    r.br_axel = 49;
    r.br_max = 1023;
    std::strcpy(r.swlb_joy, "JOY-A");
    r.swlb_index = 3;
    std::strcpy(r.swrn_joy, "JOY-B");
    r.swrn_index = 0;
    std::strcpy(r.swlcn_joy, "JOY-C");
    r.swlcn_index = 17;
    r.lcdR = 255;
    r.lcdB = 1;
    r.ledlight[0] = 0x8;
    r.ledlight[31] = 0x40000000;
    r.ledlight2[31] = 0x4000;
    r.ledlight2[7] = 0x1FF;
    r.slotCount[0] = 2;
    r.slotCount[1] = 1;
    r.slotCount[3] = 3;
    r.slotCount[5] = 1;
    ControlMapping& learned = r.slots[1][0];
    std::strcpy(learned.joy, "WHEEL");
    std::strcpy(learned.joyname, "G29");
    learned.type = 2;
    learned.index = 14;
    learned.value = 128;
    learned.functionCount = 0;
    AppendFunction(learned, 0, 22);
    AppendFunction(learned, 3, 30);
    for (uint32_t s = 0; s < 3; ++s) {
        ControlMapping& right = r.slots[3][s];
        right.functionCount = 0;
        for (uint32_t f = 0; f <= s; ++f) AppendFunction(right, f, 10 + s);
    }
    ControlMapping& full = r.slots[0][1];
    full.functionCount = 0;
    for (uint32_t f = 0; f < FunctionsPerSlot; ++f) AppendFunction(full, f, 6 + f % 3);
    AppendFunction(r.slots[5][0], 40, 76);
}

TEST_F(DeviceConfigTest, RecordsSurviveASaveAndAFreshLoad) {
    LoadGlobal(Global(""));
    DeviceSettings* first = Register(258, "SLIM-001");
    DeviceSettings* second = Register(4368, "F1-77");
    FillRecord(*first);
    second->lcdG = 9;
    auto copyA = std::make_unique<DeviceSettings>(*first);
    auto copyB = std::make_unique<DeviceSettings>(*second);

    SaveAndReload();
    DeviceSettings* a = Register(258, "SLIM-001");
    DeviceSettings* b = Register(4368, "F1-77");
    EXPECT_TRUE(Logged("3: Found device match in config from serial: SLIM-001"));
    ExpectSameStoredSettings(*a, *copyA);
    ExpectSameStoredSettings(*b, *copyB);
    EXPECT_EQ(StoredSerials(), (std::vector<std::string>{"SLIM-001", "F1-77"}));

    SaveAndReload();  // a second save reuses the elements
    EXPECT_EQ(StoredSerials(), (std::vector<std::string>{"SLIM-001", "F1-77"}));
    ExpectSameStoredSettings(*Register(258, "SLIM-001"), *copyA);
}

TEST_F(DeviceConfigTest, SavedElementHasTheStoredLayout) {
    LoadGlobal(Global(""));
    DeviceSettings* record = Register(777, "L1");  // no LED defaults
    record->ledlight[2] = 0x10;
    record->ledlight2[2] = 0x20;
    record->ledlight2[4] = 0x40;
    ASSERT_TRUE(SaveGlobalConfig());
    XmlElement* device = XmlFirstChild(DevicesElement);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(XmlName(device), "device");
    std::vector<std::string> attributes;
    for (const tinyxml2::XMLAttribute* a = device->FirstAttribute(); a; a = a->Next()) attributes.push_back(a->Name());
    EXPECT_EQ(attributes, (std::vector<std::string>{"disabled", "clock", "revledtype", "brightness", "type", "serial"}));
    std::vector<std::string> children;
    for (XmlElement* c = XmlFirstChild(device); c; c = XmlNextSibling(c)) {
        std::string name = XmlName(c);
        if (name != "profile") name += "[" + std::string(XmlAttributeText(c, "index")) + "]";
        children.push_back(name);
    }
    EXPECT_EQ(children, (std::vector<std::string>{"profile", "ledlight[2]", "ledlight2[2]", "ledlight2[4]"}));
    XmlElement* profile = XmlFirstChild(device, "profile");
    EXPECT_STREQ(XmlAttributeText(profile, "offset"), "0");
    EXPECT_STREQ(XmlAttributeText(profile, "joy"), "");
    EXPECT_STREQ(XmlAttributeText(XmlFirstChild(profile, "function"), "index"), "99");
}

TEST_F(DeviceConfigTest, MandatoryFunctionsAreAddedOnSave) {
    LoadGlobal(Global(""));
    DeviceSettings* record = Register(SimDashProductId, "SD");
    record->slotCount[1] = 1;
    record->slots[1][0].functionCount = 1;
    record->slots[1][0].functions[0] = {0, 22};
    SaveAndReload();
    DeviceSettings* loaded = Register(SimDashProductId, "SD");
    EXPECT_EQ(SlotPairs(loaded->slots[1][0]), (Pairs{{0, 22}, {Nd, 6}, {Nd, 4}, {Nd, 5}}));
}

TEST_F(DeviceConfigTest, StoredSerialsArePrefixes) {
    LoadGlobal(Global(R"(<device brightness="1" type="258" serial="ABC"><ledlight index="0" value="1"/></device>
                         <device brightness="2" type="258" serial="XYZ123"><ledlight index="0" value="1"/></device>)"));
    EXPECT_EQ(Register(258, "ABC123")->brightness, 1);
    EXPECT_EQ(Register(258, "XYZ")->brightness, 150) << "a longer stored serial does not match";
    XmlElement* element = nullptr;
    EXPECT_TRUE(FindDeviceElementBySerial(element, "ABCDEF"));
    EXPECT_STREQ(XmlAttributeText(element, "serial"), "ABC");
    EXPECT_TRUE(Logged("6: Found by serial: ABCDEF"));
    EXPECT_FALSE(FindDeviceElementBySerial(element, "AB"));
}

TEST_F(DeviceConfigTest, TwoDevicesOfOnePrefixShareItsElement) {
    LoadGlobal(Global(R"(<device brightness="1" type="258" serial="SLI"><ledlight index="0" value="1"/></device>)"));
    DeviceSettings* a = Register(258, "SLI-A");
    DeviceSettings* b = Register(258, "SLI-B");
    a->brightness = 10;
    b->brightness = 20;
    ASSERT_TRUE(SaveGlobalConfig());
    EXPECT_EQ(StoredSerials(), (std::vector<std::string>{"SLI"}));
    EXPECT_STREQ(XmlAttributeText(XmlFirstChild(DevicesElement), "brightness"), "20") << "the later one wins";
}

TEST_F(DeviceConfigTest, DamagedElementsAreSkippedAndDoNotPileUp) {
    const std::string good = R"(<device brightness="60" type="258" serial="GOOD"><ledlight index="1" value="4"/></device>)";
    struct Case {
        const char* name;
        const char* damaged;
    } cases[] = {
        {"empty serial", R"(<device brightness="5" type="258" serial=""><ledlight index="0" value="1"/></device>)"},
        {"no serial", R"(<device brightness="5" type="258"><ledlight index="0" value="1"/></device>)"},
        {"no brightness", R"(<device type="258" serial="GOOD"><ledlight index="0" value="1"/></device>)"},
        {"brightness not a number", R"(<device brightness="bright" type="258" serial="GOOD"/>)"},
        {"no type", R"(<device brightness="5" serial="GOOD"/>)"},
        {"empty br_joy", R"(<device brightness="5" type="258" br_joy="" serial="GOOD"/>)"},
        {"empty clock", R"(<device clock="" brightness="5" type="258" serial="GOOD"/>)"},
        {"negative revledtype", R"(<device revledtype="-1" brightness="5" type="258" serial="GOOD"/>)"},
        {"lcd not a number", R"(<device brightness="5" type="258" lcdR="red" serial="GOOD"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeDeviceSettings();
        DeviceCount = 0;
        ResetLogForTests();
        OpenLog(9);
        LoadGlobal(Global(std::string(c.damaged) + good));
        DeviceSettings* record = Register(258, "GOOD");
        EXPECT_EQ(LoggedSinceOpen(), (std::vector<std::string>{"0: Failed reading main device data",
                                                               "3: Found device match in config from serial: GOOD"}))
            << "the damaged element's one line";
        EXPECT_EQ(record->brightness, 60) << "the element behind the damaged one still loads";
        EXPECT_EQ(record->ledlight[1], 4u);
        record->brightness = 61;
        ASSERT_TRUE(SaveGlobalConfig());
        ASSERT_TRUE(SaveGlobalConfig());
        EXPECT_EQ(StoredSerials().size(), 2u) << "no element is added for a stored device";
        const char* serial = XmlAttributeText(XmlFirstChild(DevicesElement), "serial");
        bool damagedHoldsSerial = serial && std::strcmp(serial, "GOOD") == 0;
        XmlElement* saved = damagedHoldsSerial ? XmlFirstChild(DevicesElement) : XmlNextSibling(XmlFirstChild(DevicesElement));
        EXPECT_STREQ(XmlAttributeText(saved, "brightness"), "61");
    }
}

TEST_F(DeviceConfigTest, SaveSkipsElementsWithoutSerialAndKeepsPlaces) {
    LoadGlobal(Global(R"(<device brightness="1" type="258"/>
                         <device brightness="2" type="258" serial="OLD"><ledlight index="0" value="1"/></device>
                         <device brightness="3" type="258" serial="MID"><ledlight index="0" value="1"/></device>
                         <device brightness="4" type="258" serial="LAST"><ledlight index="0" value="1"/></device>)"));
    Register(258, "NEW");
    Register(258, "MID");
    ASSERT_TRUE(SaveGlobalConfig());
    EXPECT_TRUE(Logged("0: Failed reading device data"));
    EXPECT_EQ(StoredSerials(), (std::vector<std::string>{"(none)", "OLD", "MID", "LAST", "NEW"}))
        << "a reused element stays where it was; untouched ones are kept";
}

TEST_F(DeviceConfigTest, DeviceWithoutSerialIsNotSaved) {
    LoadGlobal(Global(""));
    Register(258, "");
    ASSERT_TRUE(SaveGlobalConfig());
    EXPECT_TRUE(StoredSerials().empty());
    EXPECT_TRUE(Logged("0: Not saving the settings of device 0: it has no serial"));
}

TEST_F(DeviceConfigTest, ConditionalAttributesFollowTheRecord) {
    LoadGlobal(Global(R"(<device brightness="1" type="258" br_joy="AX" br_axel="3" br_max="255"
                          swlb_joy="J1" swlb_index="4" swrb_joy="J2" swrb_index="5" lcdR="10" lcdG="20" lcdB="30"
                          serial="C1"><ledlight index="0" value="1"/></device>)"));
    DeviceSettings* record = Register(258, "C1");
    EXPECT_EQ(record->br_max, 255);
    EXPECT_STREQ(record->swrb_joy, "J2");
    record->br_max = 0;
    record->swlb_joy[0] = '\0';
    record->lcdG = 0;
    ASSERT_TRUE(SaveGlobalConfig());
    XmlElement* element = XmlFirstChild(DevicesElement);
    for (const char* gone : {"br_joy", "br_axel", "br_max", "swlb_joy", "swlb_index", "lcdG"})
        EXPECT_FALSE(XmlHasAttribute(element, gone)) << gone << " stays cleared";
    for (const char* kept : {"swrb_joy", "swrb_index", "lcdR", "lcdB"}) EXPECT_TRUE(XmlHasAttribute(element, kept)) << kept;

    SaveAndReload();
    DeviceSettings* loaded = Register(258, "C1");
    EXPECT_EQ(loaded->br_max, 0);
    EXPECT_STREQ(loaded->br_joy, "");
    EXPECT_STREQ(loaded->swlb_joy, "");
    EXPECT_EQ(loaded->lcdG, 0u);
    EXPECT_EQ(loaded->lcdR, 10u);
}

TEST_F(DeviceConfigTest, BrightnessAxisWithoutDeviceTextStaysReadable) {
    LoadGlobal(Global(""));
    DeviceSettings* record = Register(258, "AXIS");
    record->br_max = 100;
    record->br_axel = 7;
    SaveAndReload();
    DeviceSettings* loaded = Register(258, "AXIS");
    EXPECT_TRUE(Logged("3: Found device match in config from serial: AXIS"));
    EXPECT_EQ(loaded->br_max, 100);
    EXPECT_EQ(loaded->br_axel, 7);
}

TEST_F(DeviceConfigTest, StoredPagesAndLedsAreBoundedAndReadOnTheirOwn) {
    std::string pages;
    for (int i = 0; i < 130; ++i) pages += "<profile offset=\"0\"><function index=\"" + std::to_string(i % 44) + "\" type=\"10\"/></profile>";
    std::string functions;
    for (int f = 0; f < 70; ++f) functions += "<function index=\"" + std::to_string(f) + "\" type=\"22\"/>";
    LoadGlobal(Global(R"(<device brightness="9" type="258" disabled="TRUE" serial="BIG">)" + pages +
                      R"(<profile offset="6" joy="X"><function index="1" type="2"/></profile>
                         <profile offset="3"/>
                         <profile offset="1" joy="WHEEL" joyname="Button one" type="2" index="5" value="1"/>
                         <profile offset="1" joy="WHEEL" joyname="" type="x" index="6" value="1"/>
                         <profile offset="2">)" + functions + R"(</profile>
                         <profile offset="4"><function index="3"/><!-- c --><function type="7"/></profile>
                         <profile offset="5"><!-- only a comment --></profile>
                         <ledlight index="3" value="0"/>
                         <ledlight index="40" value="8"/>
                         <ledlight value="8"/>
                         <ledlight index="5" value="x"/>
                         <ledlight index="6" value="16"/>
                         <ledlight2 index="31" value="256"/>
                         <unknown index="1"/>
                         </device>)"));
    DeviceSettings* record = Register(258, "BIG");
    EXPECT_EQ(record->outputOff, 0) << "only \"true\" switches the output off";
    EXPECT_EQ(record->slotCount[0], static_cast<uint32_t>(SlotsPerGroup));
    EXPECT_TRUE(Logged("0: Skipping a display page of device BIG: group 0 is full"));
    EXPECT_EQ(SlotPairs(record->slots[0][127]), (Pairs{{127 % 44, 10}}));
    EXPECT_TRUE(Logged("0: Skipping a display page of device BIG: group 6 does not exist"));
    EXPECT_EQ(record->slotCount[3], 1u) << "the children after the 128th still count";
    EXPECT_EQ(record->slots[3][0].functionCount, 0u) << "a page without functions";
    ASSERT_EQ(record->slotCount[1], 2u);
    EXPECT_STREQ(record->slots[1][0].joyname, "Button one") << "a name of two words reads whole";
    EXPECT_EQ(record->slots[1][0].index, 5u);
    EXPECT_EQ(SlotPairs(record->slots[1][0]), (Pairs{{Nd, 6}, {Nd, 4}, {Nd, 5}})) << "the preset stays";
    EXPECT_STREQ(record->slots[1][1].joy, "WHEEL") << "an empty name does not erase the control";
    EXPECT_STREQ(record->slots[1][1].joyname, "");
    EXPECT_EQ(record->slots[1][1].index, 6u);
    EXPECT_EQ(record->slots[1][1].type, 0u);
    EXPECT_EQ(record->slots[2][0].functionCount, static_cast<uint32_t>(FunctionsPerSlot));
    EXPECT_EQ(record->slots[2][0].functions[63].index, 63u);
    EXPECT_TRUE(LogMentions("Skipping functions beyond the 64"));
    EXPECT_EQ(SlotPairs(record->slots[4][0]), (Pairs{{3, 0}, {0, 0}})) << "a bad pair still takes its place";
    EXPECT_TRUE(Logged("0: Failed reading function device data"));
    EXPECT_EQ(record->slotCount[5], 1u);
    EXPECT_EQ(record->slots[5][0].functionCount, 0u) << "a comment is no function";
    EXPECT_EQ(record->ledlight[3], 0u);
    EXPECT_TRUE(Logged("0: Skipping a stored LED function of device BIG: no LED 40"));
    EXPECT_TRUE(Logged("0: Skipping a stored LED function of device BIG: it names no LED"));
    EXPECT_EQ(record->ledlight[5], 0u);
    EXPECT_EQ(record->ledlight[6], 16u);
    EXPECT_EQ(record->ledlight2[31], 256u);
    EXPECT_EQ(record->brightness, 9);
}

// Random records of the kind the program makes: a text is empty or holds anything printable
// (blanks and markup characters too); a learned control has a text; a brightness axis has a
// maximum; a page of groups 0 and 1 has at least one function (the gear, LED and rev-light
// functions can't be taken off it).
struct RandomRecords {
    std::mt19937 random;
    explicit RandomRecords(uint32_t seed) : random(seed) {}

    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }
    uint32_t Any() { return static_cast<uint32_t>(random()); }
    int32_t AnySigned() { return static_cast<int32_t>(random()); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    uint32_t MaybeZero() { return OneIn(2) ? 0 : Any(); }

    std::string Text(size_t maxLength) {
        static const char characters[] = " abcXYZ019-_.:/&<>\"'#";
        const size_t length = OneIn(8) ? maxLength : Below(12);
        std::string text;
        for (size_t i = 0; i < length; ++i) text += characters[Below(sizeof characters - 1)];
        return text;
    }

    template <size_t N>
    void SetText(char (&field)[N], const std::string& text) {
        std::snprintf(field, N, "%s", text.c_str());
    }

    void FillSlot(ControlMapping& slot, uint32_t group) {
        SetText(slot.joy, Text(DeviceTextLength - 1));
        SetText(slot.joyname, Text(DeviceTextLength - 1));
        slot.type = MaybeZero();
        slot.index = MaybeZero();
        slot.value = MaybeZero();
        const uint32_t least = group <= GroupPeekLeft ? 1 : 0;
        slot.functionCount = OneIn(10) ? FunctionsPerSlot : least + Below(6);
        for (uint32_t f = 0; f < slot.functionCount; ++f) slot.functions[f] = {MaybeZero(), Any()};
    }

    // Everything that global.xml stores; the serial begins with a tag of its own, so that no
    // device's serial is a prefix of another's.
    void Fill(DeviceSettings& r, int tag, bool bare) {
        r.outputOff = OneIn(2);
        r.clockOff = OneIn(2);
        r.revledtype = OneIn(4) ? Any() : Below(8);
        r.brightness = AnySigned();
        std::snprintf(r.serial, sizeof r.serial, "%02d|%s", tag, Text(DeviceTextLength - 4).c_str());
        r.br_max = OneIn(2) ? 0 : AnySigned() | 1;
        r.br_axel = r.br_max ? AnySigned() : 0;
        SetText(r.br_joy, r.br_max ? Text(DeviceTextLength - 1) : "");
        for (StepControlRef step : StepControls(r)) {
            std::string text = OneIn(2) ? "" : "J" + Text(DeviceTextLength - 2);
            std::snprintf(step.joy, DeviceTextLength, "%s", text.c_str());
            *step.index = text.empty() ? 0 : AnySigned();
        }
        r.lcdR = MaybeZero();
        r.lcdG = MaybeZero();
        r.lcdB = MaybeZero();
        for (int led = 0; led < ExternalLedCount; ++led) {
            r.ledlight[led] = bare || !OneIn(4) ? 0 : Any() | 1;
            r.ledlight2[led] = bare || !OneIn(4) ? 0 : Any() | 1;
        }
        for (uint32_t g = 0; g < static_cast<uint32_t>(MappingGroupCount); ++g) {
            r.slotCount[g] = bare ? 0 : OneIn(20) ? SlotsPerGroup : Below(4);
            for (uint32_t s = 0; s < r.slotCount[g]; ++s) FillSlot(r.slots[g][s], g);
        }
    }
};

TEST_F(DeviceConfigTest, RandomRecordsReloadEqualFieldByField) {
    // Product ids whose registration changes nothing of a stored record.
    const uint32_t productIds[] = {258, 259, 1732, 4368, 26889, 35505, 6201, 6203, 8208, 3095, 51715, 46729, 777};
    RandomRecords random(20240615);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FreeDeviceSettings();
        DeviceCount = 0;
        LoadGlobal(Global(""));
        const int devices = 1 + static_cast<int>(random.Below(3));
        std::vector<std::pair<uint32_t, std::string>> registered;
        for (int d = 0; d < devices; ++d) {
            const uint32_t productId = productIds[random.Below(std::size(productIds))];
            DeviceSettings* record = Register(productId, "placeholder");
            random.Fill(*record, d, round % 10 == 0);
            registered.emplace_back(productId, record->serial);
        }
        ASSERT_TRUE(SaveGlobalConfig());
        std::vector<std::unique_ptr<DeviceSettings>> saved;
        for (DeviceSettings* record : DeviceSettingsList) saved.push_back(std::make_unique<DeviceSettings>(*record));

        FreeDeviceSettings();
        DeviceCount = 0;
        LoadGlobalConfig();
        for (int d = 0; d < devices; ++d) {
            SCOPED_TRACE(registered[d].second);
            ExpectSameStoredSettings(*Register(registered[d].first, registered[d].second.c_str()), *saved[d]);
        }
        if (HasFatalFailure()) return;
    }
}

TEST_F(DeviceConfigTest, TextsWithBlanksAreStoredWhole) {
    LoadGlobal(Global(R"(<device brightness="7" type="258" br_joy="PAD" br_axel="1" br_max="9" swlb_joy="OLD" swlb_index="2"
                          serial="ONEWORD"><profile offset="1" joy="WHEEL" joyname="G29" type="1" index="3" value="0">
                          <function index="0" type="22"/></profile></device>)"));
    DeviceSettings* old = Register(258, "ONEWORD");
    EXPECT_STREQ(old->br_joy, "PAD") << "a file of one-word values reads as before";
    EXPECT_STREQ(old->swlb_joy, "OLD");
    EXPECT_STREQ(old->slots[1][0].joy, "WHEEL");
    EXPECT_STREQ(old->slots[1][0].joyname, "G29");

    DeviceSettings* first = Register(258, "SN 0001");
    DeviceSettings* second = Register(258, "SN 0002");
    first->brightness = 1;
    second->brightness = 2;
    std::strcpy(first->swrn_joy, "SN 0001");
    first->swrn_index = 4;
    first->slotCount[1] = 1;
    std::strcpy(first->slots[1][0].joy, "SN 0001");
    std::strcpy(first->slots[1][0].joyname, "Fanatec Wheel");
    SaveAndReload();
    EXPECT_EQ(StoredSerials(), (std::vector<std::string>{"ONEWORD", "SN 0001", "SN 0002"}))
        << "serials that share a first word stay apart";
    DeviceSettings* a = Register(258, "SN 0001");
    DeviceSettings* b = Register(258, "SN 0002");
    EXPECT_EQ(a->brightness, 1);
    EXPECT_EQ(b->brightness, 2);
    EXPECT_STREQ(a->swrn_joy, "SN 0001");
    EXPECT_STREQ(a->slots[1][0].joy, "SN 0001");
    EXPECT_STREQ(a->slots[1][0].joyname, "Fanatec Wheel");
}

TEST_F(DeviceConfigTest, APageOfNoGroupIsSkippedWithItsLine) {
    const char* offsets[] = {"6", "-1", "x", "99999999999"};
    for (const char* offset : offsets) {
        SCOPED_TRACE(offset);
        FreeDeviceSettings();
        DeviceCount = 0;
        ResetLogForTests();
        OpenLog(9);
        LoadGlobal(Global(std::string(R"(<device brightness="7" type="777" serial="PG"><profile offset=")") + offset +
                          R"("><function index="0" type="22"/></profile><profile><function index="1" type="10"/></profile></device>)"));
        DeviceSettings* record = Register(777, "PG");
        EXPECT_TRUE(Logged(std::string("0: Skipping a display page of device PG: group ") + offset + " does not exist"));
        EXPECT_EQ(record->slotCount[0], 1u) << "only the page without an offset lands in group 0";
        EXPECT_EQ(SlotPairs(record->slots[0][0]), (Pairs{{1, 10}}));
    }
}

TEST_F(DeviceConfigTest, ARecordWithoutPagesOrLedsKeepsItsSettings) {
    LoadGlobal(Global(""));
    DeviceSettings* record = Register(777, "BARE-1");
    record->slotCount[0] = 0;
    record->brightness = 42;
    record->outputOff = 1;
    record->revledtype = 6;
    auto copy = std::make_unique<DeviceSettings>(*record);
    // The children of the stored element, as name[index]=value.
    auto children = [] {
        std::vector<std::string> names;
        for (XmlElement* c = XmlFirstChild(XmlFirstChild(DevicesElement)); c; c = XmlNextSibling(c))
            names.push_back(std::string(XmlName(c)) + "[" + XmlAttributeText(c, "index") + "]=" + XmlAttributeText(c, "value"));
        return names;
    };
    SaveAndReload();
    EXPECT_EQ(children(), std::vector<std::string>{"ledlight[0]=0"}) << "one LED element of mask 0";
    DeviceSettings* loaded = Register(777, "BARE-1");
    EXPECT_TRUE(Logged("3: Found device match in config from serial: BARE-1"));
    EXPECT_FALSE(LogMentions("Skipping")) << "the reader passes over it without a word";
    ExpectSameStoredSettings(*loaded, *copy);

    SaveAndReload();
    EXPECT_EQ(children(), std::vector<std::string>{"ledlight[0]=0"}) << "a second save writes it once";
    Register(777, "BARE-1")->ledlight2[0] = 0x20;
    ASSERT_TRUE(SaveGlobalConfig());
    EXPECT_EQ(children(), std::vector<std::string>{"ledlight2[0]=32"}) << "only while nothing else is stored";
}

TEST_F(DeviceConfigTest, MatchedElementWithoutChildrenCountsAsNotFound) {
    LoadGlobal(Global(R"(<device disabled="true" brightness="9" type="258" revledtype="4" serial="BARE"><!-- x --></device>)"));
    DeviceSettings* record = Register(259, "BARE");
    EXPECT_TRUE(Logged("0: Didn't find device match in config for serial: BARE"));
    EXPECT_TRUE(LogMentions("holds no settings"));
    EXPECT_EQ(record->productId, 259u);
    EXPECT_EQ(record->brightness, 150);
    EXPECT_EQ(record->outputOff, 1) << "attributes already copied stay";
    EXPECT_EQ(record->revledtype, 4u);
}

TEST_F(DeviceConfigTest, WritingWithoutADevicesElementFails) {
    EXPECT_FALSE(WriteDevicesConfig());
    ReadDeviceConfig(*Register(258, "X"), "X");
    XmlElement* element = nullptr;
    EXPECT_FALSE(FindDeviceElementBySerial(element, "X"));
}

}  // namespace
