// The set-up wizard under Wine on temporary folder trees: the game folders, the program folder
// with its "additional" tree and the documents folder are the test's own, the message boxes and
// the folder browser are scripted, and the file calls are the real ones unless a test makes one
// of them fail.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/log.h"
#include "app/main_window_win.h"
#include "games/game_table.h"
#include "games/setup_wizard.h"
#include "tests/games/setup_script.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main_window.h"
#include "tests/support/window_screenshot.h"

namespace fs = std::filesystem;

namespace {

std::string CopyQuestion(const std::string& game) {
    return "Do you want to setup " + game +
           " for Vornelux?\r\n\r\nChoosing 'Yes' will copy the Vornelux plugin into the game directory.";
}

std::string EditQuestion(const std::string& game) {
    return "Do you want to setup " + game +
           " for Vornelux?\r\n\r\nChoosing 'Yes' will enable the Vornelux needed settings in-game.";
}

std::string Summary(const std::string& list) {
    return "Finished looking for games supported by Vornelux.\r\n\r\nGames found without config or plugin needs:\r\n" +
           list +
           "\r\n\r\nDo you need to rerun the detection in a different folder?\r\n\r\nChoosing 'No' will stop "
           "detection and\r\nyou can continue using Vornelux";
}

const char* const CopyRefused = "Game was not setup, insufficient rights to copy plugins files.";
const char* const FolderRefused = "Game was not setup, insufficient rights to make directory for plugin.";

struct SetupWizard : ::testing::Test {
    ScopedWorkingDir dir;
    SetupScript script;
    fs::path games = dir.dir.path / "games";
    fs::path program = dir.dir.path / "program";
    fs::path documents = dir.dir.path / "documents";

    void SetUp() override {
        ResetLogForTests();
        OpenLog(9);
        BuildGameTable();
        NoSetupGameList[0] = '\0';
        for (const fs::path& folder : {games, program, documents}) fs::create_directories(folder);
        script.browsedFolder = WindowsPath(games);
        script.documentsFolder = WindowsPath(documents);
        script.programFolder = WindowsPath(program);
    }
    void TearDown() override {
        FreeGameTable();
        ResetLogForTests();
    }

    static fs::path Make(const fs::path& file, const std::string& text = "") {
        fs::create_directories(file.parent_path());
        WriteFileText(file, text);
        return file;
    }
    fs::path Plugin(const std::string& relative, const std::string& text) {
        return Make(program / "additional" / relative, text);
    }
    void Scan(const fs::path& folder) { ScanFolderForGames(WindowsPath(folder).c_str()); }

