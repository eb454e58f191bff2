#include "games/setup_wizard.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/log.h"
#include "games/game_config_edits.h"

char NoSetupGameList[NoSetupGameListLength];

namespace {

constexpr const char* KnowLocationQuestion =
    "Do you know the location of your installed games?\r\n\r\nWhen choosing \"NO\" the complete system will be "
    "searched, this will take longer depending on the size of your disks.\r\n\r\nAlso, choose \"YES\" if you only "
    "want to setup a single game.\r\n\r\nRerun this setup for multiple directories if needed.";
constexpr const char* EntirePcQuestion =
    "Are you absolutely sure that you want to scan your entire PC for games?\r\n\r\nThis could take VERY "
    "long!\r\n\r\n\r\n\r\nChoosing NO will cancel searching.\r\n\r\n";
constexpr const char* FinishedFormat =
    "Finished looking for games supported by Vornelux.\r\n\r\nGames found without config or plugin "
    "needs:\r\n%s\r\n\r\nDo you need to rerun the detection in a different folder?\r\n\r\nChoosing 'No' will stop "
    "detection and\r\nyou can continue using Vornelux";
constexpr const char* CopyQuestionFormat =
    "Do you want to setup %s for Vornelux?\r\n\r\nChoosing 'Yes' will copy the Vornelux plugin into the game "
    "directory.";
constexpr const char* CopyFailedTitle = "Unable to copy plugin";

constexpr const char* ProjectCarsInstructions =
    "Found Project C.A.R.S.\r\n\r\nEnable the shared memory option under\r\n\"Options > Gameplay > Use Shared "
    "Memory\"\r\n\r\nAfter you have enabled the shared memory, you have to disable the native support to cancel "
    "interference.\r\n\r\nGo to \"Options > Controls > Configure > RPM/Gear Display\", and disable it.";
constexpr const char* ProjectCars2Instructions =
    "Found Project C.A.R.S. 2\r\n\r\nGo the the 'SYSTEM' settings in the game.\r\n\r\nFind the 'Shared Memory' "
    "option, and select 'Project CARS 2'.\r\n\r\nIf you're using a Fanatec wheel you will have to disable the "
    "native support from the game to prevent interference. Go to the options screen, and select 'CONTROLS' and "
    "then 'Configuration'.Find the 'RPM/Gear display' setting, and select 'No'.\r\n\r\nYou should now be ready to "
    "go!";
constexpr const char* Automobilista2Instructions =
    "Found Automobilista 2\r\n\r\nConfigure AMS2 to use the Project CARS 2 format shared memory\r\n\r\n";

enum class SetupStep {
    OutGaugeCfgTxt,      // Live for Speed: "cfg.txt" in the game folder
    OutGaugeRorCfg,      // Rigs of Rods: "ror.cfg" below the documents folder
    PlrInDocuments,      // player files below "<documents>\SimBin"
    PlrInGameFolder,     // player files below the game folder
    Codemasters,         // "My Games\<folder>" below the documents folder
    CopyPlugins,         // the sources into the destination folder
    MakeFolderAndCopy,   // the same, after making the plug-in folder
    Instructions,        // a box that says what to switch on in the game
};

// One game's set-up step. Copy sources lie below the program folder, destinations below the
// game folder ("" for the game folder itself).
struct SetupRow {
    uint32_t id;
    SetupStep step;
    const char* text;  // the Codemasters folder name, or the instructions
    const char* sources[2];
    const char* destination;
};

constexpr const char* RFactorPlugin = "additional\\rFactor plugin\\VorneluxPlugin.dll";

const SetupRow SetupRows[] = {
    {0, SetupStep::OutGaugeCfgTxt, nullptr, {}, nullptr},
    {3, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {4, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {5, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {6, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {50, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {58, SetupStep::CopyPlugins, nullptr, {RFactorPlugin}, "plugins"},
    {7, SetupStep::CopyPlugins, nullptr,
     {"additional\\rFactor2 plugin\\VorneluxPlugin.dll", "additional\\rFactor2 plugin\\VorneluxPlugin_x64.dll"},
     "plugins"},
    {8, SetupStep::CopyPlugins, nullptr,
     {"additional\\rFactorPro plugin\\VorneluxPlugin.dll", "additional\\rFactorPro plugin\\VorneluxPlugin_x64.dll"},
     "plugins"},
    {12, SetupStep::PlrInDocuments, nullptr, {}, nullptr},
    {14, SetupStep::PlrInGameFolder, nullptr, {}, nullptr},
    {16, SetupStep::Codemasters, "DiRT", {}, nullptr},
    {17, SetupStep::Codemasters, "DiRT2", {}, nullptr},
    {18, SetupStep::Codemasters, "DiRT3", {}, nullptr},
    {19, SetupStep::Codemasters, "DiRT4", {}, nullptr},
    {20, SetupStep::Codemasters, "DiRT Rally", {}, nullptr},
    {21, SetupStep::Codemasters, "DiRT Rally 2.0", {}, nullptr},
    {22, SetupStep::Codemasters, "DiRT Showdown", {}, nullptr},
    {23, SetupStep::Codemasters, "GRID", {}, nullptr},
    {24, SetupStep::Codemasters, "GRID 2", {}, nullptr},
    {25, SetupStep::Codemasters, "GRID Autosport", {}, nullptr},
    {26, SetupStep::Codemasters, "GRID (2019)", {}, nullptr},
    {27, SetupStep::Codemasters, "FormulaOne", {}, nullptr},
    {28, SetupStep::Codemasters, "FormulaOne2011", {}, nullptr},
    {29, SetupStep::Codemasters, "FormulaOne2012", {}, nullptr},
    {30, SetupStep::Codemasters, "FormulaOne2013", {}, nullptr},
    {31, SetupStep::Codemasters, "FormulaOne2014", {}, nullptr},
    {32, SetupStep::Codemasters, "FormulaOne2015", {}, nullptr},
    {33, SetupStep::Codemasters, "F1 2016", {}, nullptr},
    {34, SetupStep::Codemasters, "F1 2017", {}, nullptr},
    {35, SetupStep::Codemasters, "F1 2018", {}, nullptr},
    {36, SetupStep::Codemasters, "F1 2019", {}, nullptr},
    {37, SetupStep::Codemasters, "F1 2020", {}, nullptr},
    {38, SetupStep::Codemasters, "F1 2021", {}, nullptr},
    {41, SetupStep::CopyPlugins, nullptr, {"additional\\RichardBurnsRally\\*.*"}, ""},
    {42, SetupStep::OutGaugeRorCfg, nullptr, {}, nullptr},
    {43, SetupStep::CopyPlugins, nullptr, {"additional\\Kart Racing PRO\\proxy.dlo"}, "plugins"},
    {45, SetupStep::CopyPlugins, nullptr, {"additional\\Omnibus Simulator\\Vornelux.*"}, "plugins"},
    {46, SetupStep::CopyPlugins, nullptr, {"additional\\Omnibus Simulator 2\\Vornelux.*"}, "plugins"},
    {51, SetupStep::Instructions, ProjectCarsInstructions, {}, nullptr},
    {52, SetupStep::Instructions, ProjectCars2Instructions, {}, nullptr},
    {53, SetupStep::MakeFolderAndCopy, nullptr, {"additional\\ETS2 Plugin\\VorneluxPlugin*"}, "plugins"},
    {57, SetupStep::MakeFolderAndCopy, nullptr, {"additional\\ETS2 Plugin\\VorneluxPlugin*"}, "plugins"},
    {59, SetupStep::Instructions, Automobilista2Instructions, {}, nullptr},
};

const SetupRow* FindSetupRow(uint32_t id) {
    for (const SetupRow& row : SetupRows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

int Show(const char* text, const char* caption, unsigned style) {
    return Setup().ShowMessage(text, caption, style);
}

// The path, when the text has a place for it, may be cut: it is only shown.
void ShowCopyFailed(const char* text, const std::string& path = "") {
    char message[2 * SetupPathLength];
    FormatMessageText(message, sizeof message, text, path.c_str());
    Show(message, CopyFailedTitle, BoxOk | BoxIconError);
}

// Appends to the list; what does not fit the buffer is cut.
void AppendToNoSetupList(const char* displayName) {
    const size_t used = std::strlen(NoSetupGameList);
    FormatMessageText(NoSetupGameList + used, sizeof NoSetupGameList - used, "\r\n%s", displayName);
}

std::string DocumentsPath(const char* below = "") {
    std::string folder;
    if (!Setup().DocumentsFolder(folder) || folder.empty()) return "";
    return folder + below;
}

std::string InFolder(const std::string& folder, const char* name) {
    return *name ? folder + "\\" + name : folder;
}

void CopyPlugins(const GameRecord& game, const SetupRow& row, const char* gameFolder) {
    const std::string programFolder = Setup().ProgramFolder();
    const std::string destination = InFolder(gameFolder, row.destination);
    for (const char* source : row.sources) {
        if (source) CopyPluginToGame(game, InFolder(programFolder, source).c_str(), destination.c_str());
    }
}

void MakePluginFolder(const std::string& folder) {
    if (!PathFits(folder)) return;  // the copy that follows refuses it and says so
    FileStep step = Setup().MakeFolder(folder);
    if (step == FileStep::NoRights && Setup().ElevatedMakeFolder(folder)) step = FileStep::Done;
    if (step == FileStep::NoRights)
        ShowCopyFailed("Game was not setup, insufficient rights to make directory for plugin.");
}

void SetUpRigsOfRods(const GameRecord& game) {
    char found[SetupPathLength] = "";
    FindFileRecursive(DocumentsPath().c_str(), "ror.cfg", found);
    if (found[0])
        WriteOutGaugeConfig(game, found, "=");
    else
        Show("Could not setup settings for game.", game.DisplayName, BoxOk | BoxIconError);
}

enum class PluginFiles { Listed, NotFound, PathTooLong };

// The files the source names, each with its destination in the folder.
PluginFiles ListPluginFiles(const std::string& source, const std::string& destination,
                            std::vector<FileCopy>& copies) {
    const size_t nameStart = source.rfind('\\');
    std::vector<FolderEntry> entries;
    if (nameStart == std::string::npos || !PathFits(source) || !Setup().ListFolder(source, entries))
        return PluginFiles::NotFound;
    for (const FolderEntry& entry : entries) {
        if (entry.folder) continue;
        FileCopy copy{source.substr(0, nameStart + 1) + entry.name, destination + "\\" + entry.name};
        if (!PathFits(copy.from) || !PathFits(copy.to)) return PluginFiles::PathTooLong;
        copies.push_back(copy);
    }
    return copies.empty() ? PluginFiles::NotFound : PluginFiles::Listed;
}

void ShowNotCopiedTo(const std::string& destination) {
    ShowCopyFailed("Game was not setup, the plugin files could not be copied to:\r\n%s", destination);
}

// Copies every file by the file API; the first refusal for lack of rights hands the whole list
// to the elevated route.
bool CopyPluginFiles(const std::vector<FileCopy>& copies, const std::string& destination) {
    for (const FileCopy& copy : copies) {
        const FileStep step = Setup().CopyFileOver(copy);
        if (step == FileStep::Done) continue;
        if (step == FileStep::Failed) {
            ShowNotCopiedTo(destination);
            return false;
        }
        if (Setup().ElevatedCopy(copies)) return true;
        ShowCopyFailed("Game was not setup, insufficient rights to copy plugins files.");
        return false;
    }
    return true;
}

bool OmsiRecordSkipped(const GameRecord& game, char lastCharacter) {
    if (game.Id == GameIdOmsi) return lastCharacter == '2';
    if (game.Id == GameIdOmsi2) return static_cast<unsigned char>(lastCharacter) > '2';
    return false;
}

bool MatchesAnyName(const GameRecord& game, const std::string& fileName) {
    const uint32_t count = game.ExeCount < GameExeNameCount ? game.ExeCount : GameExeNameCount;
    for (uint32_t i = 0; i < count; ++i) {
        if (EqualsIgnoringCase(fileName, game.ExeNames[i])) return true;
    }
    return false;
}

// A game with several names is set up once per program run; one with a single name in every
// folder where it lies.
void SetUpGamesNamed(const std::string& fileName, const std::string& folder, char lastCharacter) {
    for (GameRecord* game : GameTable) {
        if (game->FoundBySetup) continue;
        if (game->ExeCount > 0) {
            if (!MatchesAnyName(*game, fileName)) continue;
            SetupGame(*game, folder.c_str());
            game->FoundBySetup = 1;
        } else if (EqualsIgnoringCase(fileName, game->ExeNames[0]) && !OmsiRecordSkipped(*game, lastCharacter)) {
            SetupGame(*game, folder.c_str());
        }
    }
}

void ScanChosenFolder() {
    std::string folder;
    if (Setup().BrowseForFolder("Select folder to start searching game(s)", folder) && !folder.empty()) {
        LogText(5, folder.c_str());
        ScanFolderForGames(folder.c_str());
    } else {
        Show("Invalid or no folder specified.\r\nNo games were setup!", "Cannot continue setting up games",
             BoxOk | BoxIconError);
    }
}

void ScanFixedDrives() {
    if (Show(EntirePcQuestion, "Scanning complete PC", BoxYesNo | BoxIconInformation) != AnswerYes) return;
    char drives[1024] = {};
    const size_t length = Setup().LogicalDriveStrings(drives, sizeof drives - 1);
    if (length == 0 || length >= sizeof drives - 1) return;
    for (const char* root = drives; *root; root += std::strlen(root) + 1) {
        if (!Setup().IsFixedDrive(root)) continue;
        LogText(5, root);
        ScanFolderForGames(root);
    }
}

}  // namespace

int ConfigureGames() {
    for (;;) {
        NoSetupGameList[0] = '\0';
        if (Show(KnowLocationQuestion, "Configuring games", BoxYesNo | BoxIconQuestion) == AnswerYes)
            ScanChosenFolder();
        else
            ScanFixedDrives();
        if (!NoSetupGameList[0]) std::snprintf(NoSetupGameList, sizeof NoSetupGameList, "(none)");
        char summary[NoSetupGameListLength];
        FormatMessageText(summary, sizeof summary, FinishedFormat, NoSetupGameList);
        const int answer = Show(summary, "Finished looking through folders", BoxYesNo | BoxIconQuestion);
        if (answer != AnswerYes) return answer;
    }
}

void ScanFolderForGames(const char* folder) {
    const std::string asPassed = folder;
    if (asPassed.empty()) return;
    const std::string base = WithoutTrailingBackslash(asPassed);
    std::vector<FolderEntry> entries;
    if (!ListFolderEntries(base, entries)) return;
    for (const FolderEntry& entry : entries) {
        if (entry.folder) {
            if (IsWalkableFolder(entry)) ScanFolderForGames((base + "\\" + entry.name).c_str());
        } else {
            SetUpGamesNamed(entry.name, base, asPassed.back());
        }
    }
}

void SetupGame(const GameRecord& game, const char* gameFolder) {
    const SetupRow* row = FindSetupRow(game.Id);
    if (!row) {
        AppendToNoSetupList(game.DisplayName);
        return;
    }
    switch (row->step) {
    case SetupStep::OutGaugeCfgTxt:
        WriteOutGaugeConfig(game, InFolder(gameFolder, "cfg.txt").c_str(), " ");
        break;
    case SetupStep::OutGaugeRorCfg:
        SetUpRigsOfRods(game);
        break;
    case SetupStep::PlrInDocuments:
        EnablePlrSharedMemory(game, DocumentsPath("\\SimBin").c_str());
        break;
    case SetupStep::PlrInGameFolder:
        EnablePlrSharedMemory(game, gameFolder);
        break;
    case SetupStep::Codemasters:
        SetupCodemastersGame(game, DocumentsPath().c_str(), row->text);
        break;
    case SetupStep::MakeFolderAndCopy:
        MakePluginFolder(InFolder(gameFolder, row->destination));
        CopyPlugins(game, *row, gameFolder);
        break;
    case SetupStep::CopyPlugins:
        CopyPlugins(game, *row, gameFolder);
        break;
    case SetupStep::Instructions:
        Show(row->text, "Game found", BoxOk | BoxIconInformation);
        break;
    }
}

void CopyPluginToGame(const GameRecord& game, const char* source, const char* destination) {
    std::vector<FileCopy> copies;
    switch (ListPluginFiles(source, destination, copies)) {
    case PluginFiles::NotFound:
        LogLine(0, "WARNING: No plugin files at %s", source);
        ShowCopyFailed("Plugin not found, game was not setup:\r\n%s", source);
        return;
    case PluginFiles::PathTooLong:
        LogLine(0, "WARNING: Path too long for the plugin files in %s", destination);
        ShowNotCopiedTo(destination);
        return;
    case PluginFiles::Listed:
        break;
    }
    char question[SetupPathLength];
    FormatMessageText(question, sizeof question, CopyQuestionFormat, game.DisplayName);
    if (Show(question, "Game found", BoxYesNo | BoxIconQuestion) != AnswerYes) return;
    if (CopyPluginFiles(copies, destination)) LogLine(3, "%s: plugin files copied from %s", game.DisplayName, source);
}

void FindFileRecursive(const char* folder, const char* fileName, char (&result)[SetupPathLength]) {
    const std::string base = WithoutTrailingBackslash(folder);
    std::vector<FolderEntry> entries;
    if (!ListFolderEntries(base, entries)) return;
    for (const FolderEntry& entry : entries) {
        if (entry.folder) {
            if (IsWalkableFolder(entry)) FindFileRecursive((base + "\\" + entry.name).c_str(), fileName, result);
            continue;
        }
        if (!EqualsIgnoringCase(entry.name, fileName)) continue;
        const std::string path = base + "\\" + entry.name;
        if (PathFits(path)) std::memcpy(result, path.c_str(), path.size() + 1);
        return;
    }
}
