#include "settings/function_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "shared/telemetry_record.h"

namespace {

struct FunctionTablesTest : ::testing::Test {
    void SetUp() override { BuildFunctionTables(); }
};

bool Terminated(const char (&name)[FunctionNameLength]) {
    return std::memchr(name, '\0', FunctionNameLength) != nullptr;
}

TEST_F(FunctionTablesTest, DisplayModesFillSeventySevenRowsWithUniqueIdsAndMatchingNames) {
    std::set<uint32_t> ids;
    size_t longest = 0;
    for (int r = 0; r < DisplayModesFilled; ++r) {
        const DisplayMode& row = DisplayModeTable[r];
        SCOPED_TRACE(r);
        ASSERT_TRUE(Terminated(row.name));
        EXPECT_TRUE(ids.insert(row.modeId).second) << "mode id " << row.modeId << " twice";
        EXPECT_GE(row.modeId, 7u);
        EXPECT_LE(row.modeId, 89u);
        // The name begins with its digit count in brackets.
        EXPECT_EQ(std::string(row.name).substr(0, 4), "[" + std::to_string(row.digits) + "] ");
        std::string name = row.name;
        longest = std::max(longest, name.size());
        const std::string suffix = " (no zeros)";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            EXPECT_EQ(row.noLeadingZeros, 1);
            const DisplayMode* twin = FindDisplayModeByName(name.substr(0, name.size() - suffix.size()).c_str());
            ASSERT_NE(twin, nullptr) << "zero-blanking twin without its original";
            EXPECT_EQ(twin->digits, row.digits);
            EXPECT_EQ(twin->noLeadingZeros, 0);
        }
        EXPECT_FALSE(row.lcdGroupsOnly && row.notOnSimDashLcd);
    }
    EXPECT_EQ(longest, 30u) << "the delta names are the longest";
    for (int r = DisplayModesFilled; r < DisplayModeRows; ++r) {
        const DisplayMode& row = DisplayModeTable[r];
        EXPECT_EQ(row.digits, 0u);
        EXPECT_EQ(row.modeId, 0u);
        EXPECT_STREQ(row.name, "");
    }
}

