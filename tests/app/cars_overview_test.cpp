// The cars overview's rows, sorting, and the car profiles it saves and deletes in the loaded
// profile: the stored name, the angle and threshold limits, the last car kept, and the engine's
// car handle dropped with the car it points at.
#include "app/cars_overview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/car_profiles.h"
#include "settings/profile.h"
#include "tests/settings/settings_fixture.h"

namespace {

struct CarsOverview : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        CurrentCarProfile = nullptr;
        CarLookupPending = 0;
        std::memset(CarSortDescending, 0, sizeof CarSortDescending);
    }
    void TearDown() override {
        CurrentCarProfile = nullptr;
        std::memset(CarSortDescending, 0, sizeof CarSortDescending);
        SettingsTest::TearDown();
    }
    void LoadProfile(const std::string& body) {
        WriteFileText("cars.xml", "<config>" + body + "</config>");
        ASSERT_TRUE(LoadProfileSettings("cars.xml"));
        CarLookupPending = 0;
    }
    static CarEntry Entry(const char* name, const char* threshold, const char* angle) {
        return {name, {"1000", "2000", "3000", "7000", "7200", "6", threshold, angle}};
    }
};

const char* Attribute(const char* car, const char* name) { return XmlAttributeText(FindCarProfile(car), name); }

TEST(CarEntries, AngleAndThresholdAsStored) {
    struct Case {
        const char* typed;
        uint32_t angle;
    } angles[] = {{"45", 90}, {"1", 90},      {"89", 90},     {"90", 90},     {"455", 450}, {"0", 0},
                  {"", 0},    {"2000", 1080}, {"1080", 1080}, {"1089", 1080}, {"-5", 1080}, {"abc", 0}};
    for (const Case& c : angles) EXPECT_EQ(CarAngleOf(TypedNumber(c.typed)), c.angle) << '"' << c.typed << '"';
    struct Limit {
        const char* typed;
        uint32_t threshold;
    } thresholds[] = {{"150", 100}, {"100", 100}, {"99", 99}, {"0", 0}, {"-1", 100}};
    for (const Limit& c : thresholds)
        EXPECT_EQ(CarThresholdOf(TypedNumber(c.typed)), c.threshold) << '"' << c.typed << '"';
    EXPECT_EQ(StoredCarName("Formula Renault 2.0"), "Formula____Renault____2.0");
    EXPECT_EQ(ShownCarName("Formula____Renault"), "Formula Renault");
}

TEST(CarEntries, SortOrderByColumnAndDirection) {
    std::memset(CarSortDescending, 0, sizeof CarSortDescending);
    EXPECT_LT(CompareCarRows("Alpha", "Beta", 0), 0);
    EXPECT_LT(CompareCarRows("Zeta", "alpha", 0), 0) << "byte order";
    // Numbers: 1 when the first is smaller, so a plain sort puts the largest first.
    EXPECT_EQ(CompareCarRows("9", "10", 1), 1);
    EXPECT_EQ(CompareCarRows("10", "9", 1), -1);
    EXPECT_EQ(CompareCarRows("5", "5", 1), -1);
    ToggleCarSort(0);
    ToggleCarSort(1);
    EXPECT_GT(CompareCarRows("Alpha", "Beta", 0), 0) << "the first click on Name sorts Z to A";
    EXPECT_EQ(CompareCarRows("9", "10", 1), -1) << "the first click on a number sorts the smallest first";
    ToggleCarSort(0);
    EXPECT_LT(CompareCarRows("Alpha", "Beta", 0), 0);
    ToggleCarSort(9);  // no such column
    std::memset(CarSortDescending, 0, sizeof CarSortDescending);
}