    // The games named in the copy questions, in order.
    std::vector<std::string> CopyQuestionsFor(const std::vector<std::string>& names) const {
        std::vector<std::string> asked;
        for (const ShownBox& box : script.boxes) {
            for (const std::string& name : names) {
                if (box.text == CopyQuestion(name)) asked.push_back(name);
            }
        }
        return asked;
    }
    size_t Count(const std::string& text) const {
        const std::vector<std::string> texts = script.Texts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }
    bool Shown(const std::string& text) const { return Count(text) > 0; }
};

// ---- finding games

TEST_F(SetupWizard, AOneNameGameIsSetUpInEveryFolderASeveralNameGameOncePerRun) {
    Plugin("rFactor plugin\\VorneluxPlugin.dll", "rf");
    for (const char* folder : {"a", "b"}) fs::create_directories(games / folder / "plugins");
    Make(games / "a" / "rFactor.exe");
    Make(games / "b" / "RFACTOR.EXE");
    Make(games / "c" / "dirt3.exe");
    Make(games / "d" / "dirt3_game.exe");
    Make(documents / "My Games" / "DiRT3" / "hardware_settings_config.xml", "<config><motion/></config>");
    int summaries = 0;
    script.answer = [&](const ShownBox& box) {
        if (box.caption == FinishedCaption) return ++summaries == 1 ? AnswerYes : AnswerNo;
        return DefaultAnswer(box);
    };

    ConfigureGames();

    EXPECT_EQ(summaries, 2) << "the first closing Yes ran the wizard again";
    EXPECT_EQ(CopyQuestionsFor({"rFactor"}).size(), 4u) << "both folders, in both runs";
    EXPECT_EQ(Count(EditQuestion("DiRT 3")), 1u) << "the second folder and the second run no longer ask";
    for (const char* folder : {"a", "b"}) EXPECT_EQ(ReadFileText(games / folder / "plugins" / "VorneluxPlugin.dll"), "rf");
}

TEST_F(SetupWizard, OmsiAndOmsi2AreToldApartByTheFoldersLastCharacter) {
    Plugin("Omnibus Simulator\\Vornelux.dll", "omsi");
    Plugin("Omnibus Simulator\\Vornelux.cfg", "omsi cfg");
    Plugin("Omnibus Simulator\\Other.dll", "not ours");
    Plugin("Omnibus Simulator 2\\Vornelux.dll", "omsi 2");
    struct Case {
        const char* folder;
        std::vector<std::string> games;
    } cases[] = {{"OMSI 2", {"OMSI 2"}}, {"OMSI", {"OMSI"}}, {"Bus1", {"OMSI", "OMSI 2"}}, {"Bus0", {"OMSI", "OMSI 2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        script.boxes.clear();
        const fs::path tree = dir.dir.path / (std::string("tree ") + c.folder);
        Make(tree / c.folder / "Omsi.exe");
        fs::create_directories(tree / c.folder / "plugins");
        Scan(tree);
        EXPECT_EQ(CopyQuestionsFor({"OMSI", "OMSI 2"}), c.games);
    }
    const fs::path plugins = dir.dir.path / "tree OMSI" / "OMSI" / "plugins";
    EXPECT_EQ(ReadFileText(plugins / "Vornelux.dll"), "omsi");
    EXPECT_EQ(ReadFileText(plugins / "Vornelux.cfg"), "omsi cfg");
    EXPECT_FALSE(fs::exists(plugins / "Other.dll")) << "only the files the source names";
    EXPECT_EQ(ReadFileText(dir.dir.path / "tree OMSI 2" / "OMSI 2" / "plugins" / "Vornelux.dll"), "omsi 2");
}

TEST_F(SetupWizard, ReparsePointsAndFoldersWhoseListingWouldNotFitAreNotSearched) {
    script.calls.ListFolder = [](const std::string& pattern, std::vector<FolderEntry>& entries) {
        if (!PlatformSetupCalls.ListFolder(pattern, entries)) return false;
        for (FolderEntry& entry : entries) entry.reparsePoint = entry.name == "linked";
        return true;
    };
    Make(games / "linked" / "beamng.drive.exe");
    const fs::path deep = games / "deep";
    const size_t base = WindowsPath(deep).size() + 1;
    ASSERT_LT(base, 200u);
    const fs::path fits = deep / std::string(257 - base, 'f');     // "<folder>\*" takes 259 characters
    const fs::path tooLong = deep / std::string(258 - base, 't');  // and here 260
    ASSERT_EQ(WindowsPath(fits).size(), 257u);
    Make(fits / "iracingsim.exe");
    Make(tooLong / "gtr.exe");

    Scan(games);

    EXPECT_STREQ(NoSetupGameList, "\r\niRacing");
}

TEST_F(SetupWizard, FindFileRecursiveMatchesTheWholeNameOnly) {
    Make(documents / "a" / "ror.cfg.bak");
    Make(documents / "b" / "myror.cfg");
    Make(documents / "b" / "ror.cfg2");
    Make(documents / "c" / "d" / "RoR.CFG");
    char found[SetupPathLength] = "";
    FindFileRecursive((WindowsPath(documents) + "\\").c_str(), "ror.cfg", found);
    EXPECT_EQ(std::string(found), WindowsPath(documents / "c" / "d" / "RoR.CFG"));

    char untouched[SetupPathLength] = "as it was";
    FindFileRecursive(WindowsPath(documents).c_str(), "hardware_settings_config.xml", untouched);
    EXPECT_STREQ(untouched, "as it was");
}

// ---- the dialogue

TEST_F(SetupWizard, TheSummaryListsTheGamesWithoutSetUpOncePerRun) {
    Make(games / "BeamNG" / "BeamNG.drive.exe");
    int summaries = 0;
    script.answer = [&](const ShownBox& box) {
        if (box.caption == FinishedCaption) return ++summaries == 1 ? AnswerYes : AnswerNo;
        return DefaultAnswer(box);
    };

    EXPECT_EQ(ConfigureGames(), AnswerNo);

    const std::vector<ShownBox> expected = {
        {"Do you know the location of your installed games?\r\n\r\nWhen choosing \"NO\" the complete system will be "
         "searched, this will take longer depending on the size of your disks.\r\n\r\nAlso, choose \"YES\" if you "
         "only want to setup a single game.\r\n\r\nRerun this setup for multiple directories if needed.",
         "Configuring games", BoxYesNo | BoxIconQuestion},
        {Summary("\r\nBeamNG"), FinishedCaption, BoxYesNo | BoxIconQuestion},
    };
    ASSERT_EQ(script.boxes.size(), 4u);
    for (size_t i = 0; i < script.boxes.size(); ++i) {
        EXPECT_EQ(script.boxes[i].text, expected[i % 2].text) << i;
        EXPECT_EQ(script.boxes[i].caption, expected[i % 2].caption) << i;
        EXPECT_EQ(script.boxes[i].style, expected[i % 2].style) << i;
    }
}

TEST_F(SetupWizard, SeveralGamesWithoutSetUpAreListedOnePerLine) {
    Make(games / "x" / "iracingsim64.exe");
    Make(games / "y" / "nks.exe");
    Make(games / "y" / "unknown.exe");
    ConfigureGames();
    const std::string list = NoSetupGameList;
    EXPECT_TRUE(list == "\r\niRacing\r\nnetKar PRO" || list == "\r\nnetKar PRO\r\niRacing") << list;
    EXPECT_TRUE(Shown(Summary(list)));
}

TEST_F(SetupWizard, NoFolderChosenIsReportedAndNothingSearched) {
    Make(games / "beamng.drive.exe");
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        script.boxes.clear();
        script.browseChoosesFolder = chosen;
        script.browsedFolder = chosen ? "" : WindowsPath(games);  // chosen, but without a path
        ConfigureGames();
        EXPECT_EQ(script.Captions(), (std::vector<std::string>{"Configuring games", "Cannot continue setting up games",
                                                               FinishedCaption}));
        ASSERT_EQ(script.boxes.size(), 3u);
        EXPECT_EQ(script.boxes[1].text, "Invalid or no folder specified.\r\nNo games were setup!");
        EXPECT_EQ(script.boxes[1].style, BoxOk | BoxIconError);
        EXPECT_EQ(script.boxes[2].text, Summary("(none)"));
    }
}

TEST_F(SetupWizard, TheWholePcMeansEveryFixedDriveAndNoneWhenNotConfirmed) {
    const fs::path fixed = dir.dir.path / "fixed";
    const fs::path removable = dir.dir.path / "removable";
    Make(fixed / "BeamNG" / "beamng.drive.exe");
    Make(removable / "iRacing" / "iracingsim.exe");
    const std::string fixedRoot = WindowsPath(fixed) + "\\";
    script.driveList = fixedRoot + '\0' + WindowsPath(removable) + "\\" + '\0';
    script.fixedDrives = {fixedRoot};
    for (bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        script.boxes.clear();
        script.answer = [confirmed](const ShownBox& box) {
            if (box.caption == "Configuring games") return AnswerNo;
            if (box.caption == "Scanning complete PC") return confirmed ? AnswerYes : AnswerNo;
            return DefaultAnswer(box);
        };
        ConfigureGames();
        ASSERT_EQ(script.boxes.size(), 3u);
        EXPECT_EQ(script.boxes[1].caption, "Scanning complete PC");
        EXPECT_EQ(script.boxes[1].style, BoxYesNo | BoxIconInformation);
        EXPECT_EQ(script.boxes[2].text, Summary(confirmed ? "\r\nBeamNG" : "(none)"));
    }
    EXPECT_TRUE(Logged("5: " + fixedRoot));
}

TEST_F(SetupWizard, TheProjectCarsGamesGetInstructions) {
    Make(games / "p1" / "pCARS64.exe");
    Make(games / "p2" / "pcars2avx.exe");
    Make(games / "a2" / "AMS2AVX.exe");
    Scan(games);
    std::vector<std::string> instructions;
    for (const ShownBox& box : script.boxes) {
        EXPECT_EQ(box.caption, "Game found");
        EXPECT_EQ(box.style, BoxOk | BoxIconInformation);
        instructions.push_back(box.text);
    }
    std::sort(instructions.begin(), instructions.end());
    ASSERT_EQ(instructions.size(), 3u);
    EXPECT_EQ(instructions[0], "Found Automobilista 2\r\n\r\nConfigure AMS2 to use the Project CARS 2 format shared "
                               "memory\r\n\r\n");
    EXPECT_EQ(instructions[1].rfind("Found Project C.A.R.S.\r\n\r\nEnable the shared memory option under\r\n", 0), 0u);
    EXPECT_EQ(instructions[2].rfind("Found Project C.A.R.S. 2\r\n\r\nGo the the 'SYSTEM' settings", 0), 0u);
}

// ---- copying plug-ins

TEST_F(SetupWizard, PluginsAreCopiedOverTheOldOnesAndOnlyWhenTheUserSaysYes) {
    Plugin("Kart Racing PRO\\proxy.dlo", "new proxy");
    Plugin("RichardBurnsRally\\Plugins\\nested.dll", "a folder, not copied");
    Plugin("RichardBurnsRally\\rbr.dll", "rbr");
    Plugin("RichardBurnsRally\\rbr.ini", "ini");
    const fs::path kart = games / "Kart Racing Pro";
    Make(kart / "kart.exe");
    Make(kart / "plugins" / "proxy.dlo", "old proxy, longer than the new one");
    Make(games / "RBR" / "RichardBurnsRally_SSE.exe");

    Scan(games);

    EXPECT_EQ(ReadFileText(kart / "plugins" / "proxy.dlo"), "new proxy");
    EXPECT_EQ(ReadFileText(games / "RBR" / "rbr.dll"), "rbr") << "into the game folder itself";
    EXPECT_EQ(ReadFileText(games / "RBR" / "rbr.ini"), "ini");
    EXPECT_FALSE(fs::exists(games / "RBR" / "Plugins"));
    EXPECT_EQ(script.boxes.size(), 2u) << "a question each, and nothing to report";

    script.answer = [](const ShownBox&) { return AnswerNo; };
    Make(kart / "plugins" / "proxy.dlo", "kept");
    Scan(kart);
    EXPECT_EQ(ReadFileText(kart / "plugins" / "proxy.dlo"), "kept");
}

TEST_F(SetupWizard, TheTruckSimulatorsGetTheirPluginFolderMadeBeforeTheQuestion) {
    Plugin("ETS2 Plugin\\VorneluxPlugin_telemetry_x64.dll", "scs");
    Plugin("ETS2 Plugin\\VorneluxPluginExtra.txt", "extra");
    Plugin("ETS2 Plugin\\readme.txt", "not ours");
    const fs::path bin = games / "Euro Truck Simulator 2" / "bin" / "win_x64";
    Make(bin / "eurotrucks2.exe");
    bool folderBeforeQuestion = false;
    script.answer = [&](const ShownBox& box) {
        if (box.text == CopyQuestion("Euro Truck Simulator 2")) folderBeforeQuestion = fs::is_directory(bin / "plugins");
        return DefaultAnswer(box);
    };

    Scan(games);

    EXPECT_TRUE(folderBeforeQuestion);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{CopyQuestion("Euro Truck Simulator 2")});
    EXPECT_EQ(ReadFileText(bin / "plugins" / "VorneluxPlugin_telemetry_x64.dll"), "scs");
    EXPECT_EQ(ReadFileText(bin / "plugins" / "VorneluxPluginExtra.txt"), "extra");
    EXPECT_FALSE(fs::exists(bin / "plugins" / "readme.txt"));
}

TEST_F(SetupWizard, ACopyRefusedForLackOfRightsGoesTheElevatedRouteAndIsReportedWhenThatFails) {
    static std::vector<FileCopy> elevated;
    static bool elevationSucceeds = false;
    static std::string refusedDestination;
    elevated.clear();
    script.calls.CopyFileOver = [](const FileCopy& copy) {
        return copy.to == refusedDestination ? FileStep::NoRights : PlatformSetupCalls.CopyFileOver(copy);
    };
    script.calls.ElevatedCopy = [](const std::vector<FileCopy>& copies) {
        elevated = copies;
        return elevationSucceeds;
    };
    Plugin("rFactor2 plugin\\VorneluxPlugin.dll", "32");
    Plugin("rFactor2 plugin\\VorneluxPlugin_x64.dll", "64");
    const fs::path plugins = games / "rFactor 2" / "plugins";
    Make(games / "rFactor 2" / "rFactor2.exe");
    refusedDestination = WindowsPath(Make(plugins / "VorneluxPlugin_x64.dll", "old"));

    Scan(games);

    EXPECT_EQ(ReadFileText(plugins / "VorneluxPlugin.dll"), "32") << "the first copy had the rights";
    EXPECT_EQ(ReadFileText(plugins / "VorneluxPlugin_x64.dll"), "old");
    ASSERT_EQ(elevated.size(), 1u);
    EXPECT_EQ(elevated[0].from, WindowsPath(program / "additional" / "rFactor2 plugin" / "VorneluxPlugin_x64.dll"));
    EXPECT_EQ(elevated[0].to, WindowsPath(plugins / "VorneluxPlugin_x64.dll"));
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{CopyQuestion("rFactor 2"), CopyQuestion("rFactor 2"),
                                                        CopyRefused}));
    EXPECT_EQ(script.boxes.back().caption, "Unable to copy plugin");
    EXPECT_EQ(script.boxes.back().style, BoxOk | BoxIconError);

    script.boxes.clear();
    elevationSucceeds = true;
    Scan(games);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{CopyQuestion("rFactor 2"), CopyQuestion("rFactor 2")}));
}

