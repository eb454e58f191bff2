#include "app/registry_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "app/main_window_win.h"
#include "app/program_win.h"

namespace {

constexpr const char* ProgramKey = "Software\\Vornelux";
constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* RunValueName = "Vornelux";

const char* settingsKey = ProgramKey;
const char* runKey = RunKey;

// The key opened with the access asked for, or null with the line logged.
HKEY OpenKey(const char* path, REGSAM access, const char* failure) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key) != ERROR_SUCCESS) {
        LogLine(3, "%s", failure);
        return nullptr;
    }
    return key;
}

}  // namespace

bool ReadSettingsDword(const char* valueName, uint32_t& value, const char* openFailure, const char* readFailure) {
    value = 0;
    HKEY key = OpenKey(settingsKey, KEY_QUERY_VALUE, openFailure);
    if (!key) return false;
    DWORD size = sizeof value;
    LONG result = RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        LogLine(3, "%s", readFailure);
        value = 0;
        return false;
    }
    return true;
}

SettingsWrite WriteSettingsDword(const char* valueName, uint32_t value, const char* openFailure,
                                 const char* writeFailure) {
    HKEY key = OpenKey(settingsKey, KEY_SET_VALUE, openFailure);
    if (!key) return SettingsWrite::KeyNotOpened;
    DWORD data = value;
    LONG result = RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        LogLine(3, "%s", writeFailure);
        return SettingsWrite::NotWritten;
    }
    return SettingsWrite::Written;
}

bool IsStartMinimized() {
    uint32_t value = 0;
    return ReadSettingsDword("Startminimized", value, "Registry: Can't open reg",
                             "Registry: Can't read reg or value missing") &&
           value == 1;
}

void SetStartWithWindows(bool enable) {
    HKEY key = OpenKey(runKey, KEY_SET_VALUE, "Registry: Can't open reg");
    if (!key) return;
    if (!enable) {
        if (RegDeleteValueA(key, RunValueName) != ERROR_SUCCESS) LogLine(3, "Registry: Can't delete entry for Startup");
        RegCloseKey(key);
        return;
    }
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    // Quoted, so that a folder with blanks starts this program and no other; a path that
    // does not fit whole is not written at all.
    char command[ProgramPathLength + 16];
    int length = std::snprintf(command, sizeof command, "\"%s\\Vornelux.exe\"", folder);
    bool fits = length > 0 && static_cast<size_t>(length) < sizeof command;
    if (!fits || RegSetValueExA(key, RunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                                static_cast<DWORD>(length + 1)) != ERROR_SUCCESS)
        LogLine(3, "Registry: Can't write Startup");
    RegCloseKey(key);
}

void AskStartWithWindows() {
    int answer = MessageBoxA(MainWindow, "Do you want to enable Vornelux on startup with Windows?",
                             "Vornelux on startup", MB_YESNO | MB_ICONQUESTION);
    SetStartWithWindows(answer == IDYES);
}

void SetRegistryKeysForTests(const char* settings, const char* run) {
    settingsKey = settings ? settings : ProgramKey;
    runKey = run ? run : RunKey;
}
