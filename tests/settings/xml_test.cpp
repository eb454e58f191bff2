#include "settings/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/settings/file_faults.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct ReadCase {
    const char* value;  // nullptr: attribute absent
    XmlNeed need;
    bool ok;
    long long expected;  // when ok and present
};

XmlElement* ElementWith(XmlDocument& document, const char* value) {
    XmlElement* element = XmlAppendChild(document, "probe");
    if (value) XmlSetAttribute(element, "a", value);
    return element;
}

TEST(XmlRead, SignedNumbersAreTheDecimalNumberAtTheStart) {
    const ReadCase cases[] = {
        {"42", XmlRequired, true, 42},        {"  7 apples", XmlRequired, true, 7},
        {"-12", XmlRequired, true, -12},      {"+5", XmlRequired, true, 5},
        {"3.9", XmlRequired, true, 3},        {"0x1F", XmlRequired, true, 0},
        {"", XmlRequired, false, 0},          {"   ", XmlOptional, false, 0},
        {"abc", XmlRequired, false, 0},       {"-", XmlRequired, false, 0},
        {"99999999999", XmlRequired, false, 0}, {nullptr, XmlRequired, false, 0},
        {nullptr, XmlOptional, true, -777},
    };
    for (const ReadCase& c : cases) {
        XmlDocument document;
        XmlSection section;
        int32_t out = -777;
        bool ok = XmlReadInt(section, ElementWith(document, c.value), "a", out, c.need);
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(section.failed, !c.ok);
        EXPECT_EQ(out, c.ok ? c.expected : -777) << "a failed read leaves its output alone";
    }
}

TEST(XmlRead, UnsignedNumbersRefuseNegativeAndOversizedValues) {
    const ReadCase cases[] = {
        {"4294967295", XmlRequired, true, 4294967295LL}, {"4294967296", XmlRequired, false, 0},
        {"-1", XmlRequired, false, 0},                   {"12 34", XmlRequired, true, 12},
        {"\t8", XmlRequired, true, 8},                   {"x8", XmlRequired, false, 0},
    };
    for (const ReadCase& c : cases) {
        XmlDocument document;
        XmlSection section;
        uint32_t out = 555;
        SCOPED_TRACE(c.value);
        EXPECT_EQ(XmlReadUnsigned(section, ElementWith(document, c.value), "a", out, c.need), c.ok);
        EXPECT_EQ(out, c.ok ? static_cast<uint32_t>(c.expected) : 555u);
    }
}

struct FieldCase {
    const char* value;
    bool ok;
    const char* expected;  // "keep" where the field stays as it was
};
using FieldRead = bool (*)(XmlSection&, const XmlElement*, const char*, char*, size_t, XmlNeed);

