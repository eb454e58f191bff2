#include "settings/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/car_profiles.h"
#include "settings/insim_players.h"
#include "settings/secret_protection.h"
#include "settings/settings_state.h"
#include "tests/settings/settings_fixture.h"

namespace {

const char* const FullProfile = R"(<?xml version="1.0"?>
<config>
  <settings mode="normal" joyID="J" buttonID="2" joyIDCar="WHEEL-7 extra" buttonIDCar="12">
    <insim ip="10.0.0.2" port="29998" pass="letmein" enabled="true"/>
    <outgauge ip="127.0.0.5" port="30001"/>
    <outsim ip="127.0.0.6" port="30002" pass="unused"/>
  </settings>
  <rumble>
    <brakepedals on="yes" threshold="70"/>
    <brakewheel on="no"/>
    <shift on="yes"/>
    <engine on="yes"/>
  </rumble>
  <cars><car type="default" first="0"/></cars>
  <lights>
    <shiftlights frequency="300" flashbrackets="yes" revleds="x" rpmperc="90"/>
    <pitlights frequency="400"/>
    <fuelempty percentage="12" frequency="500"/>
  </lights>
</config>)";

struct ProfileTest : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        InitSettingsDefaults();
        Load("<nothing/>");  // a fresh document and null handles
        ResetLogForTests();
        OpenLog(9);
    }
    void TearDown() override {
        SetSecretProtectionForTests(nullptr, nullptr);
        SettingsTest::TearDown();
    }
    bool Load(const std::string& xml, const char* name = "profile.xml") {
        WriteFileText(name, xml);
        return LoadProfileSettings(name);
    }
    // A profile of one "lights" child with these attributes.
    bool LoadLights(const std::string& child) {
        return Load("<config><lights>" + child + "</lights></config>");
    }
};

std::vector<XmlElement*> AllHandles() {
    return {ProfileSettingsElement,    ProfileShiftLightsElement, ProfilePitLightsElement,
            ProfileFuelEmptyElement,   ProfileBrakePedalsElement, ProfileBrakeWheelElement,
            ProfileShiftElement,       ProfileEngineElement,      ProfileInSimElement,
            ProfileOutSimElement,      ProfileOutGaugeElement,    ProfileCarsElement};
}

TEST_F(ProfileTest, AFullProfileFillsEverySettingAndHandle) {
    ASSERT_TRUE(Load(FullProfile));
    EXPECT_STREQ(ActiveProfileFileName, "profile.xml");
    EXPECT_STREQ(CarSwitchControlName, "WHEEL-7 extra") << "a device text reads whole";
    EXPECT_EQ(CarSwitchControlId, 12u);
    EXPECT_EQ(InSimAddress, "10.0.0.2");
    EXPECT_EQ(InSimPort, 29998);
    EXPECT_EQ(InSimPassword, "letmein") << "a value of an earlier version, in clear";
    EXPECT_EQ(InSimEnabled, 1);
    EXPECT_EQ(OutGaugeAddress, "127.0.0.5");
    EXPECT_EQ(OutGaugePort, 30001);
    EXPECT_EQ(OutSimAddress, "127.0.0.6");
    EXPECT_EQ(OutSimPort, 30002);
    EXPECT_EQ(RumbleBrakePedals, 1);
    EXPECT_EQ(BrakeThreshold, 70u);
    EXPECT_EQ(RumbleBrakeWheel, 0);
    EXPECT_EQ(RumbleShift, 1);
    EXPECT_EQ(RumbleEngine, 1);
    EXPECT_EQ(ShiftLightsFrequency, 300u);
    EXPECT_EQ(FlashBrackets, 1);
    EXPECT_EQ(RpmPercent, 90u);
    EXPECT_EQ(PitLightsFrequency, 400u);
    EXPECT_EQ(FuelEmptyPercentage, 12u);
    EXPECT_EQ(FuelEmptyFrequency, 500u);
    const char* names[] = {"settings", "shiftlights", "pitlights", "fuelempty", "brakepedals", "brakewheel",
                           "shift",    "engine",      "insim",     "outsim",    "outgauge",    "cars"};
    std::vector<XmlElement*> handles = AllHandles();
    for (size_t i = 0; i < handles.size(); ++i) {
        ASSERT_NE(handles[i], nullptr) << names[i];
        EXPECT_STREQ(XmlName(handles[i]), names[i]);
    }
    EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{}) << "a sound profile logs nothing";
}