TEST_F(SetupWizard, AMissingPluginOrAFolderThatCannotTakeItIsReportedAsNotSetUp) {
    Plugin("Kart Racing PRO\\proxy.dlo", "proxy");
    Make(games / "rFactor" / "rfactor.exe");
    Make(games / "Kart" / "kart.exe");  // and no "plugins" folder to copy into

    Scan(games);

    const std::string notFound =
        "Plugin not found, game was not setup:\r\n" +
        WindowsPath(program / "additional" / "rFactor plugin" / "VorneluxPlugin.dll");
    const std::string notCopied =
        "Game was not setup, the plugin files could not be copied to:\r\n" + WindowsPath(games / "Kart" / "plugins");
    EXPECT_TRUE(Shown(notFound));
    EXPECT_FALSE(Shown(CopyQuestion("rFactor"))) << "nothing to ask about";
    EXPECT_TRUE(Shown(CopyQuestion("Kart Racing Pro")));
    EXPECT_TRUE(Shown(notCopied));
    EXPECT_FALSE(fs::exists(games / "Kart" / "plugins"));
}

TEST_F(SetupWizard, APluginFolderRefusedForLackOfRightsGoesTheElevatedRoute) {
    static bool elevationSucceeds = false;
    static int elevatedCalls = 0;
    script.calls.MakeFolder = [](const std::string&) { return FileStep::NoRights; };
    script.calls.ElevatedMakeFolder = [](const std::string& path) {
        ++elevatedCalls;
        return elevationSucceeds && PlatformSetupCalls.MakeFolder(path) == FileStep::Done;
    };
    Plugin("ETS2 Plugin\\VorneluxPlugin_telemetry_x64.dll", "scs");
    const fs::path ats = games / "ATS" / "bin" / "win_x64";
    Make(ats / "amtrucks.exe");

    Scan(games);
    EXPECT_EQ(elevatedCalls, 1);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{
                                  FolderRefused, CopyQuestion("American Truck Simulator"),
                                  "Game was not setup, the plugin files could not be copied to:\r\n" +
                                      WindowsPath(ats / "plugins")}));

    script.boxes.clear();
    elevationSucceeds = true;
    Scan(games);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{CopyQuestion("American Truck Simulator")});
    EXPECT_EQ(ReadFileText(ats / "plugins" / "VorneluxPlugin_telemetry_x64.dll"), "scs");
}

