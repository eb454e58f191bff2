// The update check's neutral half: the version texts and their values, the request's URL with
// the registered devices, and the body start gathered over pieces however they arrive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/update_check.h"
#include "app/version.h"
#include "tests/settings/settings_fixture.h"

namespace {

UpdateBodyStart BodyStartOf(const std::vector<std::string>& pieces) {
    UpdateBodyStart start{};
    for (std::string piece : pieces) {
        EXPECT_EQ(OnUpdateResponse(piece.data(), 1, piece.size(), &start), piece.size()) << "every piece taken whole";
    }
    return start;
}

using UpdateCheck = SettingsTest;

TEST_F(UpdateCheck, VersionValues) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"2.6g", 26103},  {"2.6h", 26104}, {"3.0a", 30097},
        {"2.10a", 30103},  // four characters only: minor 10, the own letter kept
        {"<htm", 26103},   // no field read: the own version
        {"2.", 26103},     // the fields the text lacks keep the own version's
        {"1.9z", 19122},
    };
    for (const Case& c : cases) {
        VersionParts version = OwnVersion();
        ReadVersionText(c.text, std::strlen(c.text), version);
        EXPECT_EQ(VersionValue(version), c.value) << c.text;
    }
    EXPECT_EQ(VersionValue(OwnVersion()), 26103u);
}

TEST_F(UpdateCheck, ReadsNoFurtherThanTheLengthItIsGiven) {
    VersionParts version = OwnVersion();
    ReadVersionText("3.5b", 1, version);  // only the "3"
    EXPECT_EQ(version.major, 3u);
    EXPECT_EQ(version.minor, 6u);
    EXPECT_EQ(version.letter, 'g');
}

TEST_F(UpdateCheck, NewerOrNotByTheBodyStart) {
    struct Case {
        std::vector<std::string> pieces;
        bool newer;
        const char* shown;  // major.minor letter when newer
    } cases[] = {
        {{"2.6h"}, true, "2.6h"},
        {{"2.6g"}, false, ""},
        {{"<html><body>Not found</body></html>"}, false, ""},
        {{"3.0a\nrelease notes"}, true, "3.0a"},
        {{"2.10a"}, true, "2.10g"},
        {{"1.9z"}, false, ""},
        // The start of the body, whatever pieces it came in; a later piece's start is no version.
        {{"2.", "6h"}, true, "2.6h"},
        {{"2", ".", "6", "h", "0.1a"}, true, "2.6h"},
        {{"2.6", "g9.9z"}, false, ""},
        {{"", "2.6h"}, true, "2.6h"},
    };
    for (const Case& c : cases) {
        ResetLogForTests();
        OpenLog(9);
        VersionParts newest{};
        const bool newer = IsNewerVersion(BodyStartOf(c.pieces), newest);
        EXPECT_EQ(newer, c.newer) << c.pieces.front();
        EXPECT_EQ(Logged("0: Autoupdater: Running beta version."), !c.newer) << c.pieces.front();
        if (!newer) continue;
        char shown[32];
        std::snprintf(shown, sizeof shown, "%u.%u%c", newest.major, newest.minor, newest.letter);
        EXPECT_STREQ(shown, c.shown);
    }
}

TEST_F(UpdateCheck, BodyStartKeepsTheFirstFourBytes) {
    UpdateBodyStart start = BodyStartOf({"2.6", "h and a long rest of the page", "more"});
    EXPECT_EQ(start.length, 4u);
    EXPECT_EQ(std::string(start.bytes, start.length), "2.6h");
    EXPECT_EQ(BodyStartOf({}).length, 0u);
    // Pieces counted in elements of more than one byte.
    UpdateBodyStart wide{};
    char words[] = "3.0a....";
    EXPECT_EQ(OnUpdateResponse(words, 4, 2, &wide), 8u);
    EXPECT_EQ(std::string(wide.bytes, wide.length), "3.0a");
}

TEST_F(UpdateCheck, UrlNamesTheVersionAndEveryDeviceInListOrder) {
    EXPECT_EQ(BuildUpdateUrl(), std::string(UpdateHost) + "/vorneluxversion?v=2.6g");
    ASSERT_TRUE(Register(3588, "A1"));
    ASSERT_TRUE(Register(1, "B2"));
    ASSERT_TRUE(Register(1732, "C3"));
    SetUpdateHostForTests("http://127.0.0.1:8");
    EXPECT_EQ(BuildUpdateUrl(), "http://127.0.0.1:8/vorneluxversion?v=2.6g&d[]=0x0e04&d[]=0x0001&d[]=0x06c4");
    SetUpdateHostForTests(nullptr);
    EXPECT_EQ(std::string(UpdateHost).rfind("https://", 0), 0u) << "the service is asked over HTTPS";
}

}  // namespace
