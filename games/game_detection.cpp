#include "games/game_detection.h"

#include <cstring>

namespace {

constexpr const char* SharedOmsiExeName = "omsi.exe";
constexpr int ExecutablePathLength = 260;

void CopyLowerCase(const char* name, char (&lower)[GameTextLength]) {
    size_t length = strnlen(name, GameTextLength - 1);
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower[length] = '\0';
}

// The record's name equals the process name over the process name's length, so a process
// name that the record's name begins with matches too. An empty name would match everything.
const char* MatchingExeName(const GameRecord& record, const char* processName, size_t length) {
    if (length == 0) return nullptr;
    uint32_t count = record.ExeCount == 0 ? 1u : record.ExeCount;
    if (count > static_cast<uint32_t>(GameExeNameCount)) count = GameExeNameCount;
    for (uint32_t i = 0; i < count; ++i)
        if (std::strncmp(record.ExeNames[i], processName, length) == 0) return record.ExeNames[i];
    return nullptr;
}

// OMSI and OMSI 2 share their executable name; OMSI 2 is installed in a folder whose name
// ends in "2". Without a readable path the first of them (OMSI) is taken.
bool OmsiRecordFits(const GameRecord& record, const RunningProcess& process, size_t nameLength,
                    ExecutablePathReader readPath) {
    char path[ExecutablePathLength] = "";
    if (!readPath || !readPath(process.ProcessId, path, sizeof path)) return true;
    size_t pathLength = strnlen(path, sizeof path - 1);
    size_t folderLength = pathLength > nameLength + 1 ? pathLength - nameLength - 1 : 0;
    bool omsi2Folder = folderLength > 0 && path[folderLength - 1] == '2';
    return !omsi2Folder || record.Id == GameIdOmsi2;
}

}  // namespace

GameMatch MatchRunningGame(const std::vector<RunningProcess>& processes, ExecutablePathReader readPath) {
    for (const RunningProcess& process : processes) {
        char name[GameTextLength];
        CopyLowerCase(process.ExeName, name);
        size_t length = std::strlen(name);
        for (size_t index = 0; index < GameTable.size(); ++index) {
            GameRecord& record = *GameTable[index];
            const char* matched = MatchingExeName(record, name, length);
            if (!matched) continue;
            if (std::strcmp(name, SharedOmsiExeName) == 0 &&
                !OmsiRecordFits(record, process, length, readPath))
                continue;
            return {&record, index, matched};
        }
    }
    return {nullptr, 0, nullptr};
}