TEST_F(SetupWizard, ACopyWhosePathsDoNotFitIsRefusedNotCut) {
    Plugin("Kart Racing PRO\\proxy.dlo", "proxy");
    const fs::path deep = games / "deep";
    const size_t base = WindowsPath(deep).size() + 1;
    // The game folder fits, "<folder>\plugins" too, "<folder>\plugins\proxy.dlo" does not.
    const fs::path kart = deep / std::string(250 - base, 'k');
    Make(kart / "kart.exe");
    fs::create_directories(kart / "plugins");

    Scan(games);

    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Game was not setup, the plugin files could not be copied to:\r\n" +
                                                       WindowsPath(kart / "plugins")});
    EXPECT_TRUE(fs::is_empty(kart / "plugins"));
}

TEST_F(SetupWizard, TheShellsOwnFileOperationCopiesOverwritesAndMakesFolders) {
    const fs::path from = dir.dir.path / "from";
    Make(from / "a.dll", "a");
    Make(from / "b.dll", "b");
    const fs::path to = dir.dir.path / "to" / "plugins";
    Make(to / "b.dll", "old b");
    const fs::path fresh = dir.dir.path / "fresh" / "plugins";
    fs::create_directories(fresh.parent_path());

    EXPECT_TRUE(PlatformSetupCalls.ElevatedCopy({{WindowsPath(from / "a.dll"), WindowsPath(to / "a.dll")},
                                                 {WindowsPath(from / "b.dll"), WindowsPath(to / "b.dll")}}));
    EXPECT_EQ(ReadFileText(to / "a.dll"), "a");
    EXPECT_EQ(ReadFileText(to / "b.dll"), "b");
    EXPECT_TRUE(PlatformSetupCalls.ElevatedCopy({{WindowsPath(from / "a.dll"), WindowsPath(fresh / "a.dll")}}))
        << "the destination folder is made";
    EXPECT_EQ(ReadFileText(fresh / "a.dll"), "a");

    const fs::path made = dir.dir.path / "made" / "plugins";
    fs::create_directories(made.parent_path());
    EXPECT_TRUE(PlatformSetupCalls.ElevatedMakeFolder(WindowsPath(made)));
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(fs::is_empty(made));
    EXPECT_FALSE(PlatformSetupCalls.ElevatedCopy({{WindowsPath(from / "missing.dll"), WindowsPath(to / "m.dll")}}));
}