void ExpectFieldReads(FieldRead read, std::initializer_list<FieldCase> cases) {
    for (const FieldCase& c : cases) {
        XmlDocument document;
        XmlSection section;
        char out[16];
        std::strcpy(out, "keep");
        SCOPED_TRACE(c.value);
        EXPECT_EQ(read(section, ElementWith(document, c.value), "a", out, sizeof out, XmlRequired), c.ok);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(XmlRead, FixedFieldsTakeTheFirstWordCutToTheField) {
    ExpectFieldReads(XmlReadWord, {{"imperial", true, "imperial"}, {" imperial", true, "imperial"},
                                   {"two words", true, "two"}, {"", false, "keep"}, {"   ", false, "keep"},
                                   {"abcdefghijklmnopqrs", true, "abcdefghijklmno"}});
}

TEST(XmlRead, FieldTextsTakeTheWholeValueCutToTheField) {
    ExpectFieldReads(XmlReadFieldText, {{"WHEEL", true, "WHEEL"}, {"SN 0001", true, "SN 0001"},
                                        {"Fanatec Wheel", true, "Fanatec Wheel"}, {" pad ", true, " pad "},
                                        {"   ", true, "   "}, {"", false, "keep"},
                                        {"a&b<c>\"d'", true, "a&b<c>\"d'"},
                                        {"abcdefghij klmnopqrs", true, "abcdefghij klmn"}});
    XmlDocument document;
    XmlSection section;
    char out[8] = "keep";
    EXPECT_TRUE(XmlReadFieldText(section, ElementWith(document, nullptr), "a", out, sizeof out, XmlOptional));
    EXPECT_STREQ(out, "keep") << "an absent optional text leaves the field alone";
}

TEST(XmlRead, StringsTakeTheWholeText) {
    XmlDocument document;
    XmlSection section;
    std::string out = "old";
    EXPECT_TRUE(XmlReadText(section, ElementWith(document, " two words "), "a", out, XmlRequired));
    EXPECT_EQ(out, " two words ");
    EXPECT_TRUE(XmlReadText(section, ElementWith(document, ""), "a", out, XmlRequired));
    EXPECT_EQ(out, "");
}

TEST(XmlSectionFailure, ReadsAfterTheFirstFailureAreSkipped) {
    XmlDocument document;
    ASSERT_EQ(document.Parse(R"(<e first="1" second="x" third="3"/>)"), tinyxml2::XML_SUCCESS);
    XmlElement* e = XmlFirstChild(document, "e");
    XmlSection section;
    int32_t first = 0, second = 0, third = 0;
    EXPECT_TRUE(XmlReadInt(section, e, "first", first, XmlRequired));
    EXPECT_FALSE(XmlReadInt(section, e, "second", second, XmlRequired));
    EXPECT_FALSE(XmlReadInt(section, e, "third", third, XmlRequired));
    EXPECT_TRUE(section.failed);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0) << "the section stops at its first failure";
    EXPECT_NE(std::string(section.error).find("second"), std::string::npos) << section.error;

    XmlSection other;  // each section catches its own failure
    EXPECT_TRUE(XmlReadInt(other, e, "third", third, XmlRequired));
    EXPECT_EQ(third, 3);
}

TEST(XmlDocumentFiles, BrokenFilesFailWithTheLibraryTextAndSavesRoundTrip) {
    ScopedTempDir dir;
    std::string broken = (dir.path / "broken.xml").string();
    WriteFileText(broken, "<config><settings mode=\"a\"></config>");
    XmlDocument document;
    char error[XmlErrorLength] = "";
    EXPECT_FALSE(XmlLoadFile(document, broken.c_str(), error, sizeof error));
    EXPECT_STRNE(error, "");
    EXPECT_FALSE(XmlLoadFile(document, (dir.path / "missing.xml").string().c_str(), error, sizeof error));

    XmlDocument written;
    XmlElement* root = XmlAppendChild(written, "global");
    XmlElement* settings = XmlAppendChild(root, "settings");
    XmlSetAttribute(settings, "version", "1");
    XmlSetAttribute(settings, "port", int32_t{-3});
    XmlSetAttribute(settings, "mask", uint32_t{4294967295u});
    XmlSetAttribute(settings, "gone", "x");
    XmlRemoveAttribute(settings, "gone");
    std::string path = (dir.path / "global.xml").string();
    ASSERT_TRUE(XmlSaveFile(written, path.c_str(), error, sizeof error));

    XmlDocument read;
    ASSERT_TRUE(XmlLoadFile(read, path.c_str(), error, sizeof error));
    XmlElement* readSettings = XmlFirstChild(XmlFirstChild(read, "global"), "settings");
    XmlSection section;
    int32_t port = 0;
    uint32_t mask = 0;
    EXPECT_TRUE(XmlReadInt(section, readSettings, "port", port, XmlRequired));
    EXPECT_TRUE(XmlReadUnsigned(section, readSettings, "mask", mask, XmlRequired));
    EXPECT_EQ(port, -3);
    EXPECT_EQ(mask, 4294967295u);
    EXPECT_FALSE(XmlHasAttribute(readSettings, "gone"));
    EXPECT_EQ(XmlNextSibling(readSettings), nullptr);
    EXPECT_EQ(XmlFirstChild(static_cast<XmlElement*>(nullptr)), nullptr);
}

struct SafeSaveTest : SettingsTest {
    XmlDocument document;
    void SetUp() override {
        SettingsTest::SetUp();
        XmlSetAttribute(XmlAppendChild(XmlAppendChild(document, "global"), "settings"), "units", "metric");
    }
};

TEST_F(SafeSaveTest, ASaveReplacesTheFileAndLeavesNothingBeside) {
    WriteFileText("global.xml", "<old/>");
    char error[XmlErrorLength] = "";
    ASSERT_TRUE(XmlSaveFile(document, "global.xml", error, sizeof error)) << error;
#ifdef _WIN32
    const char* const lineEnd = "\r\n";  // as the library's own text-mode save wrote them
#else
    const char* const lineEnd = "\n";
#endif
    EXPECT_EQ(ReadFileText("global.xml"), std::string("<global>") + lineEnd + "    <settings units=\"metric\"/>" +
                                              lineEnd + "</global>" + lineEnd)
        << "the library's own format";
    EXPECT_FALSE(std::filesystem::exists("global.xml.new"));
}

TEST_F(SafeSaveTest, AFailedStepKeepsTheOldFileAndNamesTheStep) {
    const std::string old = "<global><devices><device serial=\"KEEP\"/></devices></global>\n";
    struct Case {
        FileFault fault;
        size_t bytes;
        const char* step;
    } cases[] = {
        {FileFault::Create, 0, "creation of global.xml.new"},
        {FileFault::WriteAfterBytes, 0, "write"},
        {FileFault::WriteAfterBytes, 20, "write"},
        {FileFault::Flush, 0, "flush"},
        {FileFault::Close, 0, "close"},
        {FileFault::Replace, 0, "replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step + std::string(" after ") + std::to_string(c.bytes));
        for (bool oldFileExists : {true, false}) {
            std::filesystem::remove("global.xml");
            if (oldFileExists) WriteFileText("global.xml", old);
            char error[XmlErrorLength] = "";
            {
                ScopedFileFault fault(c.fault, c.bytes);
                EXPECT_FALSE(XmlSaveFile(document, "global.xml", error, sizeof error));
            }
            EXPECT_NE(std::string(error).find(std::string("at the ") + c.step), std::string::npos) << error;
            EXPECT_EQ(std::filesystem::exists("global.xml"), oldFileExists) << "never a half-written file";
            if (oldFileExists) {
                EXPECT_EQ(ReadFileText("global.xml"), old);
            }
            EXPECT_FALSE(std::filesystem::exists("global.xml.new")) << "the partial file is removed";
        }
    }
}

TEST_F(SafeSaveTest, ADamagedFileIsKeptBesideAsItsNewestCopy) {
    XmlKeepDamagedFile("missing.xml");
    EXPECT_FALSE(std::filesystem::exists("missing.xml.bad"));
    EXPECT_EQ(LoggedSinceOpen(), std::vector<std::string>{}) << "a missing file is no damage";

    const std::string first("<global><dev\0ices", 17);
    WriteFileText("global.xml", first);
    XmlKeepDamagedFile("global.xml");
    EXPECT_EQ(ReadFileText("global.xml.bad"), first);
    EXPECT_EQ(ReadFileText("global.xml"), first) << "the file itself stays";
    EXPECT_TRUE(Logged("0: WARNING: global.xml could not be loaded; it is kept as global.xml.bad"));

    WriteFileText("global.xml", "<cut");
    XmlKeepDamagedFile("global.xml");
    EXPECT_EQ(ReadFileText("global.xml.bad"), "<cut") << "one copy, the newest";

    ResetLogForTests();
    OpenLog(9);
    WriteFileText("global.xml", "<third");
    {
        ScopedFileFault fault(FileFault::Replace);
        XmlKeepDamagedFile("global.xml");
    }
    EXPECT_EQ(ReadFileText("global.xml.bad"), "<cut");
    EXPECT_TRUE(Logged("0: WARNING: global.xml could not be loaded, and keeping a copy of it as global.xml.bad failed"));
}

}  // namespace