TEST_F(CarsOverview, RowsKeepZeroFromTheFirstNumberThatCantBeRead) {
    LoadProfile(R"(<cars><car type="GT3____Cup" first="1" second="2" third="3" max="4" shift="5" final="6"
                             threshold="7" angle="540"/>
                        <car type="NoMax" first="1" second="2" third="3" shift="5"/>
                        <car type="Odd" first="1" second="x" third="3" max="4"/>
                        <car first="8" second="8" third="8" max="8"/></cars>)");
    std::vector<CarRow> rows = ReadCarRows();
    ASSERT_EQ(rows.size(), 4u) << "a row for every car element";
    EXPECT_EQ(rows[0].name, "GT3 Cup");
    EXPECT_EQ(std::vector<uint32_t>(rows[0].numbers, rows[0].numbers + 8),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 540}));
    EXPECT_EQ(std::vector<uint32_t>(rows[1].numbers, rows[1].numbers + 8),
              (std::vector<uint32_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>(rows[2].numbers, rows[2].numbers + 8),
              (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rows[3].name, "");
    EXPECT_EQ(rows[3].numbers[0], 0u) << "no type: nothing after it is read";
}

TEST_F(CarsOverview, SaveOverwritesTheCarOfThatNameOrAddsOne) {
    LoadProfile(R"(<cars><car type="default" first="0" second="0" third="0" max="0"/></cars>)");
    ASSERT_TRUE(SaveCarProfile(Entry("Formula Renault", "150", "455")));
    EXPECT_STREQ(Attribute("Formula____Renault", "type"), "Formula____Renault");
    EXPECT_STREQ(Attribute("Formula____Renault", "first"), "1000");
    EXPECT_STREQ(Attribute("Formula____Renault", "final"), "6");
    EXPECT_STREQ(Attribute("Formula____Renault", "threshold"), "100");
    EXPECT_STREQ(Attribute("Formula____Renault", "angle"), "450");
    ASSERT_TRUE(SaveCarProfile(Entry("formula renault", "20", "45")));
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 2u) << "the same car in other letter case";
    EXPECT_STREQ(Attribute("Formula____Renault", "type"), "Formula____Renault") << "keeps its stored name";
    EXPECT_STREQ(Attribute("Formula____Renault", "threshold"), "20");
    EXPECT_STREQ(Attribute("Formula____Renault", "angle"), "90");
    EXPECT_EQ(ReadCarRows()[1].name, "Formula Renault");
}

TEST_F(CarsOverview, SaveMakesTheCarsElementOfAProfileWithout) {
    LoadProfile(R"(<settings mode="default"/>)");
    ASSERT_EQ(ProfileCarsElement, nullptr);
    ASSERT_TRUE(SaveCarProfile(Entry("Kart", "0", "0")));
    ASSERT_NE(ProfileCarsElement, nullptr);
    EXPECT_STREQ(Attribute("Kart", "angle"), "0");
}

TEST_F(CarsOverview, DeleteKeepsTheLastCarAndDropsTheEnginesHandle) {
    LoadProfile(R"(<cars><car type="A" first="1" second="1" third="1" max="1"/>
                        <car type="B____C" first="2" second="2" third="2" max="2"/></cars>)");
    CurrentCarProfile = FindCarProfile("B____C");
    EXPECT_EQ(DeleteCarProfile("nothing"), CarDelete::NoSuchCar);
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 2u);
    EXPECT_EQ(DeleteCarProfile("b c"), CarDelete::Deleted);
    EXPECT_EQ(CurrentCarProfile, nullptr) << "the engine must not keep a removed car";
    EXPECT_EQ(CarLookupPending, 1) << "it looks the car up again";
    EXPECT_EQ(DeleteCarProfile("A"), CarDelete::LastCar);
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 1u);
    EXPECT_STREQ(Attribute("A", "first"), "1");
}

TEST_F(CarsOverview, EveryDeleteDropsTheEnginesHandle) {
    LoadProfile(R"(<cars><car type="A" first="1" second="1" third="1" max="1"/>
                        <car type="B" first="2" second="2" third="2" max="2"/>
                        <car type="C" first="3" second="3" third="3" max="3"/></cars>)");
    CurrentCarProfile = FindCarProfile("A");
    EXPECT_EQ(DeleteCarProfile("C"), CarDelete::Deleted);
    EXPECT_EQ(CurrentCarProfile, nullptr) << "also when it named another car: the engine looks it up again";
    EXPECT_EQ(CarLookupPending, 1);
    EXPECT_NE(FindCarProfile("A"), nullptr);
}

}  // namespace