TEST_F(ProfileTest, AFileThatCannotBeLoadedKeepsEverything) {
    ASSERT_TRUE(Load(FullProfile));
    XmlElement* settings = ProfileSettingsElement;
    for (const char* xml : {"<config><settings></config>", ""}) {
        SCOPED_TRACE(xml);
        ResetLogForTests();
        OpenLog(9);
        EXPECT_FALSE(Load(xml, "broken.xml"));
        EXPECT_EQ(LoggedSinceOpen(), (std::vector<std::string>{
                                         "0: Profile for game does not exist, keeping current settings.",
                                         "0: Use 'Save settings to active profile' to create this profile.",
                                         "0: WARNING: broken.xml could not be loaded; it is kept as broken.xml.bad"}));
        EXPECT_EQ(ReadFileText("broken.xml.bad"), xml) << "a save under its name can't cost what it held";
        EXPECT_EQ(ProfileSettingsElement, settings);
        EXPECT_STREQ(ActiveProfileFileName, "profile.xml");
        EXPECT_EQ(ShiftLightsFrequency, 300u);
    }
    EXPECT_FALSE(LoadProfileSettings("missing.xml"));
    EXPECT_EQ(InSimAddress, "10.0.0.2");
    EXPECT_FALSE(std::filesystem::exists("missing.xml.bad"));
}

TEST_F(ProfileTest, WithoutConfigNothingIsReadAndTheHandlesAreNull) {
    ASSERT_TRUE(Load(FullProfile));
    for (const char* xml : {"<other><settings mode=\"x\"/></other>", "<config/>", "<config><!-- c --></config>",
                            "<a/><config><lights/><rumble/></config>"}) {
        SCOPED_TRACE(xml);
        EXPECT_TRUE(Load(xml));
        for (XmlElement* handle : AllHandles()) EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(PitLightsFrequency, 400u) << "the settings keep their values";
        EXPECT_EQ(RumbleEngine, 1);
    }
}