TEST_F(FunctionTablesTest, SampleRowsCarryTheirFlags) {
    struct Case {
        int row;
        const char* name;
        uint32_t digits, modeId;
        uint8_t z, w, l, s;
    } cases[] = {
        {0, "[3] Speed", 3, 10, 0, 0, 0, 0},
        {1, "[2] Gear", 2, 63, 1, 1, 0, 0},
        {29, "[6] Laptime", 6, 32, 0, 0, 0, 1},
        {62, "[7] Delta to session's optimal", 7, 79, 0, 0, 1, 0},
        {73, "[3] K_LAP deploy", 3, 89, 1, 0, 0, 0},
        {74, "[8] Laptime", 8, 76, 0, 0, 1, 0},
        {76, "[6] Laptime best", 6, 84, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const DisplayMode& row = DisplayModeTable[c.row];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_EQ(row.digits, c.digits);
        EXPECT_EQ(row.modeId, c.modeId);
        EXPECT_EQ(row.noLeadingZeros, c.z);
        EXPECT_EQ(row.wheelDisplayOnly, c.w);
        EXPECT_EQ(row.lcdGroupsOnly, c.l);
        EXPECT_EQ(row.notOnSimDashLcd, c.s);
    }
}

TEST_F(FunctionTablesTest, IndicatorBitsAreTheDashAndFlagBitsOfTheirName) {
    struct Case {
        const char* name;
        uint32_t bit;
    } cases[] = {
        {"Warning ABS", DashWarningAbs},        {"Warning Battery", DashWarningBattery},
        {"Warning Damage", DashWarningDamage},  {"Warning Engine", DashWarningEngine},
        {"Warning Fuel low", DashWarningFuelLow}, {"Ready-set-go (GO)", DashStartGo},
        {"Handbrake", DashHandbrake},           {"Headlights", DashHeadlights},
        {"Warning Oil", DashWarningOil},        {"Pit-limiter", DashPitLimiter},
        {"Ready-set-go (READY)", DashStartReady}, {"Ready-set-go (SET)", DashStartSet},
        {"Signal Left", DashSignalLeft},        {"Signal Right", DashSignalRight},
        {"Stalled", DashStalled},               {"Warning Traction-Control", DashWarningTractionControl},
        {"Upshift", DashUpshift},               {"Flag Black", FlagBlack},
        {"Flag Blue", FlagBlue},                {"Flag Finish", FlagFinish},
        {"Flag Five-to-go", FlagFiveToGo},      {"Flag Green", FlagGreen},
        {"Flag One-to-green", FlagOneToGreen},  {"Flag Red", FlagRed},
        {"Flag Yellow", FlagYellow},            {"Flag White", FlagWhite},
        {"Flag Ten-to-go", FlagTenToGo},        {"Headlights (high-beam)", DashHighBeam},
        {"Cruisecontrol", DashCruiseControl},   {"ABS (virtual/rumble)", DashVirtualAbs},
        {"DRS Active", DashDrsActive},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(IndicatorLedsFilled));
    for (int r = 0; r < IndicatorLedsFilled; ++r) {
        SCOPED_TRACE(r);
        EXPECT_STREQ(IndicatorLedFunctions[r].name, cases[r].name) << "row order";
        EXPECT_EQ(IndicatorLedFunctions[r].bit, cases[r].bit);
    }
    EXPECT_EQ(IndicatorLedFunctions[31].bit, 0u);
    EXPECT_STREQ(IndicatorLedFunctions[31].name, "");
}

TEST_F(FunctionTablesTest, RevRowsLightTheirExtraLightStep) {
    const uint32_t expected[RevLedsFilled] = {
        ExtraRev011, ExtraRev022, ExtraRev033,  ExtraRev044,  ExtraRev055,        ExtraRev066,  ExtraRev077, ExtraRev088,
        ExtraRev100, ExtraKers025, ExtraKers050, ExtraKers075, ExtraKers100, ExtraDrsDetection, ExtraDrsZone,
    };
    for (int r = 0; r < RevLedsFilled; ++r) {
        EXPECT_EQ(RevLedFunctions[r].bit, expected[r]) << r;
        EXPECT_TRUE(LedFunctionListed(RevLedFunctions[r]));
    }
    EXPECT_STREQ(RevLedFunctions[0].name, "Revleds 011%");
    EXPECT_STREQ(RevLedFunctions[14].name, "DRS Zone");
    for (int r = RevLedsFilled; r < LedFunctionRows; ++r) {
        EXPECT_EQ(RevLedFunctions[r].bit, 0u);
        EXPECT_FALSE(LedFunctionListed(RevLedFunctions[r])) << "empty rows are never listed";
    }
    EXPECT_FALSE(LedFunctionListed(IndicatorLedFunctions[31]));
}

TEST_F(FunctionTablesTest, LookupsByIdAndName) {
    EXPECT_EQ(FindDisplayModeById(5), nullptr) << "no filled row holds code 5";
    const DisplayMode* zero = FindDisplayModeById(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero, &DisplayModeTable[DisplayModesFilled]) << "code 0 meets the first empty row";
    EXPECT_EQ(zero->digits, 0u);
    EXPECT_EQ(FindDisplayModeById(84), &DisplayModeTable[76]);

    EXPECT_EQ(FindDisplayModeByName("[3] Speed"), &DisplayModeTable[0]);
    EXPECT_EQ(FindDisplayModeByName("[3] Speed "), nullptr) << "whole names only";
    EXPECT_EQ(FindDisplayModeByName("[3] Spe"), nullptr);
    EXPECT_EQ(FindDisplayModeByName(""), nullptr) << "the empty rows are not chosen by name";

    bool isRev = true;
    EXPECT_EQ(FindLedFunctionByName("Upshift", isRev), &IndicatorLedFunctions[16]);
    EXPECT_FALSE(isRev);
    EXPECT_EQ(FindLedFunctionByName("KERS 050%", isRev), &RevLedFunctions[10]);
    EXPECT_TRUE(isRev);
    EXPECT_EQ(FindLedFunctionByName("(none)", isRev), nullptr);
    EXPECT_EQ(FindLedFunctionByName("", isRev), nullptr);
}

// The lookup by id at the edges of its index: every id agrees with a scan of the table, the
// last indexed id and the first beyond the index included, and a row whose id changed after
// the index was filled is found, or no longer found, as the scan finds it.
TEST_F(FunctionTablesTest, LookupByIdMatchesAScanOfTheTable) {
    const auto scan = [](uint32_t id) -> const DisplayMode* {
        for (const DisplayMode& row : DisplayModeTable)
            if (row.modeId == id) return &row;
        return nullptr;
    };
    for (uint32_t id = 0; id < 300; ++id) EXPECT_EQ(FindDisplayModeById(id), scan(id)) << id;
    EXPECT_EQ(FindDisplayModeById(UINT32_MAX), nullptr);

    struct Change {
        int row;
        uint32_t newId;
    };
    const Change changes[] = {
        {3, IndexedModeIds},  // the first id beyond the index: scanned
        {3, UINT32_MAX},
        {76, 200},  // the indexed row of 84 now carries another id
    };
    for (const Change& c : changes) {
        BuildFunctionTables();
        const uint32_t oldId = DisplayModeTable[c.row].modeId;
        DisplayModeTable[c.row].modeId = c.newId;
        EXPECT_EQ(FindDisplayModeById(c.newId), scan(c.newId)) << c.row << " -> " << c.newId;
        EXPECT_EQ(FindDisplayModeById(oldId), scan(oldId)) << c.row << " was " << oldId;
    }
    BuildFunctionTables();
}

TEST_F(FunctionTablesTest, RebuildingRestoresTheTables) {
    std::memset(&DisplayModeTable[90], 0x5A, sizeof(DisplayMode));
    DisplayModeTable[3].modeId = 1234;
    BuildFunctionTables();
    EXPECT_EQ(DisplayModeTable[90].modeId, 0u);
    EXPECT_EQ(DisplayModeTable[3].modeId, 7u);
}

TEST_F(FunctionTablesTest, ListingFollowsDeviceGroupAndFreeDigits) {
    struct Case {
        const char* name;
        uint32_t product, group, freeDigits;
        bool offered;
    } cases[] = {
        {"[2] Gear", 1, 0, 44, true},            // wheel-only row on a Fanatec wheel
        {"[2] Gear", 514, 3, 44, true},          // and on a Formula Rim
        {"[2] Gear", 259, 0, 44, false},         // not on an SLI-PRO
        {"[2] Gear", 1732, 4, 44, false},        // nor on a SimDash
        {"[8] Laptime", 1, 0, 44, false},        // LCD-only row outside the LCD groups
        {"[8] Laptime", 1, 4, 44, true},
        {"[8] Laptime", 259, 3, 44, false},
        {"[8] Laptime", 259, 5, 44, true},
        {"[8] Laptime", 1732, 0, 44, true},      // SimDash offers LCD rows everywhere
        {"[6] Laptime", 1732, 4, 44, false},     // but not these on its LCD
        {"[6] Laptime", 1732, 5, 44, false},
        {"[6] Laptime", 1732, 0, 44, true},
        {"[6] Laptime", 259, 4, 44, true},       // only the SimDash LCD refuses them
        {"[6] Laptime", 259, 0, 6, true},        // exactly enough digits
        {"[6] Laptime", 259, 0, 5, false},
        {"[3] Speedgear", 1, 0, 44, true},       // mode id 7, the lowest listed
    };
    for (const Case& c : cases) {
        const DisplayMode* row = FindDisplayModeByName(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        SCOPED_TRACE(std::string(c.name) + " product " + std::to_string(c.product) + " group " +
                     std::to_string(c.group));
        EXPECT_EQ(DisplayModeOffered(*row, c.product, c.group, c.freeDigits), c.offered);
    }
    for (int r = DisplayModesFilled; r < DisplayModeRows; ++r)
        EXPECT_FALSE(DisplayModeOffered(DisplayModeTable[r], 1, 0, 44)) << "mode id 0 is never listed";
    DisplayMode low = DisplayModeTable[0];
    low.modeId = 5;
    EXPECT_FALSE(DisplayModeOffered(low, 259, 0, 44)) << "mode ids up to 5 are not display modes";
}

}  // namespace