TEST_F(SetupWizard, TheBuiltProgramFolderHoldsThePluginsWhereTheWizardLooks) {
    const char* built = std::getenv("VORNELUX_PROGRAM_FOLDER");
    ASSERT_NE(built, nullptr);
    script.programFolder = WindowsPath(built);
    const fs::path additional = fs::path(built) / "additional";
    const fs::path ets2 = games / "ETS2" / "bin" / "win_x64";
    Make(ets2 / "eurotrucks2.exe");
    Make(games / "Kart" / "kart.exe");
    fs::create_directories(games / "Kart" / "plugins");
    Make(games / "rFactor Pro" / "rFpro_x64.exe");
    fs::create_directories(games / "rFactor Pro" / "plugins");

    Scan(games);

    EXPECT_EQ(ReadFileText(ets2 / "plugins" / "VorneluxPlugin_telemetry_x64.dll"),
              ReadFileText(additional / "ETS2 Plugin" / "VorneluxPlugin_telemetry_x64.dll"));
    EXPECT_EQ(ReadFileText(games / "Kart" / "plugins" / "proxy.dlo"),
              ReadFileText(additional / "Kart Racing PRO" / "proxy.dlo"));
    EXPECT_EQ(ReadFileText(games / "rFactor Pro" / "plugins" / "VorneluxPlugin_x64.dll"),
              ReadFileText(additional / "rFactorPro plugin" / "VorneluxPlugin_x64.dll"));
    EXPECT_GT(fs::file_size(games / "Kart" / "plugins" / "proxy.dlo"), 1000u);
    // The program ships no 32-bit rFactor Pro plug-in; the user is told so.
    EXPECT_TRUE(Shown("Plugin not found, game was not setup:\r\n" + WindowsPath(built) +
                      "\\additional\\rFactorPro plugin\\VorneluxPlugin.dll"));
}