TEST_F(ProfileTest, ConfigIsTheFirstElementOfThatName) {
    ASSERT_TRUE(Load(R"(<junk/><config><lights><pitlights frequency="50"/></lights></config>
                        <config><lights><pitlights frequency="100"/></lights></config>)"));
    EXPECT_EQ(PitLightsFrequency, 50u);
}

TEST_F(ProfileTest, FlashPeriodsAndPercentagesAreChecked) {
    struct Case {
        const char* child;
        uint32_t* setting;
        uint32_t expected;
        const char* message;  // null: none
    } cases[] = {
        {R"(<shiftlights frequency="0" flashbrackets="no"/>)", &ShiftLightsFrequency, 0, nullptr},
        {R"(<shiftlights frequency="5000" flashbrackets="no"/>)", &ShiftLightsFrequency, 5000, nullptr},
        {R"(<shiftlights frequency="5050" flashbrackets="no"/>)", &ShiftLightsFrequency, 150,
         "0: Shiftlights frequency too high, low or not a product of 50: 5050ms defaulting to 150ms"},
        {R"(<shiftlights frequency="125" flashbrackets="no"/>)", &ShiftLightsFrequency, 150,
         "0: Shiftlights frequency too high, low or not a product of 50: 125ms defaulting to 150ms"},
        {R"(<shiftlights frequency="100" flashbrackets="no"/>)", &RpmPercent, 84, nullptr},
        {R"(<shiftlights frequency="100" flashbrackets="no" rpmperc="100"/>)", &RpmPercent, 100, nullptr},
        {R"(<shiftlights frequency="100" flashbrackets="no" rpmperc="101"/>)", &RpmPercent, 84, nullptr},
        {R"(<shiftlights frequency="100" flashbrackets="no" rpmperc="0"/>)", &RpmPercent, 84, nullptr},
        {R"(<pitlights frequency="250"/>)", &PitLightsFrequency, 250, nullptr},
        {R"(<pitlights frequency="125"/>)", &PitLightsFrequency, 200,
         "0: Pitlights frequency too high, low or not a product of 50: 125ms defaulting to 200ms"},
        {R"(<fuelempty percentage="0" frequency="5000"/>)", &FuelEmptyPercentage, 0, nullptr},
        {R"(<fuelempty percentage="100" frequency="0"/>)", &FuelEmptyFrequency, 0, nullptr},
        {R"(<fuelempty percentage="101" frequency="50"/>)", &FuelEmptyPercentage, 5,
         "0: Fuelempty percentage too high or low: 101% defaulting to default 5%"},
        {R"(<fuelempty percentage="1" frequency="6000"/>)", &FuelEmptyFrequency, 250,
         "0: Fuel dots frequency too high, low or not a product of 50: 6000ms defaulting to 250ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        InitSettingsDefaults();
        ResetLogForTests();
        OpenLog(9);
        ASSERT_TRUE(LoadLights(c.child));
        EXPECT_EQ(*c.setting, c.expected);
        std::vector<std::string> expected;
        if (c.message) expected.push_back(c.message);
        EXPECT_EQ(LoggedSinceOpen(), expected);
    }
}

TEST_F(ProfileTest, UnreadableLightElementsChangeNothingButKeepTheirHandle) {
    const char* cases[] = {
        R"(<shiftlights flashbrackets="yes"/>)",
        R"(<shiftlights frequency="100"/>)",
        R"(<shiftlights frequency="fast" flashbrackets="yes"/>)",
        R"(<shiftlights frequency="100" flashbrackets="no" rpmperc="-1"/>)",
        R"(<pitlights/>)",
        R"(<fuelempty frequency="100"/>)",
        R"(<fuelempty percentage="10"/>)",
    };
    for (const char* child : cases) {
        SCOPED_TRACE(child);
        InitSettingsDefaults();
        ShiftLightsFrequency = 350;
        FlashBrackets = 0;
        PitLightsFrequency = 450;
        FuelEmptyPercentage = 7;
        FuelEmptyFrequency = 550;
        ResetLogForTests();
        OpenLog(9);
        ASSERT_TRUE(LoadLights(child));
        EXPECT_EQ(ShiftLightsFrequency, 350u);
        EXPECT_EQ(FlashBrackets, 0);
        EXPECT_EQ(RpmPercent, 0u);
        EXPECT_EQ(PitLightsFrequency, 450u);
        EXPECT_EQ(FuelEmptyPercentage, 7u);
        EXPECT_EQ(FuelEmptyFrequency, 550u);
        std::vector<std::string> lines = LoggedSinceOpen();
        ASSERT_EQ(lines.size(), 1u) << "the library's text";
        EXPECT_NE(lines[0].find("Attribute"), std::string::npos) << lines[0];
        XmlElement* handles[] = {ProfileShiftLightsElement, ProfilePitLightsElement, ProfileFuelEmptyElement};
        int set = 0;
        for (XmlElement* h : handles) set += h != nullptr;
        EXPECT_EQ(set, 1);
    }
}

TEST_F(ProfileTest, FlashBracketsNeedExactlyYes) {
    FlashBrackets = 1;
    ASSERT_TRUE(LoadLights(R"(<shiftlights frequency="100" flashbrackets="YES"/>)"));
    EXPECT_EQ(FlashBrackets, 0);
}

TEST_F(ProfileTest, RumbleNamesAndSwitchesIgnoreCase) {
    ASSERT_TRUE(Load(R"(<config><rumble>
        <Brakepedals on="YES" threshold="40"/><BRAKEWHEEL on="Yes"/><shift on="no"/>
        </rumble></config>)"));
    EXPECT_EQ(RumbleBrakePedals, 1);
    EXPECT_EQ(BrakeThreshold, 40u);
    EXPECT_EQ(RumbleBrakeWheel, 1);
    EXPECT_EQ(RumbleShift, 0);
    ASSERT_NE(ProfileEngineElement, nullptr) << "a missing engine element is added";
    EXPECT_STREQ(XmlName(ProfileEngineElement), "engine");
    EXPECT_STREQ(XmlAttributeText(ProfileEngineElement, "on"), "no");
    EXPECT_EQ(RumbleEngine, 0) << "the setting keeps its value";
    EXPECT_STREQ(XmlName(ProfileBrakePedalsElement), "Brakepedals");
}

TEST_F(ProfileTest, RumbleFallbacks) {
    RumbleEngine = 1;
    ASSERT_TRUE(Load(R"(<config><rumble><shift/><engine on="no"/></rumble></config>)"));
    EXPECT_EQ(RumbleBrakePedals, 1) << "a child without \"on\" is the brake pedals, switched on";
    EXPECT_EQ(BrakeThreshold, 90u);
    EXPECT_STREQ(XmlName(ProfileBrakePedalsElement), "shift");
    EXPECT_EQ(ProfileShiftElement, nullptr);
    EXPECT_EQ(RumbleEngine, 0);

    ASSERT_TRUE(Load(R"(<config><rumble><brakepedals on="no" threshold="x"/><engine on="yes"/></rumble></config>)"));
    EXPECT_EQ(RumbleBrakePedals, 0);
    EXPECT_EQ(BrakeThreshold, 90u);

    ASSERT_TRUE(Load(R"(<config><lights/></config>)"));
    for (XmlElement* handle : {ProfileBrakePedalsElement, ProfileBrakeWheelElement, ProfileShiftElement, ProfileEngineElement})
        EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(XmlFirstChild(XmlFirstChild(ActiveProfile, "config"), "rumble"), nullptr) << "nothing is created";
}

TEST_F(ProfileTest, ConnectionFallbacksAndInSimSwitch) {
    ASSERT_TRUE(Load(FullProfile));
    ASSERT_EQ(InSimEnabled, 1);
    ASSERT_TRUE(Load(R"(<config><settings mode="m"><insim ip="1.2.3.4" port="5" enabled="false"/></settings></config>)"));
    EXPECT_EQ(InSimEnabled, 0) << "a profile can switch InSim off";
    EXPECT_EQ(InSimPassword, "");
    ASSERT_TRUE(Load(R"(<config><settings mode="m"><insim ip="1.2.3.4" port="5" enabled="FALSE"/></settings></config>)"));
    EXPECT_EQ(InSimEnabled, 1) << "only exactly \"false\" switches it off";

    ResetLogForTests();
    OpenLog(9);
    ASSERT_TRUE(Load(R"(<config><settings mode="m">
        <insim port="5" pass="p" enabled="false"/><outgauge port="7"/><outsim ip="1.1.1.1" port="%n%s"/>
        </settings></config>)"));
    EXPECT_EQ(InSimAddress, "127.0.0.1");
    EXPECT_EQ(InSimPort, 29999);
    EXPECT_EQ(InSimPassword, "");
    EXPECT_EQ(InSimEnabled, 1);
    EXPECT_EQ(OutGaugeAddress, "127.0.0.1");
    EXPECT_EQ(OutGaugePort, 30000);
    EXPECT_EQ(OutSimAddress, "127.0.0.1");
    EXPECT_EQ(OutSimPort, 29999);
    std::vector<std::string> lines = LoggedSinceOpen();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("%n%s"), std::string::npos) << "the library's text is not used as a format";
    EXPECT_NE(ProfileOutSimElement, nullptr);
}

TEST_F(ProfileTest, CarSwitchControlNeedsAReadableSettingsElement) {
    ASSERT_TRUE(Load(FullProfile));
    struct Case {
        const char* settings;
        const char* name;
        uint32_t id;
    } cases[] = {
        {R"(<settings joyIDCar="W" buttonIDCar="3"/>)", "", 0},
        {R"(<settings mode="" joyIDCar="W" buttonIDCar="3"/>)", "", 0},
        {R"(<settings mode="a" joyIDCar="W" buttonIDCar="three"/>)", "", 0},
        {R"(<settings mode="a" joyIDCar="W" buttonIDCar="3"/>)", "W", 3},
        {R"(<settings mode="a"/>)", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ResetLogForTests();
        OpenLog(9);
        ASSERT_TRUE(Load(std::string("<config>") + c.settings + "</config>"));
        EXPECT_STREQ(CarSwitchControlName, c.name);
        EXPECT_EQ(CarSwitchControlId, c.id);
        EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{}) << "without a log line";
        EXPECT_NE(ProfileSettingsElement, nullptr);
    }
}

TEST_F(ProfileTest, MissingSectionsKeepThePreviousValues) {
    ASSERT_TRUE(Load(FullProfile));
    ASSERT_TRUE(Load(R"(<config><rumble><engine on="no"/></rumble></config>)"));
    EXPECT_EQ(ShiftLightsFrequency, 300u);
    EXPECT_EQ(PitLightsFrequency, 400u);
    EXPECT_EQ(InSimAddress, "10.0.0.2");
    EXPECT_EQ(RumbleEngine, 0);
    EXPECT_EQ(ProfileShiftLightsElement, nullptr);
}

TEST_F(ProfileTest, ALoadDropsTheCurrentCar) {
    ASSERT_TRUE(Load(FullProfile));
    CurrentCarProfile = XmlFirstChild(ProfileCarsElement);
    CarLookupPending = 0;
    ASSERT_TRUE(Load(FullProfile));
    EXPECT_EQ(CurrentCarProfile, nullptr);
    EXPECT_EQ(CarLookupPending, 1);
    CurrentCarProfile = XmlFirstChild(ProfileCarsElement);
    CarLookupPending = 0;
    EXPECT_FALSE(LoadProfileSettings("missing.xml"));
    EXPECT_NE(CurrentCarProfile, nullptr) << "a failed load replaces nothing";
    EXPECT_EQ(CarLookupPending, 0);
}

TEST_F(ProfileTest, WritesIntoMissingSectionsCreateThemWithTheCurrentValues) {
    for (const char* xml : {"<config><cars/></config>", "<config/>", "<other/>"}) {
        SCOPED_TRACE(xml);
        InitSettingsDefaults();
        ASSERT_TRUE(Load(xml));
        for (XmlElement** handle :
             {&ProfileSettingsElement, &ProfileShiftLightsElement, &ProfilePitLightsElement, &ProfileFuelEmptyElement,
              &ProfileBrakePedalsElement, &ProfileBrakeWheelElement, &ProfileShiftElement, &ProfileEngineElement,
              &ProfileInSimElement, &ProfileOutSimElement, &ProfileOutGaugeElement, &ProfileCarsElement}) {
            XmlElement* element = ProfileElementForWrite(*handle);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element, *handle);
            EXPECT_EQ(ProfileElementForWrite(*handle), element) << "created once";
        }
        // What the main window then writes, as the settings would be after the user's changes.
        XmlSetAttribute(ProfileShiftLightsElement, "frequency", uint32_t{450});
        XmlSetAttribute(ProfileBrakePedalsElement, "on", "yes");
        XmlSetAttribute(ProfileEngineElement, "on", "yes");
        XmlSetAttribute(ProfileInSimElement, "ip", "10.1.1.1");
        XmlSetAttribute(ProfileOutSimElement, "port", int32_t{31000});
        XmlSetAttribute(ProfileSettingsElement, "joyIDCar", "PAD");
        XmlSetAttribute(ProfileSettingsElement, "buttonIDCar", uint32_t{4});
        ASSERT_TRUE(XmlSaveFile(ActiveProfile, "saved.xml", nullptr, 0));

        InitSettingsDefaults();
        ASSERT_TRUE(LoadProfileSettings("saved.xml"));
        EXPECT_EQ(ShiftLightsFrequency, 450u);
        EXPECT_EQ(FlashBrackets, 1);
        EXPECT_EQ(RpmPercent, 84u) << "0 reads back as the fallback";
        EXPECT_EQ(PitLightsFrequency, 150u);
        EXPECT_EQ(FuelEmptyPercentage, 5u);
        EXPECT_EQ(RumbleBrakePedals, 1);
        EXPECT_EQ(RumbleEngine, 1);
        EXPECT_EQ(BrakeThreshold, 0u);
        EXPECT_EQ(InSimAddress, "10.1.1.1");
        EXPECT_EQ(InSimEnabled, 0);
        EXPECT_EQ(OutSimPort, 31000);
        EXPECT_STREQ(CarSwitchControlName, "PAD");
        EXPECT_EQ(CarSwitchControlId, 4u);
        for (XmlElement* handle : AllHandles()) EXPECT_NE(handle, nullptr);
    }
    XmlElement* other = nullptr;
    EXPECT_EQ(ProfileElementForWrite(other), nullptr) << "only the kept handles";
}

TEST_F(ProfileTest, ThePasswordIsStoredProtectedAndNeverLogged) {
    ASSERT_TRUE(Load(FullProfile));
    ASSERT_EQ(InSimPassword, "letmein");
    ASSERT_TRUE(WriteInSimPassword(InSimPassword));  // the next save of an earlier file
    const char* stored = XmlAttributeText(ProfileInSimElement, "pass");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored).rfind(ProtectedSecretPrefix, 0), 0u);
    ASSERT_TRUE(XmlSaveFile(ActiveProfile, "saved.xml", nullptr, 0));
    EXPECT_EQ(ReadFileText("saved.xml").find("letmein"), std::string::npos);

    InSimPassword = "other";
    ASSERT_TRUE(LoadProfileSettings("saved.xml"));
    EXPECT_EQ(InSimPassword, "letmein");

    // A value this user or computer can't unprotect reads as empty.
    XmlSetAttribute(ProfileInSimElement, "pass", "protected:QUJDRA==");
    ASSERT_TRUE(XmlSaveFile(ActiveProfile, "foreign.xml", nullptr, 0));
    ResetLogForTests();
    OpenLog(9);
    ASSERT_TRUE(LoadProfileSettings("foreign.xml"));
    EXPECT_EQ(InSimPassword, "");
    EXPECT_TRUE(Logged("0: WARNING: The stored InSim password could not be unprotected; it reads as empty."));

    ASSERT_TRUE(WriteInSimPassword(""));
    EXPECT_STREQ(XmlAttributeText(ProfileInSimElement, "pass"), "");
    EXPECT_FALSE(LogMentions("letmein"));
}

