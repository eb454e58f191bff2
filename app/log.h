// The diagnostic log "lastlog.txt" in the working directory: emptied once per run, then one
// line "level: text" per event. A line of level N above 0 is written only while DebugLevel is
// at least N; level 0 is always written.
#pragma once

#include <cstdint>

constexpr int LogPathLength = 260;
constexpr int LogTextLength = 260;  // a formatted text is cut to this buffer, terminator included

extern uint32_t DebugLevel;
extern char LogFilePath[LogPathLength];

// Sets the level; the first call of a run also empties the file. Writes
// "Log opened with debug level: %i" at level 0.
void OpenLog(uint32_t level);

// Formats into a bounded buffer and appends one line.
void LogLine(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends a text as it stands (never used as a format), cut to maxLength characters.
void LogText(uint32_t level, const char* text, int maxLength = LogTextLength - 1);

// A level-0 line.
void LogCritical(const char* text);

bool LogLevelEnabled(uint32_t level);

// Shows "Error opening logfile for writing" when the first opening fails; a message box in
// the program, replaceable so that tests see the text instead of a window.
using LogErrorBoxFunction = void (*)(const char* text, const char* caption);
void SetLogErrorBox(LogErrorBoxFunction box);

// Forgets that the file was emptied this run, so a test can start a fresh run.
void ResetLogForTests();
