#include "settings/car_profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "games/game_table.h"
#include "settings/profile.h"
#include "tests/settings/settings_fixture.h"

namespace {

struct CarProfilesTest : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        BuildGameTable();
        CurrentCarProfile = nullptr;
        CarLookupPending = 0;
        TelemetryCarName[0] = '\0';
    }
    void TearDown() override {
        FreeGameTable();
        CurrentCarProfile = nullptr;
        SettingsTest::TearDown();
    }
    void LoadCars(const std::string& cars) {
        WriteFileText("cars.xml", "<config>" + cars + "</config>");
        ASSERT_TRUE(LoadProfileSettings("cars.xml"));
        CarLookupPending = 0;
    }
};

uint32_t GameIndexOf(const char* profileKey) {
    for (uint32_t i = 0; i < GameTable.size(); ++i) {
        if (std::strcmp(GameTable[i]->ProfileKey, profileKey) == 0) return i;
    }
    ADD_FAILURE() << profileKey;
    return 0;
}

std::vector<std::string> CarTypes() {
    std::vector<std::string> types;
    for (XmlElement* car = XmlFirstChild(ProfileCarsElement); car; car = XmlNextSibling(car)) {
        const char* type = XmlAttributeText(car, "type");
        types.push_back(type ? type : "(none)");
    }
    return types;
}

std::vector<std::string> AttributeNames(const XmlElement* element) {
    std::vector<std::string> names;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        names.push_back(std::string(a->Name()) + "=" + a->Value());
    return names;
}

TEST_F(CarProfilesTest, CarsAreFoundByTypeIgnoringCase) {
    LoadCars(R"(<cars><car first="1"/><car type="ROAD____CAR" first="2"/><truck type="Road____Car" first="3"/>
                      <car type="  GT3   spare" first="4"/><car type="" first="5"/></cars>)");
    struct Case {
        const char* name;
        const char* first;  // null: none
    } cases[] = {
        {"Road____Car", "2"}, {"road____car", "2"}, {"GT3", "4"}, {"gt3 spare", nullptr},
        {"Road", nullptr},    {"", nullptr},        {"Road____Car2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlElement* car = FindCarProfile(c.name);
        if (!c.first) {
            EXPECT_EQ(car, nullptr);
        } else {
            ASSERT_NE(car, nullptr);
            EXPECT_STREQ(XmlAttributeText(car, "first"), c.first) << "the first of equal types";
        }
    }
    EXPECT_EQ(FindCarProfile(nullptr), nullptr);
}

TEST_F(CarProfilesTest, NoCarsElementOrAnEmptyOneFindsNothing) {
    LoadCars("<settings mode=\"a\"/>");
    EXPECT_EQ(FindCarProfile("default"), nullptr);
    std::strcpy(TelemetryCarName, "New____Car");
    EXPECT_EQ(AddDefaultCarProfile(), nullptr);
    LoadCars("<cars><!-- none --></cars>");
    EXPECT_EQ(FindCarProfile("default"), nullptr);
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 0u);
    EXPECT_EQ(CountChildElements(nullptr), 0u);
}

TEST_F(CarProfilesTest, ANewCarIsAppendedWithZeroValues) {
    LoadCars(R"(<cars><car type="default"/><!-- c --></cars>)");
    std::strcpy(TelemetryCarName, "Formula____Vee");
    XmlElement* car = AddDefaultCarProfile();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(XmlNextSibling(XmlFirstChild(ProfileCarsElement)), car) << "the last child";
    EXPECT_EQ(AttributeNames(car), (std::vector<std::string>{"type=Formula____Vee", "first=0", "second=0", "third=0",
                                                             "max=0", "shift=0", "final=0", "threshold=0", "angle=0"}));
    EXPECT_EQ(FindCarProfile("formula____vee"), car);
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 2u);
}

TEST_F(CarProfilesTest, CarValuesReadAsUnsignedNumbers) {
    LoadCars(R"(<cars><car type="a" first=" 4200rpm" second="5000" threshold="abc" angle="-90" max=""
                      shift="99999999999" final="6"/></cars>)");
    EXPECT_EQ(GetCarProfileInt("first"), 0u) << "no current car";
    CurrentCarProfile = FindCarProfile("a");
    struct Case {
        const char* attribute;
        uint32_t value;
    } cases[] = {{"first", 4200}, {"second", 5000}, {"threshold", 0}, {"angle", 0},
                 {"max", 0},      {"shift", 0},     {"final", 6},     {"missing", 0}};
    for (const Case& c : cases) EXPECT_EQ(GetCarProfileInt(c.attribute), c.value) << c.attribute;
}