// ---- configuration edits through the scan

TEST_F(SetupWizard, PlayerFilesOfTheGameFolderOrTheDocumentsAreSwitchedOn) {
    const std::string off = "[ Options ]\r\nwrite shared memory=\"0\"\r\nName=\"x\"\r\n";
    const std::string on = "[ Options ]\r\nWrite Shared Memory=\"1\"\r\nName=\"x\"\r\n";
    Make(games / "GTR2" / "GTR2.exe");
    const fs::path driver = Make(games / "GTR2" / "UserData" / "Driver" / "Driver.PLR", off);
    const fs::path already = Make(games / "GTR2" / "UserData" / "Other" / "other.plr", on);
    const fs::path locked = Make(games / "GTR2" / "UserData" / "Locked" / "locked.plr", off);
    const fs::path notPlayer = Make(games / "GTR2" / "UserData" / "notes.txt", off);
    // Held open without sharing, as a running game may hold it.
    HANDLE held = CreateFileA(locked.string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Make(games / "Race07" / "Race_Steam.exe");
    const fs::path race = Make(documents / "SimBin" / "RACE 07" / "UserData" / "me" / "me.plr", off);

    Scan(games);
    CloseHandle(held);

    EXPECT_EQ(ReadFileText(driver), on);
    EXPECT_EQ(ReadFileText(already), on);
    EXPECT_EQ(ReadFileText(locked), off);
    EXPECT_EQ(ReadFileText(notPlayer), off);
    EXPECT_EQ(ReadFileText(race), on);
    EXPECT_EQ(Count(EditQuestion("GTR2")), 1u) << "none for the file that is on already";
    EXPECT_EQ(Count(EditQuestion("Race 07 (series)")), 1u);
    EXPECT_EQ(Count("Not enough permissions to open player config file."), 1u);
}

TEST_F(SetupWizard, APlayerFileWhosePathDoesNotFitIsReportedAndLeftAlone) {
    const std::string off = "Write Shared Memory=\"0\"\r\n";
    Make(games / "GTR2" / "GTR2.exe");
    const fs::path folder = games / "GTR2" / "UserData";
    const size_t base = WindowsPath(folder).size() + 1;
    ASSERT_LT(base, 240u);
    // The folder's listing fits; the file's own path takes 260 characters.
    const fs::path tooLong = Make(folder / (std::string(260 - base - 4, 'p') + ".plr"), off);
    ASSERT_EQ(WindowsPath(tooLong).size(), 260u);

    Scan(games);

    EXPECT_EQ(ReadFileText(tooLong), off);
    ASSERT_EQ(script.Texts(), std::vector<std::string>{"Not enough permissions to open player config file."});
    EXPECT_EQ(script.boxes[0].caption, "Error opening file");
    EXPECT_EQ(script.boxes[0].style, BoxOk | BoxIconError);
}

TEST_F(SetupWizard, LiveForSpeedAndRigsOfRodsGetTheirOutGaugeLines) {
    Make(games / "LFS" / "LFS.exe");
    const fs::path cfg = Make(games / "LFS" / "cfg.txt", "Skin 1\r\nOutGauge Mode 0\r\n");
    Make(games / "RoR" / "RoR.exe");
    const fs::path ror = Make(documents / "Rigs of Rods 0.4" / "config" / "RoR.cfg", "Screen=1\nOutGauge Mode=0");

    Scan(games);

    EXPECT_EQ(ReadFileText(cfg), "Skin 1\r\nOutGauge Mode 1\r\nOutGauge Delay 1\r\nOutGauge IP 127.0.0.1\r\n"
                                 "OutGauge Port 30000\r\nOutGauge ID 0\r\n");
    EXPECT_EQ(ReadFileText(ror), "Screen=1\r\nOutGauge Mode=1\r\nOutGauge Delay=1\r\nOutGauge IP=127.0.0.1\r\n"
                                 "OutGauge Port=30000\r\nOutGauge ID=0\r\n");

    fs::remove(ror);
    script.boxes.clear();
    Scan(games / "RoR");
    EXPECT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, "Could not setup settings for game.");
    EXPECT_EQ(script.boxes[0].caption, "Rigs of Rods");
}