std::string PrintedProfile() {
    tinyxml2::XMLPrinter printer;
    ActiveProfile.Print(&printer);
    return printer.CStr();
}

TEST_F(ProfileTest, AClearTextPasswordIsProtectedInTheDocumentAsItLoads) {
    ASSERT_TRUE(Load(FullProfile));
    EXPECT_EQ(InSimPassword, "letmein");
    const char* stored = XmlAttributeText(ProfileInSimElement, "pass");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored).rfind(ProtectedSecretPrefix, 0), 0u);
    EXPECT_EQ(PrintedProfile().find("letmein"), std::string::npos) << "no later save can write it back";
    ASSERT_TRUE(XmlSaveFile(ActiveProfile, "saved.xml", nullptr, 0));
    InSimPassword.clear();
    ASSERT_TRUE(LoadProfileSettings("saved.xml"));
    EXPECT_EQ(InSimPassword, "letmein");

    // Also when the element falls back to its built-in values.
    ASSERT_TRUE(Load(R"(<config><settings mode="m"><insim ip="10.0.0.2" pass="letmein"/></settings></config>)"));
    EXPECT_EQ(InSimPassword, "");
    EXPECT_EQ(PrintedProfile().find("letmein"), std::string::npos);

    // When the platform refuses, the clear text leaves the document all the same.
    SetSecretProtectionForTests([](const std::vector<uint8_t>&, std::vector<uint8_t>&) { return false; }, nullptr);
    ASSERT_TRUE(Load(FullProfile));
    EXPECT_EQ(InSimPassword, "letmein") << "the run still has it";
    EXPECT_FALSE(XmlHasAttribute(ProfileInSimElement, "pass"));
    EXPECT_TRUE(Logged("0: WARNING: The InSim password could not be protected, so it is not saved in the profile."));
    EXPECT_FALSE(LogMentions("letmein"));
}

