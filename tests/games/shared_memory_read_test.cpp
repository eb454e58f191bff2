// The shared-memory source's read of one round, without Win32: each game's pages reach their
// reader, pages that the game's layout does not fit give DataValid 0 and one warning per
// connection, and a Project CARS block of another version shows "Version mismatch".
#include "games/shared_memory_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/main_window.h"
#include "games/connection_ui.h"
#include "games/game_table.h"
#include "tests/games/game_page_fixtures.h"
#include "tests/games/packet_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::pair<uint32_t, std::string>> shownTexts;

const ConnectionUi RecordingUi{
    [](uint32_t id, const char* text) { shownTexts.emplace_back(id, text); }, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

struct SharedMemoryReadTest : ::testing::Test {
    ScopedWorkingDir dir;

    void SetUp() override {
        ResetLogForTests();
        OpenLog(4);
        shownTexts.clear();
        SetConnectionUi(&RecordingUi);
    }

    void TearDown() override {
        SetConnectionUi(nullptr);
        ResetLogForTests();
    }

    static std::vector<std::string> Warnings() {
        std::vector<std::string> lines = ReadFileLines("lastlog.txt");
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.find("WARNING") == std::string::npos; }),
                    lines.end());
        return lines;
    }
};

// A connection's source over the fixture's pages (the Assetto Corsa titles' further pages
// only where given).
SharedMemorySource SourceOf(const char* name, const PacketBytes& page, const AcFixturePages* ac = nullptr) {
    SharedMemorySource source{};
    source.Open = 1;
    source.MappingName = name;
    source.SharedMemoryView = page.data();
    source.SharedMemoryViewSize = page.size();
    if (ac) {
        source.AcStaticView = ac->Static.data();
        source.AcStaticViewSize = ac->Static.size();
        source.AcGraphicsView = ac->Graphics.data();
        source.AcGraphicsViewSize = ac->Graphics.size();
    }
    return source;
}

constexpr float Rpm = 6543.0f;

TEST_F(SharedMemoryReadTest, EachGamesPagesReachItsReader) {
    AcFixturePages ac = LiveAcPages(false, static_cast<int32_t>(Rpm));
    AcFixturePages acc = LiveAcPages(true, static_cast<int32_t>(Rpm));
    const struct {
        uint32_t Id;
        PacketBytes Page;
        const AcFixturePages* Ac;
    } rows[] = {
        {GameIdIRacing, LiveIRacing(Rpm).Build(), nullptr},
        {GameIdRaceRoom, LiveRaceRoomPage(Rpm), nullptr},
        {GameIdAssettoCorsa, ac.Physics, &ac},
        {GameIdAssettoCorsaCompetizione, acc.Physics, &acc},
        {GameIdProjectCars, LiveProjectCarsPage(Rpm), nullptr},
        {GameIdProjectCars2, LiveProjectCars2Page(Rpm), nullptr},
        {GameIdAutomobilista2, LiveProjectCars2Page(Rpm), nullptr},
        {6, [] {  // an rFactor-family block still reaches the plug-in block decoders
             TelemetryRecord block{};
             block.DataValid = 1;
             block.Rpm = Rpm;
             PacketBytes bytes(sizeof block);
             std::memcpy(bytes.Bytes.data(), &block, sizeof block);
             return bytes;
         }(), nullptr},
    };
    for (const auto& row : rows) {
        SharedMemorySource source = SourceOf("name", row.Page, row.Ac);
        TelemetryRecord record = PrefilledRecord();
        record.DataValid = 0;
        ReadSharedMemoryBlock(row.Id, source, record);
        EXPECT_EQ(record.DataValid, 1) << row.Id;
        EXPECT_NEAR(record.Rpm, Rpm, 0.01f) << row.Id;
    }
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(shownTexts.empty());
}

TEST_F(SharedMemoryReadTest, PagesTheLayoutDoesNotFitAreWarnedAboutOncePerConnection) {
    AcFixturePages shortStatic = LiveAcPages(false, 1000);
    shortStatic.Static = shortStatic.Static.Truncated(100);
    AcFixturePages shortGraphics = LiveAcPages(true, 1000);
    shortGraphics.Graphics = shortGraphics.Graphics.Truncated(1488);
    PacketBytes badHeader = LiveIRacing(Rpm).Build();
    badHeader.Put<int32_t>(32, 9);
    const struct {
        uint32_t Id;
        const char* Name;
        PacketBytes Page;
        const AcFixturePages* Ac;
        std::string Warning;
    } rows[] = {
        {GameIdRaceRoom, "$R3E", PacketBytes(4096), nullptr,
         "0: WARNING: Shared memory \"$R3E\" is smaller than the game's layout: 4096 bytes, no data read"},
        {GameIdProjectCars2, "$pcars2$", LiveProjectCarsPage(Rpm), nullptr,
         "0: WARNING: Shared memory \"$pcars2$\" is smaller than the game's layout: 7316 bytes, no data read"},
        {GameIdAssettoCorsa, "acpmf_physics", shortStatic.Physics, &shortStatic,
         "0: WARNING: Shared memory \"acpmf_static\" is smaller than the game's layout: 100 bytes, no data read"},
        {GameIdAssettoCorsaCompetizione, "acpmf_physics", shortGraphics.Physics, &shortGraphics,
         "0: WARNING: Shared memory \"acpmf_graphics\" is smaller than the game's layout: 1488 bytes, no data read"},
        {GameIdIRacing, "Local\\IRSDKMemMapFileName", PacketBytes(64), nullptr,
         "0: WARNING: Shared memory \"Local\\IRSDKMemMapFileName\" is smaller than the game's layout: 64 bytes, no "
         "data read"},
        {GameIdIRacing, "Local\\IRSDKMemMapFileName", badHeader, nullptr,
         "0: WARNING: Shared memory \"Local\\IRSDKMemMapFileName\" holds a header that points beyond its " +
             std::to_string(badHeader.size()) + " bytes, no data read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Warning);
        ResetLogForTests();
        OpenLog(4);
        for (int connection = 0; connection < 2; ++connection) {
            SharedMemorySource source = SourceOf(row.Name, row.Page, row.Ac);
            for (int round = 0; round < 3; ++round) {
                TelemetryRecord record = LivePrefilledRecord();
                TelemetryRecord expected = NotLive(record);
                ReadSharedMemoryBlock(row.Id, source, record);
                EXPECT_TRUE(SameBytes(record, expected));
            }
        }
        EXPECT_EQ(Warnings(), std::vector<std::string>(2, row.Warning)) << "one line per connection";
    }
}

TEST_F(SharedMemoryReadTest, AnotherProjectCarsVersionShowsVersionMismatchAtEveryRead) {
    PacketBytes page = LiveProjectCarsPage(Rpm);
    page.Put<uint32_t>(0, 6);
    SharedMemorySource source = SourceOf("$pcars$", page);
    for (int round = 0; round < 3; ++round) {
        TelemetryRecord record = PrefilledRecord();
        record.DataValid = 1;
        ReadSharedMemoryBlock(GameIdProjectCars, source, record);
        EXPECT_EQ(record.DataValid, 0);
    }
    EXPECT_EQ(shownTexts, (std::vector<std::pair<uint32_t, std::string>>(3, {IdcStatus, "Version mismatch"})));
    EXPECT_TRUE(Warnings().empty());
}

}  // namespace