TEST_F(SetupWizard, CodemastersSettingsAreFoundBelowMyGamesAndEdited) {
    Make(games / "DR2" / "dirtrally2.exe");
    const fs::path xml = Make(documents / "My Games" / "DiRT Rally 2.0" / "hardwaresettings" /
                                  "hardware_settings_config.xml",
                              "<config><motion_platform><udp enabled=\"false\"/></motion_platform></config>");
    Make(games / "F1" / "F1_2019_dx12.exe");                         // no "My Games\F1 2019"
    Make(games / "GRID2" / "grid2.exe");                             // a folder without the file
    fs::create_directories(documents / "My Games" / "GRID 2");

    Scan(games);

    EXPECT_EQ(ReadFileText(xml),
              "<config>\r\n    <motion_platform>\r\n        <udp enabled=\"true\" ip=\"127.0.0.1\" port=\"30500\" "
              "extradata=\"3\"/>\r\n    </motion_platform>\r\n    <led_display nativeSupport=\"false\" "
              "fanatecNativeSupport=\"false\" sliProNativeSupport=\"false\"/>\r\n</config>\r\n");
    EXPECT_TRUE(Shown(EditQuestion("DiRT Rally 2.0")));
    EXPECT_TRUE(Shown("Could not setup settings for game.\r\nPlease run and close the game at least once."));
    EXPECT_FALSE(Shown(EditQuestion("F1 2019")));
    EXPECT_TRUE(Shown(EditQuestion("GRID 2")));
    EXPECT_TRUE(Logged("0: Unable to read config for codemasters."));
    EXPECT_EQ(script.boxes.size(), 3u) << "an unreadable document is only logged";
}

// ---- the real message boxes

// Answers each box of the wizard as it appears, as the user would, and keeps a screenshot of it.
struct BoxAnswerer {
    std::vector<std::string> seen;
    bool ownedByMainWindow = true;
    std::thread thread;

    explicit BoxAnswerer(HWND owner) {
        thread = std::thread([this, owner] {
            const char* boxes[][2] = {{"Configuring games", "configuring_games"},
                                      {"Scanning complete PC", "scanning_complete_pc"},
                                      {FinishedCaption, "finished_looking"}};
            for (const auto& box : boxes) {
                HWND window = nullptr;
                const DWORD started = GetTickCount();
                while (!(window = FindWindowA("#32770", box[0])) && GetTickCount() - started < 10000) Sleep(5);
                if (!window) return;
                Sleep(300);
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                seen.push_back(box[0]);
                ownedByMainWindow = ownedByMainWindow && GetWindow(window, GW_OWNER) == owner;
                SaveWindowScreenshot(window, std::string("setup_wizard_") + box[1]);
                PostMessageA(window, WM_COMMAND, IDNO, 0);
                const DWORD closing = GetTickCount();
                while (IsWindow(window) && GetTickCount() - closing < 5000) Sleep(5);
            }
        });
    }
    ~BoxAnswerer() {
        if (thread.joinable()) thread.join();
    }
};

