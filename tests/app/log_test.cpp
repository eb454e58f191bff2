#include "app/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> LogLines() {
#ifdef _WIN32
    // The file is written in text mode: every line ends in CR LF.
    std::string text = ReadFileText("lastlog.txt");
    size_t lineFeeds = 0, crLfs = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++lineFeeds;
        if (i > 0 && text[i - 1] == '\r') ++crLfs;
    }
    EXPECT_EQ(crLfs, lineFeeds) << "a line without CR LF";
#endif
    return ReadFileLines("lastlog.txt");
}

std::string errorBoxText, errorBoxCaption;
void RecordErrorBox(const char* text, const char* caption) {
    errorBoxText = text;
    errorBoxCaption = caption;
}

struct LogTest : ::testing::Test {
    ScopedWorkingDir dir;
    void SetUp() override {
        ResetLogForTests();
        SetLogErrorBox(RecordErrorBox);
        errorBoxText.clear();
        errorBoxCaption.clear();
    }
    void TearDown() override {
        SetLogErrorBox(nullptr);
        ResetLogForTests();
    }
};

TEST_F(LogTest, NothingIsWrittenBeforeTheLogIsOpened) {
    LogLine(0, "too early");
    EXPECT_FALSE(std::filesystem::exists("lastlog.txt"));
}

TEST_F(LogTest, FirstOpeningEmptiesTheFileAndWritesItsLine) {
    WriteFileText("lastlog.txt", "0: a line of the previous run\n");
    OpenLog(4);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"0: Log opened with debug level: 4"});
}

TEST_F(LogTest, SecondOpeningOnlyChangesTheLevel) {
    OpenLog(4);
    LogLine(9, "before the level was raised");
    OpenLog(9);
    LogLine(9, "after");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"0: Log opened with debug level: 4",
                                                    "0: Log opened with debug level: 9", "9: after"}));
}

TEST_F(LogTest, LevelRule) {
    struct Case {
        uint32_t current, line;
        bool written;
    } cases[] = {{4, 0, true}, {4, 4, true}, {4, 5, false}, {0, 0, true}, {0, 1, false}, {9, 9, true}, {9, 1, true}};
    for (const Case& c : cases) {
        std::filesystem::remove("lastlog.txt");
        ResetLogForTests();
        OpenLog(c.current);
        LogLine(c.line, "probe %u", static_cast<unsigned>(c.line));
        std::vector<std::string> lines = LogLines();
        EXPECT_EQ(lines.size(), c.written ? 2u : 1u) << "level " << c.current << " line " << c.line;
        if (c.written && lines.size() == 2) {
            EXPECT_EQ(lines[1], std::to_string(c.line) + ": probe " + std::to_string(c.line));
        }
    }
}

TEST_F(LogTest, TextIsWrittenAsItStandsAndLongTextsAreCut) {
    OpenLog(4);
    LogText(0, "100% %s %n literal");
    LogCritical("critical text");
    std::string longText(1000, 'x');
    LogLine(1, "%s", longText.c_str());
    LogText(1, longText.c_str());
    LogText(1, "library error text that is cut", 13);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "0: 100% %s %n literal");
    EXPECT_EQ(lines[2], "0: critical text");
    EXPECT_EQ(lines[3], "1: " + std::string(LogTextLength - 1, 'x'));
    EXPECT_EQ(lines[4], lines[3]);
    EXPECT_EQ(lines[5], "1: library error");
}

TEST_F(LogTest, UnwritableFileShowsTheBoxAndTheRunGoesOn) {
    std::filesystem::create_directory("lastlog.txt");
    OpenLog(4);
    EXPECT_EQ(errorBoxText, "Error opening logfile for writing");
    EXPECT_EQ(errorBoxCaption, "Logfile");
    errorBoxText.clear();
    LogLine(0, "dropped");  // goes nowhere, and does not fail
    OpenLog(9);
    EXPECT_EQ(errorBoxText, "Error opening logfile for writing");
    EXPECT_EQ(DebugLevel, 9u);
}

TEST_F(LogTest, LinesOfConcurrentThreadsNeverInterleave) {
    OpenLog(4);
    constexpr int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) LogLine(2, "thread %d line %03d %s", t, i, std::string(120, 'a' + t).c_str());
        });
    for (std::thread& worker : workers) worker.join();

    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u + threads * perThread);
    std::vector<int> next(threads, 0);
    for (size_t i = 1; i < lines.size(); ++i) {
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "2: thread %d line %d", &t, &n), 2) << lines[i];
        ASSERT_TRUE(t >= 0 && t < threads);
        EXPECT_EQ(n, next[t]++) << "lines of one thread out of order";
        EXPECT_EQ(lines[i].substr(lines[i].size() - 120), std::string(120, 'a' + t)) << lines[i];
    }
}

}  // namespace
