#include "games/game_config_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/log.h"
#include "tests/games/setup_script.h"
#include "tests/settings/file_faults.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// ---- player files

TEST(PlayerFileEdit, SwitchesTheFirstLineThatBeginsWithTheSettingOffAndNothingElse) {
    const std::string longLine(1030, 'x');
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // empty: no line to switch
    } cases[] = {
        {"as the game writes it", "[ Game Options ]\r\nWrite Shared Memory=\"0\" // on\r\nNext=\"1\"\r\n",
         "[ Game Options ]\r\nWrite Shared Memory=\"1\" // on\r\nNext=\"1\"\r\n"},
        {"in lower case", "a\nwrite shared memory=\"0\"\nb\n", "a\nWrite Shared Memory=\"1\"\nb\n"},
        {"in mixed case, last line without a break", "WRITE shared MEMORY=\"0\"",
         "Write Shared Memory=\"1\""},
        {"only the first of two", "Write Shared Memory=\"0\"\nWrite Shared Memory=\"0\"\n",
         "Write Shared Memory=\"1\"\nWrite Shared Memory=\"0\"\n"},
        {"already on", "Write Shared Memory=\"1\"\n", ""},
        {"leading spaces", "  Write Shared Memory=\"0\"\n", ""},
        {"spaces around the equals sign", "Write Shared Memory = \"0\"\n", ""},
        {"a tab before the line", "\tWrite Shared Memory=\"0\"\n", ""},
        {"within a long line, not at a line's start", longLine.substr(0, 1023) + "Write Shared Memory=\"0\"\n", ""},
        {"after a long line", longLine + "\nWrite Shared Memory=\"0\"\n",
         longLine + "\nWrite Shared Memory=\"1\"\n"},
        {"cut short", "Write Shared Memory=\"0", ""},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t line = FindPlrSettingLine(c.before);
        if (c.after.empty()) {
            EXPECT_EQ(line, NoPlrSettingLine);
            continue;
        }
        ASSERT_NE(line, NoPlrSettingLine);
        EXPECT_EQ(SwitchPlrSettingOn(c.before, line), c.after);
    }
}

// ---- OutGauge lines

const std::string OutGaugeSpaced =
    "OutGauge Mode 1\r\nOutGauge Delay 1\r\nOutGauge IP 127.0.0.1\r\nOutGauge Port 30000\r\nOutGauge ID 0\r\n";

TEST(OutGaugeLines, EndWithExactlyOneSetAfterTheOtherLinesInTheirOrder) {
    const std::string longLine = std::string(259, 'k') + "OutGauge is in the middle of this line";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"old values replaced, other lines kept in order",
         "Game Opts 1\r\nOutGauge Mode 0\r\nxyz 2\r\noutgauge port 1234\r\nOUTGAUGE IP 10.0.0.1\r\nLast 3\r\n",
         "Game Opts 1\r\nxyz 2\r\nLast 3\r\n" + OutGaugeSpaced},
        {"a last line without a break gets one", "A 1\r\nB 2", "A 1\r\nB 2\r\n" + OutGaugeSpaced},
        {"LF line ends come out as the system's", "A 1\nB 2\n", "A 1\r\nB 2\r\n" + OutGaugeSpaced},
        {"a long line is one line", longLine + "\r\n", longLine + "\r\n" + OutGaugeSpaced},
        {"empty lines stay", "A\r\n\r\nB\r\n", "A\r\n\r\nB\r\n" + OutGaugeSpaced},
        {"an empty file", "", OutGaugeSpaced},
        {"a line that only mentions OutGauge later stays", "Use OutGauge 1\r\n", "Use OutGauge 1\r\n" + OutGaugeSpaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OutGaugeConfigText(c.before, " ", "\r\n"), c.after);
    }
}

TEST(OutGaugeLines, TheSeparatorPartsKeyAndValue) {
    EXPECT_EQ(OutGaugeConfigText("OutGauge Port=1\n", "=", "\n"),
              "OutGauge Mode=1\nOutGauge Delay=1\nOutGauge IP=127.0.0.1\nOutGauge Port=30000\nOutGauge ID=0\n");
}

// ---- Codemasters settings

