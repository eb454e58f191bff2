#include "games/iracing_session_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const SessionText =
    "---\n"
    "WeekendInfo:\n"
    " TrackName: spa\n"
    " TrackLength: 6.93 km\n"
    " Session Start: 12:34:56\n"
    " Front-Left Tire: soft\n"
    "DriverInfo:\n"
    " DriverCarIdx: 2\n"
    " Drivers:\n"
    " - CarIdx: 0\n"
    "   UserName: Pace Car\n"
    "   CarPath: safety pcporsche911cup\n"
    " - CarIdx: 10\n"
    "   CarPath: dallara ir18\n"
    " - CarIdx: 1\n"
    "   CarPath: mx5 mx52016\n"
    " - CarIdx: 2\n"
    "   Car: gt3\n"
    "   CarPath: ferrari488gt3\n"
    "SessionInfo:\n"
    " Sessions:\n"
    " - SessionNum: 0\n"
    "   ResultsPositions:\n"
    "   - Position: 1\n"
    "     CarIdx: 10\n"
    "   - Position: 2\n"
    "     CarIdx: 2\n"
    " - SessionNum: 1\n"
    "   ResultsPositions:\n"
    "   - Position: 1\n"
    "     CarIdx: 2\n"
    "...\n";

// The text in a heap block of exactly its length, without a terminator, so any read past its
// end is seen.
std::optional<std::string> Find(const std::string& text, const char* path) {
    std::vector<char> bytes(text.begin(), text.end());
    const char* value = nullptr;
    size_t length = 0;
    if (!ParseSessionInfoYaml(bytes.data(), bytes.size(), path, &value, &length)) return std::nullopt;
    EXPECT_GE(value, bytes.data());
    EXPECT_LE(value + length, bytes.data() + bytes.size());
    return std::string(value, length);
}

std::string WithLineEnds(const std::string& text, const std::string& end) {
    std::string result;
    for (char c : text) result += c == '\n' ? end : std::string(1, c);
    return result;
}

TEST(SessionInfoYaml, PathsSelectorsAndIndentation) {
    const struct {
        const char* Path;
        const char* Value;  // null: not found
    } rows[] = {
        {"WeekendInfo:TrackName:", "spa"},
        {"WeekendInfo:TrackLength:", "6.93 km"},                      // blanks inside the value
        {"WeekendInfo:Session Start:", "12:34:56"},                   // blanks in the key, colons in the value
        {"WeekendInfo:Front-Left Tire:", "soft"},                     // a dash inside the key
        {"DriverInfo:DriverCarIdx:", "2"},
        {"DriverInfo:Drivers:CarIdx:{0}CarPath:", "safety pcporsche911cup"},
        {"DriverInfo:Drivers:CarIdx:{1}CarPath:", "mx5 mx52016"},     // 1 is not 10
        {"DriverInfo:Drivers:CarIdx:{10}CarPath:", "dallara ir18"},
        {"DriverInfo:Drivers:CarIdx:{2}CarPath:", "ferrari488gt3"},
        {"DriverInfo:Drivers:CarIdx:{2}Car:", "gt3"},                 // "Car:" is not "CarIdx:" or "CarPath:"
        {"DriverInfo:Drivers:CarIdx:{2}", "2"},                       // a path may end in its selector
        {"DriverInfo:Drivers:CarIdx:{7}CarPath:", nullptr},           // a lesser indentation ends the search
        {"SessionInfo:Sessions:SessionNum:{0}ResultsPositions:Position:{2}CarIdx:", "2"},
        {"SessionInfo:Sessions:SessionNum:{1}ResultsPositions:Position:{1}CarIdx:", "2"},
        {"SessionInfo:Sessions:SessionNum:{0}ResultsPositions:Position:{3}CarIdx:", nullptr},
        {"SessionInfo:Sessions:SessionNum:{1}ResultsPositions:", ""},  // a key without a value
        {"SessionInfo:Sessions:SessionNum:{2}ResultsPositions:", nullptr},
        {"DriverInfo:Drivers:Car:", "gt3"},                         // past every CarIdx: and CarPath: line
        {"DriverInfo:Nothing:", nullptr},
        {"Nothing:", nullptr},
        {"DriverInfo:Drivers:CarIdx:{2CarPath:", nullptr},            // a selector without its brace
    };
    for (const char* end : {"\n", "\r", "\r\n"}) {
        std::string text = WithLineEnds(SessionText, end);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.Path) + (end[0] == '\n' ? " LF" : end[1] ? " CRLF" : " CR"));
            std::optional<std::string> value = Find(text, row.Path);
            if (row.Value)
                EXPECT_EQ(value, std::optional<std::string>(row.Value));
            else
                EXPECT_EQ(value, std::nullopt);
        }
    }
}

TEST(SessionInfoYaml, NoArgumentNoTextAndNoTerminatorGiveNothing) {
    const char* value = nullptr;
    size_t length = 0;
    EXPECT_FALSE(ParseSessionInfoYaml(nullptr, 10, "A:", &value, &length));
    EXPECT_FALSE(ParseSessionInfoYaml("A: 1\n", 5, nullptr, &value, &length));
    EXPECT_FALSE(ParseSessionInfoYaml("A: 1\n", 5, "A:", nullptr, &length));
    EXPECT_FALSE(ParseSessionInfoYaml("A: 1\n", 5, "A:", &value, nullptr));
    EXPECT_FALSE(ParseSessionInfoYaml("A: 1\n", 0, "A:", &value, &length));
    EXPECT_FALSE(ParseSessionInfoYaml("", 1, "A:", &value, &length));
    // The stated length and a zero byte both end the text.
    EXPECT_EQ(Find("A: 1\nB: 2\n", "B:"), std::optional<std::string>("2"));
    EXPECT_EQ(Find("A: 1\nB: 2", "B:"), std::optional<std::string>("2")) << "the last line needs no end";
    EXPECT_EQ(Find(std::string("A: 1\n\0B: 2\n", 11), "B:"), std::nullopt);
    EXPECT_EQ(Find("A: 1\nB: 2\n", "C:"), std::nullopt);
}

TEST(SessionInfoYaml, ValuesAreCutAndReadAsNumbers) {
    std::string text = "A: " + std::string(300, '7') + "\nB: 165.5 kPa\nC: -12\nD: text\nE:\n";
    SessionInfoText info{text.data(), text.size()};
    char value[SessionValueLength + 1];
    ASSERT_TRUE(SessionInfoValue(info, "A:", value));
    EXPECT_EQ(std::strlen(value), SessionValueLength);
    EXPECT_FALSE(SessionInfoValue(info, "Z:", value));
    EXPECT_STREQ(value, "");
    EXPECT_FLOAT_EQ(SessionInfoFloat(info, "B:"), 165.5f);
    EXPECT_EQ(SessionInfoInt(info, "C:"), -12);
    EXPECT_EQ(SessionInfoInt(info, "A:"), INT32_MAX) << "a number beyond the type keeps its end";
    EXPECT_EQ(SessionInfoInt(info, "D:"), 0);
    EXPECT_EQ(SessionInfoInt(info, "E:"), 0);
    EXPECT_EQ(SessionInfoFloat(info, "Z:"), 0.0f);
}

}  // namespace
