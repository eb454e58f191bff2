// Finding the running game: the process list against the game table's executable names.
// DetectRunningGame (game_detection_win.cpp) takes the snapshots; the matching itself is pure
// so that its rules are tested on plain lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "games/game_table.h"

struct RunningProcess {
    uint32_t ProcessId;
    char ExeName[GameTextLength];  // the executable's file name as the snapshot gives it
};

// Writes the full path of the process's executable (its first module) into `path`. False when
// it cannot be read; the reader has logged why.
using ExecutablePathReader = bool (*)(uint32_t processId, char* path, size_t size);

struct GameMatch {
    GameRecord* Record;       // null when no supported game runs
    size_t TableIndex;        // the record's GameTable index (its profile-list row)
    const char* MatchedName;  // the record's executable name that matched
};

// The first supported game of the list: processes in their order, for each process the records
// in table order. A process name (lower-cased) matches a record's name when the record's name
// equals it or begins with it; an empty name matches nothing. "omsi.exe" is OMSI 2 when its
// folder ends in "2", else OMSI; an unreadable path counts as OMSI.
GameMatch MatchRunningGame(const std::vector<RunningProcess>& processes, ExecutablePathReader readPath);

// The first supported game running, else the default record (GameTable index 0). On a hit it
// selects the game's row in the profile list and fits the main window to it.
GameRecord* DetectRunningGame();
