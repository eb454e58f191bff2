#include "hardware/custom_rpm_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/log.h"
#include "settings/car_profiles.h"
#include "tests/support/temp_dir.h"

namespace {

struct CustomRpmTest : ::testing::Test {
    ScopedWorkingDir dir;
    XmlDocument document;
    void SetUp() override {
        ResetLogForTests();
        OpenLog(4);
        std::memset(CustomRpmTable, 0, sizeof CustomRpmTable);
        CurrentCarProfile = XmlAppendChild(document, "car");
    }
    void TearDown() override {
        CurrentCarProfile = nullptr;
        ResetLogForTests();
    }
    void FillRow(uint32_t row, uint32_t value) {
        for (uint32_t& entry : CustomRpmTable[row]) entry = value;
    }
    bool RowIs(uint32_t row, uint32_t value) {
        for (uint32_t entry : CustomRpmTable[row])
            if (entry != value) return false;
        return true;
    }
};

std::string NumberList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? "->" : "") + std::to_string(1000 + i);
    return list;
}

TEST_F(CustomRpmTest, AListFillsTheFirstEntriesAndKeepsTheRest) {
    FillRow(0, 9);
    XmlSetAttribute(CurrentCarProfile, "customRPM", "4000->5000->6000");
    ParseCustomRpmList("customRPM", 0);
    EXPECT_EQ(CustomRpmTable[0][0], 4000u);
    EXPECT_EQ(CustomRpmTable[0][1], 5000u);
    EXPECT_EQ(CustomRpmTable[0][2], 6000u);
    EXPECT_EQ(CustomRpmTable[0][3], 9u);
    EXPECT_EQ(CustomRpmTable[0][29], 9u);
}

TEST_F(CustomRpmTest, NoListOrOneNumberChangesNothing) {
    FillRow(2, 9);
    const char* values[] = {"4000", "", "   ", "4000 ->5000"};  // the last is read up to its first blank
    for (const char* value : values) {
        SCOPED_TRACE(value);
        XmlSetAttribute(CurrentCarProfile, "customRPM_1", value);
        ParseCustomRpmList("customRPM_1", 2);
        EXPECT_TRUE(RowIs(2, 9));
    }
    ParseCustomRpmList("customRPM_2", 2);  // missing
    EXPECT_TRUE(RowIs(2, 9));
    CurrentCarProfile = nullptr;
    ParseCustomRpmList("customRPM_1", 2);
    EXPECT_TRUE(RowIs(2, 9));
}

TEST_F(CustomRpmTest, NumbersAreReadAsFarAsTheyGo) {
    XmlSetAttribute(CurrentCarProfile, "customRPM", "abc->5000rpm->+700->-1->99999999999");
    ParseCustomRpmList("customRPM", 0);
    EXPECT_EQ(CustomRpmTable[0][0], 0u);
    EXPECT_EQ(CustomRpmTable[0][1], 5000u);
    EXPECT_EQ(CustomRpmTable[0][2], 700u);
    EXPECT_EQ(CustomRpmTable[0][3], 0xFFFFFFFFu);  // -1 as a threshold no engine reaches
    EXPECT_EQ(CustomRpmTable[0][4], uint32_t(INT32_MAX));
}

TEST_F(CustomRpmTest, AListLongerThanTheRowStopsAtItsEnd) {
    FillRow(5, 9);
    FillRow(6, 9);
    XmlSetAttribute(CurrentCarProfile, "customRPM_4", NumberList(30).c_str());
    ParseCustomRpmList("customRPM_4", 5);
    EXPECT_EQ(CustomRpmTable[5][0], 1000u);
    EXPECT_EQ(CustomRpmTable[5][29], 1029u);
    EXPECT_TRUE(RowIs(6, 9));

    XmlSetAttribute(CurrentCarProfile, "customRPM_18", NumberList(35).c_str());
    ParseCustomRpmList("customRPM_18", 19);  // the last row: nothing may go beyond the table
    EXPECT_EQ(CustomRpmTable[19][29], 1029u);
    EXPECT_NE(ReadFileText("lastlog.txt").find("WARNING: Custom rev list \"customRPM_18\" holds more than 30"),
              std::string::npos);
}

TEST_F(CustomRpmTest, ListsForGearsBeyondTheTableAreIgnored) {
    XmlSetAttribute(CurrentCarProfile, "customRPM_19", "4000->5000");
    XmlSetAttribute(CurrentCarProfile, "customRPM_20", "4000->5000");
    ParseCustomRpmList("customRPM_19", 20);
    ParseCustomRpmList("customRPM_20", 21);
    for (int row = 0; row < CustomRpmGearRows; ++row) EXPECT_TRUE(RowIs(row, 0)) << row;
    EXPECT_NE(ReadFileText("lastlog.txt").find("WARNING: Custom rev list \"customRPM_20\""), std::string::npos);
}

TEST_F(CustomRpmTest, TheMaskLightsEveryReachedStepOfTheGearOrOfRowZero) {
    const uint32_t gear4[] = {5000, 6000, 0, 7000};
    const uint32_t fallback[] = {0, 0, 6500, 0, 8000};
    std::memcpy(CustomRpmTable[4], gear4, sizeof gear4);
    std::memcpy(CustomRpmTable[0], fallback, sizeof fallback);
    EXPECT_EQ(CustomRevMask(4, 6600.7f), 0x7u);
    EXPECT_EQ(CustomRevMask(4, 6499.9f), 0x3u);
    EXPECT_EQ(CustomRevMask(4, 4999.99f), 0x0u);
    EXPECT_EQ(CustomRevMask(4, 8000), 0x1Fu);
    EXPECT_EQ(CustomRevMask(3, 9000), 0x14u);  // an empty row is all row 0
    EXPECT_EQ(CustomRevMask(-1, 9000), 0x14u);
    EXPECT_EQ(CustomRevMask(20, 9000), 0x14u);
    EXPECT_EQ(CustomRevMask(4, std::nanf("")), 0x0u);
    EXPECT_EQ(CustomRevMask(4, -5), 0x0u);
}

}  // namespace
