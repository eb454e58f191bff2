// The log that the rFactor Pro and SCS plug-ins keep in the game's working directory. Each
// line is opened, written and closed again, so a crash of the game loses nothing; a file that
// cannot be opened loses the line and nothing else.
#pragma once

constexpr const char* PluginLogName = "VorneluxPlugin.log";

// mode "w" starts the file afresh, "a" appends; the line is the text and a line feed.
void WritePluginLog(const char* mode, const char* text);

// A normal shut-down after a good start-up removes the log, so a log left behind marks a
// failed start-up or an abnormal end.
void DeletePluginLog();