std::string TreeItemText(HWND tree, HTREEITEM item) {
    char text[MAX_PATH] = "";
    TVITEMA fields{};
    fields.mask = TVIF_TEXT;
    fields.hItem = item;
    fields.pszText = text;
    fields.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&fields));
    return text;
}

// The item under `parent` with that text (for a drive, the text after its volume label), once
// `parent` is opened as a click on its box opens it (the browser lists children only then).
HTREEITEM OpenTreeChild(HWND tree, HTREEITEM parent, const std::string& name, bool drive = false) {
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
        const std::string text = TreeItemText(tree, item);
        if (drive ? text.ends_with(name) : text == name) return item;
    }
    return nullptr;
}

// Selects a folder in the browser's tree as the user clicks to it: from the desktop through My
// Computer and the drive, then each folder of the path by its name. The browser's own selection
// by path is not used: it matches the path's folders to the tree's by their last-access times
// too, and those move when a folder just changed (a test's new temporary folder) is first read.
bool ClickThroughTree(HWND browser, const std::string& path) {
    HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
    HTREEITEM item = tree ? OpenTreeChild(tree, TreeView_GetRoot(tree), "My Computer") : nullptr;
    if (item) item = OpenTreeChild(tree, item, "(" + path.substr(0, 2) + ")", true);
    for (size_t start = 3, end; item && start < path.size(); start = end + 1) {
        end = std::min(path.find('\\', start), path.size());
        item = OpenTreeChild(tree, item, path.substr(start, end - start));
    }
    return item && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}

// The shell's folder browser on the main window, found by its owner and the title it shows; the
// user picks `pick` (or cancels when it is empty).
struct BrowserUser {
    std::string pick;
    bool found = false;
    bool titleShown = false;
    bool picked = false;
    std::thread thread;

    BrowserUser(HWND owner, std::string folder) : pick(std::move(folder)) {
        thread = std::thread([this, owner] {
            HWND window = nullptr;
            const DWORD started = GetTickCount();
            while (!window && GetTickCount() - started < 10000) {
                Sleep(5);
                for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w && !window;
                     w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
                    if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) window = w;
                }
            }
            if (!window) return;
            found = true;
            Sleep(300);
            titleShown = FindWindowExA(window, nullptr, "Static", "Select folder to start searching game(s)") != nullptr;
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveWindowScreenshot(window, "setup_wizard_folder_browser");
            if (!pick.empty()) picked = ClickThroughTree(window, pick);
            PostMessageA(window, WM_COMMAND, pick.empty() ? IDCANCEL : IDOK, 0);
        });
    }
    ~BrowserUser() {
        if (thread.joinable()) thread.join();
    }
};

TEST_F(SetupWizard, TheRealFolderBrowserIsOwnedByTheMainWindowAndGivesThePickedPath) {
    ScopedTestMainWindow window;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const std::string& pick : {WindowsPath(games), std::string()}) {
        SCOPED_TRACE(pick);
        BrowserUser user(MainWindow, pick);
        std::string folder = "untouched";
        const bool chosen = PlatformSetupCalls.BrowseForFolder("Select folder to start searching game(s)", folder);
        user.thread.join();
        EXPECT_TRUE(user.found) << "a browser owned by the main window";
        EXPECT_TRUE(user.titleShown);
        EXPECT_EQ(chosen, !pick.empty());
        EXPECT_EQ(user.picked, !pick.empty()) << "the folder was found in the browser's tree";
        if (chosen) {
            EXPECT_EQ(folder, pick);
        }
    }
    CoUninitialize();
}

TEST_F(SetupWizard, TheRealBoxesAreOwnedByTheMainWindow) {
    ScopedTestMainWindow window;
    script.calls.ShowMessage = PlatformSetupCalls.ShowMessage;
    BoxAnswerer user(MainWindow);
    EXPECT_EQ(ConfigureGames(), IDNO);
    user.thread.join();
    EXPECT_EQ(user.seen, (std::vector<std::string>{"Configuring games", "Scanning complete PC", FinishedCaption}));
    EXPECT_TRUE(user.ownedByMainWindow);
}

}  // namespace
