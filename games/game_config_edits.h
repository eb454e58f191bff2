// The set-up wizard's edits of the games' own configuration files, which switch on the
// telemetry the program reads: "Write Shared Memory" in rFactor-engine player files (".plr"),
// the UDP motion output and LED settings of the Codemasters "hardware_settings_config.xml",
// and the OutGauge lines of Live for Speed's "cfg.txt" and Rigs of Rods' "ror.cfg".
//
// Each edit asks first. The new content is worked out from the old one as a whole (lines are
// read whole, whatever their length) and written beside the file, then moved over it in one
// step, so a failure at any point leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "games/game_table.h"
#include "settings/xml.h"

#ifdef _WIN32
constexpr const char* SystemLineBreak = "\r\n";
#else
constexpr const char* SystemLineBreak = "\n";
#endif

// Walks the folder's tree; in every player file whose setting is still off, asks and switches
// it on. Reparse points are not followed.
void EnablePlrSharedMemory(const GameRecord& game, const char* folder);
// Finds the game's "hardware_settings_config.xml" below "<documents>\My Games\<folderName>",
// asks, and switches its UDP motion output and LED settings.
void SetupCodemastersGame(const GameRecord& game, const char* documentsFolder, const char* folderName);
// Asks, then leaves the file with its other lines and, at its end, the five OutGauge lines
// whose key and value the separator parts.
void WriteOutGaugeConfig(const GameRecord& game, const char* path, const char* separator);

// The edits on file contents.
constexpr size_t NoPlrSettingLine = static_cast<size_t>(-1);
// Where the first line begins whose first characters are Write Shared Memory="0" (ignoring
// case); NoPlrSettingLine when no line does.
size_t FindPlrSettingLine(const std::string& content);
// The content with that line's setting written as on; every other byte unchanged.
std::string SwitchPlrSettingOn(const std::string& content, size_t lineStart);
// Every line that does not begin with "OutGauge" (ignoring case), then the five OutGauge lines;
// each line ends with the line break, the last one of the old content too.
std::string OutGaugeConfigText(const std::string& content, const char* separator, const char* lineBreak);
// Switches the motion output to 127.0.0.1:30500 the way the game with that id reads it and the
// games' native LED support off, adding "led_display" when missing. False when the document
// has no root element.
bool ApplyCodemastersSettings(XmlDocument& document, uint32_t gameId);
