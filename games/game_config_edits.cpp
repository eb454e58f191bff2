#include "games/game_config_edits.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/log.h"
#include "games/setup_calls.h"
#include "games/setup_wizard.h"

namespace {

constexpr const char* EditQuestionFormat =
    "Do you want to setup %s for Vornelux?\r\n\r\nChoosing 'Yes' will enable the Vornelux needed settings in-game.";
constexpr const char* CouldNotSetUp = "Could not setup settings for game.";

constexpr char PlrSettingOff[] = "Write Shared Memory=\"0\"";
constexpr char PlrSettingOn[] = "Write Shared Memory=\"1\"";
constexpr size_t PlrSettingLength = sizeof PlrSettingOff - 1;
static_assert(sizeof PlrSettingOn == sizeof PlrSettingOff);

constexpr int32_t MotionPort = 30500;

bool AskToSetUp(const GameRecord& game) {
    char question[SetupPathLength];
    FormatMessageText(question, sizeof question, EditQuestionFormat, game.DisplayName);
    return Setup().ShowMessage(question, "Game found", BoxYesNo | BoxIconQuestion) == AnswerYes;
}

void ShowCouldNotSetUp(const GameRecord& game, const char* text = CouldNotSetUp) {
    Setup().ShowMessage(text, game.DisplayName, BoxOk | BoxIconError);
}

bool ReadRest(FILE* file, std::string& content) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    return !std::ferror(file);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    FILE* file = PathFits(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file) return false;
    const bool read = ReadRest(file, content);
    std::fclose(file);
    return read;
}

// Written beside the file and moved over it; a failure leaves the old file and is reported.
void ReplaceFile(const GameRecord& game, const std::string& path, const std::string& content) {
    char error[XmlErrorLength] = "";
    if (XmlWriteFileSafely(path.c_str(), content.data(), content.size(), error, sizeof error)) return;
    LogLine(0, "Unable to write %s.", path.c_str());
    LogText(1, error);
    ShowCouldNotSetUp(game);
}

bool HasPlrExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && StartsWithIgnoringCase(std::string_view(name).substr(dot), ".plr");
}

void EditPlayerFile(const GameRecord& game, const std::string& path) {
    // Opened for writing too, so a file the user may not change is reported before any question.
    // A path that does not fit is never opened cut short; it is reported as a file that can't be.
    FILE* file = PathFits(path) ? std::fopen(path.c_str(), "r+b") : nullptr;
    std::string content;
    const bool read = file && ReadRest(file, content);
    if (file) std::fclose(file);
    if (!read) {
        Setup().ShowMessage("Not enough permissions to open player config file.", "Error opening file",
                            BoxOk | BoxIconError);
        return;
    }
    const size_t line = FindPlrSettingLine(content);
    if (line == NoPlrSettingLine || !AskToSetUp(game)) return;
    ReplaceFile(game, path, SwitchPlrSettingOn(content, line));
}

bool UsesUdpChild(uint32_t id) { return id == 21 || id == 26 || (id >= 32 && id <= 38); }

int32_t ExtraDataOfElement(uint32_t id) {
    if (id == 29) return 2;
    if (id == 24 || id == 25 || id == 30 || id == 31) return 3;
    return 1;
}

void PointAtProgram(XmlElement* element) {
    XmlSetAttribute(element, "enabled", "true");
    XmlSetAttribute(element, "ip", "127.0.0.1");
    XmlSetAttribute(element, "port", MotionPort);
}

void SwitchMotionOutput(XmlElement* motion, uint32_t id) {
    if (!UsesUdpChild(id)) {
        PointAtProgram(motion);
        XmlSetAttribute(motion, "delay", 1);
        XmlSetAttribute(motion, "extradata", ExtraDataOfElement(id));
        return;
    }
    XmlElement* udp = XmlFirstChild(motion);
    while (udp && std::strncmp(XmlName(udp), "udp", 3) != 0) udp = XmlNextSibling(udp);
    if (!udp) return;
    PointAtProgram(udp);
    if (id == 21 || id == 26) XmlSetAttribute(udp, "extradata", 3);
    if (id >= GameIdF12019 && id <= GameIdF12021) {
        XmlSetAttribute(udp, "format", static_cast<int32_t>(2019 + (id - GameIdF12019)));
        XmlSetAttribute(udp, "broadcast", "false");
        XmlSetAttribute(udp, "sendRate", 30);
    }
}

