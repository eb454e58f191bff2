// The process and module snapshots behind game detection.
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "app/log.h"
#include "games/connection_ui.h"
#include "games/game_detection.h"

namespace {

// A text of a snapshot field (terminated within `fromSize`, or cut there) into `to`.
void CopyText(char* to, size_t toSize, const char* from, size_t fromSize) {
    size_t length = strnlen(from, fromSize < toSize ? fromSize : toSize - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// The first module of a process is its executable, with the full path.
bool ReadExecutablePath(uint32_t processId, char* path, size_t size) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        LogCritical("Unable to get modules of running processes");
        return false;
    }
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    bool read = Module32First(snapshot, &module) != FALSE;
    CloseHandle(snapshot);
    if (!read) {
        LogCritical("Unable to read module for running process");
        return false;
    }
    if (size == 0) return false;
    CopyText(path, size, module.szExePath, sizeof module.szExePath);
    return true;
}

bool ListRunningProcesses(std::vector<RunningProcess>& processes) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        LogCritical("Unable to get snaphot of running processes");
        return false;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    if (!Process32First(snapshot, &entry)) {
        LogCritical("Unable to read first running process");
        CloseHandle(snapshot);
        return false;
    }
    do {
        RunningProcess process{};
        process.ProcessId = entry.th32ProcessID;
        CopyText(process.ExeName, sizeof process.ExeName, entry.szExeFile, sizeof entry.szExeFile);
        processes.push_back(process);
    } while (Process32Next(snapshot, &entry));
    CloseHandle(snapshot);
    return true;
}

}  // namespace

GameRecord* DetectRunningGame() {
    GameRecord* defaultRecord = GameTable.empty() ? nullptr : GameTable[0];
    std::vector<RunningProcess> processes;
    processes.reserve(256);
    if (!ListRunningProcesses(processes)) return defaultRecord;
    GameMatch match = MatchRunningGame(processes, ReadExecutablePath);
    if (!match.Record) return defaultRecord;
    LogText(6, "Game detected");
    LogText(6, match.MatchedName);
    UiSelectProfileRow(match.TableIndex);
    UiFitMainWindow(match.TableIndex);
    return match.Record;
}