// The engine's numbers of the car in use equal a fresh read of each attribute after every kind
// of change: an edited or removed value, another car, a reloaded profile, no car.
TEST_F(CarProfilesTest, CarNumbersFollowEveryChange) {
    const auto expectFreshRead = [](const char* step) {
        const CarNumbers& n = CurrentCarNumbers();
        const std::pair<const char*, uint32_t> read[] = {{"first", n.first}, {"second", n.second},
                                                         {"third", n.third}, {"max", n.max},
                                                         {"shift", n.shift}, {"final", n.final},
                                                         {"threshold", n.threshold}, {"angle", n.angle}};
        for (const auto& [name, value] : read) EXPECT_EQ(value, GetCarProfileInt(name)) << step << ": " << name;
    };
    LoadCars(R"(<cars><car type="a" first="1" second="2" third="3" max="4" shift="5" final="6" threshold="7"
                      angle="900"/><car type="b" max="7000"/></cars>)");
    expectFreshRead("no car");
    CurrentCarProfile = FindCarProfile("a");
    expectFreshRead("car a");
    EXPECT_EQ(CurrentCarNumbers().angle, 900u);
    XmlSetAttribute(CurrentCarProfile, "max", 6500u);
    expectFreshRead("max edited");
    EXPECT_EQ(CurrentCarNumbers().max, 6500u);
    XmlSetAttribute(CurrentCarProfile, "shift", "7100 rpm");
    expectFreshRead("shift edited as text");
    XmlRemoveAttribute(CurrentCarProfile, "first");
    expectFreshRead("first removed");
    EXPECT_EQ(CurrentCarNumbers().first, 0u);
    CurrentCarProfile = FindCarProfile("b");
    expectFreshRead("car b");
    EXPECT_EQ(CurrentCarNumbers().max, 7000u);
    LoadCars(R"(<cars><car type="b" max="5500" shift="6000"/></cars>)");
    CurrentCarProfile = FindCarProfile("b");
    expectFreshRead("profile reloaded");
    EXPECT_EQ(CurrentCarNumbers().max, 5500u);
    CurrentCarProfile = nullptr;
    expectFreshRead("car dropped");
}

TEST_F(CarProfilesTest, ListsPreparedForLiveForSpeed) {
    const std::string marked = R"(<cars game="lfs"><car type="XFG" first="1"/><car type="XRG"/>
                                        <car type="FBM" first="9" customRPM="1,2,3"/></cars>)";
    LoadCars(marked);
    CurrentCarProfile = FindCarProfile("FBM");
    PrepareCarDocumentForGame(GameIndexOf("lfs"));
    EXPECT_FALSE(XmlHasAttribute(ProfileCarsElement, "game"));
    EXPECT_EQ(CarTypes(), (std::vector<std::string>{"XFG", "XRG", "FBM"})) << "Live for Speed keeps the list";
    EXPECT_NE(CurrentCarProfile, nullptr);

    LoadCars(marked);
    CurrentCarProfile = FindCarProfile("XFG");
    PrepareCarDocumentForGame(GameIndexOf("ac"));
    EXPECT_FALSE(XmlHasAttribute(ProfileCarsElement, "game"));
    ASSERT_EQ(CarTypes(), std::vector<std::string>{"default"});
    XmlElement* remaining = XmlFirstChild(ProfileCarsElement);
    EXPECT_EQ(AttributeNames(remaining),
              (std::vector<std::string>{"type=default", "first=0", "customRPM=1,2,3", "second=0", "third=0", "max=0",
                                        "shift=0", "final=0", "threshold=0", "angle=0"}))
        << "its other attributes stay";
    EXPECT_EQ(CurrentCarProfile, nullptr) << "removed cars are never used again";
    EXPECT_EQ(CarLookupPending, 1);

    CarLookupPending = 0;
    PrepareCarDocumentForGame(GameIndexOf("ac"));  // the mark is gone: nothing changes
    EXPECT_EQ(CarTypes(), std::vector<std::string>{"default"});
    EXPECT_EQ(CarLookupPending, 0);
}

TEST_F(CarProfilesTest, OnlyTheExactMarkPreparesTheList) {
    for (const char* cars : {R"(<cars game="LFS"><car type="a"/><car type="b"/></cars>)",
                             R"(<cars><car type="a"/><car type="b"/></cars>)"}) {
        LoadCars(cars);
        PrepareCarDocumentForGame(GameIndexOf("ac"));
        EXPECT_EQ(CarTypes(), (std::vector<std::string>{"a", "b"}));
    }
    LoadCars(R"(<cars game="lfs"><car type="a"/><car type="b"/></cars>)");
    PrepareCarDocumentForGame(static_cast<uint32_t>(GameTable.size()));
    EXPECT_EQ(CarTypes(), (std::vector<std::string>{"a", "b"})) << "no such game: nothing is removed";
    EXPECT_TRUE(XmlHasAttribute(ProfileCarsElement, "game"));
    LoadCars("<settings mode=\"a\"/>");
    PrepareCarDocumentForGame(GameIndexOf("ac"));  // no cars element at all
    EXPECT_EQ(ProfileCarsElement, nullptr);
}

TEST_F(CarProfilesTest, RemovingACarDropsTheCurrentOne) {
    LoadCars(R"(<cars><car type="a"/><car type="b"/></cars>)");
    CurrentCarProfile = FindCarProfile("b");
    RemoveCarProfile(FindCarProfile("b"));
    EXPECT_EQ(CurrentCarProfile, nullptr);
    EXPECT_EQ(CarLookupPending, 1);
    EXPECT_EQ(CarTypes(), std::vector<std::string>{"a"});
    RemoveCarProfile(nullptr);
    EXPECT_EQ(CarTypes(), std::vector<std::string>{"a"});
}

}  // namespace