void SwitchNativeLedsOff(XmlElement* leds) {
    XmlSetAttribute(leds, "nativeSupport", "false");
    XmlSetAttribute(leds, "fanatecNativeSupport", "false");
    XmlSetAttribute(leds, "sliProNativeSupport", "false");
}

}  // namespace

size_t FindPlrSettingLine(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string_view line(content.data() + start, end - start);
        if (StartsWithIgnoringCase(line, PlrSettingOff)) return start;
        start = end + 1;
    }
    return NoPlrSettingLine;
}

std::string SwitchPlrSettingOn(const std::string& content, size_t lineStart) {
    std::string switched = content;
    switched.replace(lineStart, PlrSettingLength, PlrSettingOn);
    return switched;
}

std::string OutGaugeConfigText(const std::string& content, const char* separator, const char* lineBreak) {
    std::string text;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!StartsWithIgnoringCase(line, "OutGauge")) (text += line) += lineBreak;
        start = end + 1;
    }
    for (const char* format : {"OutGauge Mode%s1", "OutGauge Delay%s1", "OutGauge IP%s127.0.0.1",
                               "OutGauge Port%s30000", "OutGauge ID%s0"}) {
        char line[64];
        std::snprintf(line, sizeof line, format, separator);
        (text += line) += lineBreak;
    }
    return text;
}

bool ApplyCodemastersSettings(XmlDocument& document, uint32_t gameId) {
    XmlElement* root = XmlFirstChild(document);
    if (!root) return false;
    bool hasLedElement = false;
    for (XmlElement* child = XmlFirstChild(root); child; child = XmlNextSibling(child)) {
        const std::string_view name = XmlName(child);
        if (name == "motion" || name == "motion_platform") {
            SwitchMotionOutput(child, gameId);
        } else if (name == "led_display") {
            SwitchNativeLedsOff(child);
            hasLedElement = true;
        }
    }
    if (!hasLedElement) SwitchNativeLedsOff(XmlAppendChild(root, "led_display"));
    return true;
}

void EnablePlrSharedMemory(const GameRecord& game, const char* folder) {
    const std::string base = WithoutTrailingBackslash(folder);
    std::vector<FolderEntry> entries;
    if (!ListFolderEntries(base, entries)) return;
    for (const FolderEntry& entry : entries) {
        const std::string path = base + "\\" + entry.name;
        if (entry.folder) {
            if (IsWalkableFolder(entry)) EnablePlrSharedMemory(game, path.c_str());
        } else if (HasPlrExtension(entry.name)) {
            EditPlayerFile(game, path);
        }
    }
}

void SetupCodemastersGame(const GameRecord& game, const char* documentsFolder, const char* folderName) {
    const std::string settingsFolder = std::string(documentsFolder) + "\\My Games\\" + folderName;
    if (!*documentsFolder || !PathFits(settingsFolder) || !Setup().IsFolder(settingsFolder)) {
        ShowCouldNotSetUp(game, "Could not setup settings for game.\r\nPlease run and close the game at least once.");
        return;
    }
    char found[SetupPathLength] = "";
    FindFileRecursive(settingsFolder.c_str(), "hardware_settings_config.xml", found);
    if (!AskToSetUp(game)) return;
    XmlDocument document;
    char error[XmlErrorLength] = "";
    if (!XmlLoadFile(document, found, error, sizeof error)) {
        LogCritical("Unable to read config for codemasters.");
        LogText(1, error);
        return;
    }
    if (ApplyCodemastersSettings(document, game.Id) && XmlSaveFile(document, found, error, sizeof error)) return;
    LogCritical("Unable to write config for codemasters.");
    LogText(1, error[0] ? error : "The document has no root element");
    ShowCouldNotSetUp(game);
}

void WriteOutGaugeConfig(const GameRecord& game, const char* path, const char* separator) {
    if (!AskToSetUp(game)) return;
    std::string content;
    if (!ReadWholeFile(path, content)) {
        ShowCouldNotSetUp(game);
        return;
    }
    ReplaceFile(game, path, OutGaugeConfigText(content, separator, SystemLineBreak));
}
