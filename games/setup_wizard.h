// The game set-up wizard: finds the supported games below a folder the user picks (or on every
// fixed drive), copies their plug-ins from the program folder's "additional" tree into them,
// switches their telemetry on in their configuration files or tells the user what to switch
// on, and lists at the end the games found that need nothing. Runs on the UI thread and
// blocks it; every question is a message box on the main window (games/setup_calls.h).
#pragma once

#include "games/game_table.h"
#include "games/setup_calls.h"

constexpr size_t NoSetupGameListLength = 2048;
// "\r\n" and the display name of each game found that needs no set-up; rebuilt by every run.
extern char NoSetupGameList[NoSetupGameListLength];

// The whole dialogue, run again for as long as the user asks for another folder. Returns the
// last answer.
int ConfigureGames();
// Sets up every game whose executable lies in the tree below the folder. Reparse points are
// not followed; a folder whose listing would not fit a path is not searched.
void ScanFolderForGames(const char* folder);
// The set-up step of one game found in that folder (no trailing backslash).
void SetupGame(const GameRecord& game, const char* gameFolder);
// Copies every file that the source (a path whose name may hold wildcards) names into the
// destination folder, overwriting, once the user agrees. A source that names no file, or a path
// that does not fit, is reported before the question. A copy refused for lack of rights is
// retried by the elevated route; every failure is reported as the game not set up.
void CopyPluginToGame(const GameRecord& game, const char* source, const char* destination);
// The path of a file of exactly that name (ignoring case) in the folder's tree: in each folder
// a match ends that folder's search, and a match found later in the walk replaces an earlier
// one. The result is left alone when nothing is found.
void FindFileRecursive(const char* folder, const char* fileName, char (&result)[SetupPathLength]);