std::string Printed(XmlDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

std::string Edited(const std::string& xml, uint32_t id) {
    XmlDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_TRUE(ApplyCodemastersSettings(document, id));
    return Printed(document);
}

std::string Reprinted(const std::string& xml) {
    XmlDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    return Printed(document);
}

const char* const LedsOff = R"(<led_display nativeSupport="false" fanatecNativeSupport="false" sliProNativeSupport="false"/>)";

TEST(CodemastersSettings, TheMotionElementItselfForTheOlderGames) {
    const std::string before = R"(<hardware_settings_config version="3"><motion enabled="false" ip="dbox" port="20777" delay="9" extradata="0" other="kept"/><led_display nativeSupport="true" extra="kept"/></hardware_settings_config>)";
    struct Case {
        uint32_t id;
        int extradata;
    } cases[] = {{16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {22, 1}, {23, 1}, {27, 1},
                 {28, 1}, {29, 2}, {24, 3}, {25, 3}, {30, 3}, {31, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string expected =
            R"(<hardware_settings_config version="3"><motion enabled="true" ip="127.0.0.1" port="30500" delay="1" extradata=")" +
            std::to_string(c.extradata) +
            R"(" other="kept"/><led_display nativeSupport="false" extra="kept" fanatecNativeSupport="false" sliProNativeSupport="false"/></hardware_settings_config>)";
        EXPECT_EQ(Edited(before, c.id), Reprinted(expected));
    }
}

TEST(CodemastersSettings, TheFirstUdpChildForTheNewerGames) {
    const std::string before = R"(<config><motion_platform><dbox enabled="true"/><udp enabled="false" ip="1.2.3.4" port="1" format="2018"/><udp2 enabled="false"/></motion_platform></config>)";
    const std::string tail = R"(<udp2 enabled="false"/></motion_platform>)" + std::string(LedsOff) + "</config>";
    struct Case {
        uint32_t id;
        std::string udp;
    } cases[] = {
        {32, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2018"/>)"},
        {35, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2018"/>)"},
        {21, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2018" extradata="3"/>)"},
        {26, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2018" extradata="3"/>)"},
        {36, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2019" broadcast="false" sendRate="30"/>)"},
        {37, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2020" broadcast="false" sendRate="30"/>)"},
        {38, R"(<udp enabled="true" ip="127.0.0.1" port="30500" format="2021" broadcast="false" sendRate="30"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Edited(before, c.id), Reprinted(R"(<config><motion_platform><dbox enabled="true"/>)" + c.udp + tail));
    }
}

TEST(CodemastersSettings, AMotionElementWithoutUdpChildStaysButTheLedsGoOff) {
    const std::string before = R"(<config><motion enabled="false"><dbox/></motion><motionx enabled="false"/><led_display nativeSupport="true"/></config>)";
    EXPECT_EQ(Edited(before, 36),
              Reprinted(R"(<config><motion enabled="false"><dbox/></motion><motionx enabled="false"/>)" +
                        std::string(LedsOff) + "</config>"));
}

TEST(CodemastersSettings, ADocumentWithoutLedElementGainsOneAtTheEndOfItsRoot) {
    const std::string before = R"(<?xml version="1.0" encoding="UTF-8" ?><!-- kept --><config><audio volume="3"/><motion enabled="false"/></config>)";
    EXPECT_EQ(Edited(before, 16),
              Reprinted(R"(<?xml version="1.0" encoding="UTF-8" ?><!-- kept --><config><audio volume="3"/><motion enabled="true" ip="127.0.0.1" port="30500" delay="1" extradata="1"/>)" +
                        std::string(LedsOff) + "</config>"));
}

TEST(CodemastersSettings, ADocumentWithoutRootIsRefused) {
    XmlDocument document;
    EXPECT_FALSE(ApplyCodemastersSettings(document, 16));
}

// ---- the OutGauge file itself

struct OutGaugeFile : ::testing::Test {
    ScopedWorkingDir dir;
    SetupScript script;
    GameRecord game{};
    std::string path = WindowsPath(dir.dir.path / "cfg.txt");

    void SetUp() override {
        ResetLogForTests();
        OpenLog(9);
        std::snprintf(game.DisplayName, sizeof game.DisplayName, "Live For Speed");
    }
    void TearDown() override { ResetLogForTests(); }
};

const ShownBox OutGaugeQuestion{
    "Do you want to setup Live For Speed for Vornelux?\r\n\r\nChoosing 'Yes' will enable the Vornelux needed "
    "settings in-game.",
    "Game found", BoxYesNo | BoxIconQuestion};
const ShownBox CouldNotSetUpLfs{"Could not setup settings for game.", "Live For Speed", BoxOk | BoxIconError};

void ExpectBoxes(const SetupScript& script, const std::vector<ShownBox>& expected) {
    ASSERT_EQ(script.boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script.boxes[i].text, expected[i].text) << i;
        EXPECT_EQ(script.boxes[i].caption, expected[i].caption) << i;
        EXPECT_EQ(script.boxes[i].style, expected[i].style) << i;
    }
}

std::string WithSystemBreaks(const std::string& crlfText) {
    std::string text;
    for (size_t i = 0; i < crlfText.size(); ++i) {
        if (crlfText.compare(i, 2, "\r\n") == 0) {
            text += SystemLineBreak;
            ++i;
        } else {
            text += crlfText[i];
        }
    }
    return text;
}

TEST_F(OutGaugeFile, YesRewritesTheFileAndLeavesNothingBeside) {
    WriteFileText(path, "Skin 1\r\nOutGauge Mode 0\r\nLast 2");
    WriteOutGaugeConfig(game, path.c_str(), " ");
    ExpectBoxes(script, {OutGaugeQuestion});
    EXPECT_EQ(ReadFileText(path), WithSystemBreaks("Skin 1\r\nLast 2\r\n" + OutGaugeSpaced));
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(OutGaugeFile, NoLeavesTheFileAlone) {
    WriteFileText(path, "OutGauge Mode 0");
    script.answer = [](const ShownBox&) { return AnswerNo; };
    WriteOutGaugeConfig(game, path.c_str(), " ");
    ExpectBoxes(script, {OutGaugeQuestion});
    EXPECT_EQ(ReadFileText(path), "OutGauge Mode 0");
}

TEST_F(OutGaugeFile, AMissingFileIsReportedAndNotMade) {
    WriteOutGaugeConfig(game, path.c_str(), " ");
    ExpectBoxes(script, {OutGaugeQuestion, CouldNotSetUpLfs});
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OutGaugeFile, AFailedStepOfTheReplaceKeepsTheOldContent) {
    const std::string old = "Skin 1\r\nOutGauge Port 1\r\n";
    for (FileFault fault : {FileFault::Create, FileFault::WriteAfterBytes, FileFault::Close, FileFault::Replace}) {
        SCOPED_TRACE(static_cast<int>(fault));
        script.boxes.clear();
        WriteFileText(path, old);
        {
            ScopedFileFault failing(fault, 5);
            WriteOutGaugeConfig(game, path.c_str(), " ");
        }
        ExpectBoxes(script, {OutGaugeQuestion, CouldNotSetUpLfs});
        EXPECT_EQ(ReadFileText(path), old);
        EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    }
    EXPECT_TRUE(LogMentions("Unable to write"));
}

}  // namespace
