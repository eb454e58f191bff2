// The matching rules of game detection over plain process lists: the prefix rule, snapshot
// order before table order, case, the default when nothing matches, and the OMSI folder test.
#include "games/game_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<uint32_t, std::string> executablePaths;  // process id -> full path; absent: unreadable
int pathReads = 0;

bool ReadPath(uint32_t processId, char* path, size_t size) {
    ++pathReads;
    auto found = executablePaths.find(processId);
    if (found == executablePaths.end()) return false;
    std::snprintf(path, size, "%s", found->second.c_str());
    return true;
}

std::vector<RunningProcess> Processes(const std::vector<std::string>& names) {
    std::vector<RunningProcess> processes;
    uint32_t id = 100;
    for (const std::string& name : names) {
        RunningProcess process{};
        process.ProcessId = id++;
        std::snprintf(process.ExeName, sizeof process.ExeName, "%s", name.c_str());
        processes.push_back(process);
    }
    return processes;
}

struct GameDetectionTest : ::testing::Test {
    void SetUp() override {
        BuildGameTable();
        executablePaths.clear();
        pathReads = 0;
    }
    void TearDown() override { FreeGameTable(); }

    GameMatch Match(const std::vector<std::string>& names) {
        return MatchRunningGame(Processes(names), ReadPath);
    }
};

struct MatchCase {
    std::vector<std::string> processes;
    const char* expectedGame;  // display name; null: no supported game
    const char* matchedName;
};

TEST_F(GameDetectionTest, FindsTheFirstRunningGameByItsExecutableName) {
    const MatchCase cases[] = {
        {{"explorer.exe", "rfactor.exe"}, "rFactor", "rfactor.exe"},
        {{"RFACTOR.EXE"}, "rFactor", "rfactor.exe"},  // names are lower-cased first
        {{"EuroTrucks2.exe"}, "Euro Truck Simulator 2", "eurotrucks2.exe"},
        {{"pcars64.exe"}, "Project C.A.R.S.", "pcars64.exe"},  // the second of several names
        {{"rfpro_dx11_x64.exe"}, "rFactor PRO", "rfpro_dx11_x64.exe"},
        {{"x-motor racing.exe"}, "X-Motor Racing", "x-motor racing.exe"},
        // A process name that a record's name begins with matches it, the first in table order.
        {{"acs"}, "Assetto Corsa", "acs.exe"},
        {{"ams"}, "Automobilista", "ams.exe"},
        {{"ams2"}, "Automobilista 2", "ams2.exe"},
        {{"rfactorp"}, "rFactor PRO", "rfactorpro.exe"},
        {{"f1_2019_"}, "F1 2019", "f1_2019_dx12.exe"},
        // Snapshot order decides over table order.
        {{"simracewaygame.exe", "amtrucks.exe"}, "SimRaceWay", "simracewaygame.exe"},
        {{"lfs.exe", "beamng.drive.exe"}, "Live For Speed", "lfs.exe"},
        // A record's name never matches a longer process name.
        {{"rfactor.exe.bak", "lfs.exe2", "gtr2.exe "}, nullptr, nullptr},
        {{"svchost.exe", "winedevice.exe"}, nullptr, nullptr},
        {{}, nullptr, nullptr},
        // An empty name would be a prefix of every name, the default record's empty one too.
        {{""}, nullptr, nullptr},
        {{"", "gsc.exe"}, "Game Stock Car", "gsc.exe"},
    };
    for (const MatchCase& c : cases) {
        std::string label = c.processes.empty() ? "(none)" : c.processes.front();
        GameMatch match = Match(c.processes);
        if (!c.expectedGame) {
            EXPECT_EQ(match.Record, nullptr) << label << " matched " << match.Record->DisplayName;
            continue;
        }
        ASSERT_NE(match.Record, nullptr) << label;
        EXPECT_STREQ(match.Record->DisplayName, c.expectedGame) << label;
        EXPECT_STREQ(match.MatchedName, c.matchedName) << label;
        ASSERT_LT(match.TableIndex, GameTable.size());
        EXPECT_EQ(GameTable[match.TableIndex], match.Record) << label;
    }
    EXPECT_EQ(pathReads, 0) << "only omsi.exe needs its folder";
}

struct OmsiCase {
    const char* path;  // null: the path cannot be read
    uint32_t expectedId;
};

TEST_F(GameDetectionTest, OmsiFromAFolderEndingInTwoIsOmsi2) {
    const OmsiCase cases[] = {
        {"C:\\Games\\OMSI 2\\omsi.exe", GameIdOmsi2},
        {"D:\\Bus2\\OMSI.EXE", GameIdOmsi2},
        {"C:\\Games\\OMSI\\omsi.exe", GameIdOmsi},
        {"C:\\Games\\OMSI 2 backup\\omsi.exe", GameIdOmsi},
        {"C:\\2\\x\\omsi.exe", GameIdOmsi},
        {"omsi.exe", GameIdOmsi},  // no folder at all
        {"", GameIdOmsi},
        {nullptr, GameIdOmsi},  // unreadable: the first of the two
    };
    for (const OmsiCase& c : cases) {
        executablePaths.clear();
        if (c.path) executablePaths[100] = c.path;
        GameMatch match = Match({"Omsi.exe"});
        ASSERT_NE(match.Record, nullptr) << (c.path ? c.path : "(unreadable)");
        EXPECT_EQ(match.Record->Id, c.expectedId) << (c.path ? c.path : "(unreadable)");
    }
}

TEST_F(GameDetectionTest, TheOmsiTestLooksAtThatProcessOnly) {
    executablePaths[100] = "C:\\Games\\OMSI\\omsi.exe";
    executablePaths[101] = "C:\\Games\\OMSI 2\\omsi.exe";
    EXPECT_EQ(Match({"omsi.exe", "omsi.exe"}).Record->Id, GameIdOmsi);
    executablePaths[100] = "C:\\Games\\OMSI 2\\omsi.exe";
    EXPECT_EQ(Match({"omsi.exe", "omsi.exe"}).Record->Id, GameIdOmsi2);
}

TEST_F(GameDetectionTest, AnOverlongProcessNameIsCutToItsField) {
    std::vector<RunningProcess> processes = Processes({"gsc.exe"});
    std::memset(processes[0].ExeName, 'a', sizeof processes[0].ExeName);  // no terminator
    EXPECT_EQ(MatchRunningGame(processes, ReadPath).Record, nullptr);
}

}  // namespace
