// The program's registry values under the current user: "Startminimized" and "Autoupdate" in
// the key "Software\Vornelux" (opened, never created: without it both read as off and writes
// fail), and the start-with-Windows entry "Vornelux" under the Run key. Every failure is a
// level-3 log line and leaves the value as it was.
#pragma once

#include <cstdint>

// True when "Startminimized" reads as 1.
bool IsStartMinimized();
// What a write into the program's key came to; each failure has logged its line.
enum class SettingsWrite { KeyNotOpened, NotWritten, Written };
// Writes a DWORD value into the program's key.
SettingsWrite WriteSettingsDword(const char* valueName, uint32_t value, const char* openFailure,
                                 const char* writeFailure);
// Reads a DWORD value of the program's key into `value` (which starts as 0); false (with the
// given line) when the key can't be opened or the value can't be read.
bool ReadSettingsDword(const char* valueName, uint32_t& value, const char* openFailure, const char* readFailure);

// On: the Run entry holds the quoted path of Vornelux.exe in the program's folder. Off: the
// entry is deleted.
void SetStartWithWindows(bool enable);
// The File menu's question, then SetStartWithWindows with the answer.
void AskStartWithWindows();

// Tests point both keys somewhere of their own (under the current user); null restores them.
void SetRegistryKeysForTests(const char* settingsKey, const char* runKey);