TEST_F(ProfileTest, ARefusedProtectionNeverWritesTheClearText) {
    ASSERT_TRUE(Load(FullProfile));
    SetSecretProtectionForTests([](const std::vector<uint8_t>&, std::vector<uint8_t>&) { return false; }, nullptr);
    EXPECT_FALSE(WriteInSimPassword("hunter2"));
    EXPECT_FALSE(XmlHasAttribute(ProfileInSimElement, "pass")) << "not even the earlier clear text stays";
    EXPECT_TRUE(Logged("0: WARNING: The InSim password could not be protected, so it is not saved in the profile."));
    ASSERT_TRUE(XmlSaveFile(ActiveProfile, "saved.xml", nullptr, 0));
    std::string text = ReadFileText("saved.xml");
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("letmein"), std::string::npos);
    EXPECT_FALSE(LogMentions("hunter2"));

    InSimPassword = "hunter2";
    ASSERT_TRUE(Load("<config/>"));
    ProfileElementForWrite(ProfileInSimElement);  // a created element follows the same rule
    EXPECT_FALSE(XmlHasAttribute(ProfileInSimElement, "pass"));
}

TEST_F(ProfileTest, StartValues) {
    ShiftLightsFrequency = 1;
    GameRunning = 0;
    InSimPlayerTimes[3].LapNumber = 4;
    InitSettingsDefaults();
    EXPECT_EQ(ShiftLightsFrequency, 100u);
    EXPECT_EQ(PitLightsFrequency, 150u);
    EXPECT_EQ(FuelEmptyFrequency, 250u);
    EXPECT_EQ(FuelEmptyPercentage, 5u);
    EXPECT_EQ(FlashBrackets, 1);
    EXPECT_EQ(ImperialUnits, 0);
    EXPECT_EQ(GameRunning, 1);
    EXPECT_TRUE(InSimPlayerTimes.empty());
}

}  // namespace
