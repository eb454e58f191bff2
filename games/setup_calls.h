// The set-up wizard's door to the user and to the file system: message boxes owned by the main
// window, the folder browser, the folders it starts from, folder listings, and the folders and
// copies it makes, directly and by the elevated route. The program uses the Win32 calls; tests
// install a table that scripts the answers and, where they need them, the failures.
//
// No call here takes a command line: folders are made and files copied by the file API, and
// the elevated route is the shell's own file operation with its elevation prompt, given the
// paths as data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A path must fit this buffer, terminator included; one that does not is refused, never cut.
constexpr size_t SetupPathLength = 260;

// Message-box styles and answers, with the platform's own values.
constexpr unsigned BoxOk = 0x0;
constexpr unsigned BoxYesNo = 0x4;
constexpr unsigned BoxIconError = 0x10;
constexpr unsigned BoxIconQuestion = 0x20;
constexpr unsigned BoxIconInformation = 0x40;
constexpr int AnswerOk = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

struct FolderEntry {
    std::string name;
    bool folder;
    bool reparsePoint;  // a junction or link, which the wizard never follows
};

enum class FileStep {
    Done,
    NoRights,  // refused for lack of rights: the elevated route may do it
    Failed,    // any other failure (missing source, file in use, no such folder)
};

struct FileCopy {
    std::string from;
    std::string to;  // the destination file, not its folder
};

struct SetupCalls {
    // A message box owned by the main window; returns the answer.
    int (*ShowMessage)(const char* text, const char* caption, unsigned style);
    // The user's pick; false when cancelled or when the pick has no file-system path.
    bool (*BrowseForFolder)(const char* title, std::string& folder);
    // The user's documents folder; false when the system has none.
    bool (*DocumentsFolder)(std::string& folder);
    // The running program's folder, without a trailing backslash.
    std::string (*ProgramFolder)();
    // The drive roots as "C:\\\0D:\\\0\0" into the buffer; the characters used (without the
    // last zero), 0 on failure, more than `size` when the buffer is too small.
    size_t (*LogicalDriveStrings)(char* buffer, size_t size);
    bool (*IsFixedDrive)(const char* root);
    // The entries matching the pattern ("<folder>\\*" or "<folder>\\<name with wildcards>"),
    // in the order the system gives them. False when nothing matches or the folder can't be
    // listed.
    bool (*ListFolder)(const std::string& pattern, std::vector<FolderEntry>& entries);
    bool (*IsFolder)(const std::string& path);
    // Done also when the folder exists already.
    FileStep (*MakeFolder)(const std::string& path);
    // Overwrites the destination.
    FileStep (*CopyFileOver)(const FileCopy& copy);
    // Through the shell's file operation, which asks for elevation where rights are lacking.
    // True only when all of it was done.
    bool (*ElevatedMakeFolder)(const std::string& path);
    bool (*ElevatedCopy)(const std::vector<FileCopy>& copies);
};

// The Win32 calls on the main window (all null in the host build, where tests fill a table).
extern const SetupCalls PlatformSetupCalls;

const SetupCalls& Setup();
// Null restores PlatformSetupCalls.
void SetSetupCalls(const SetupCalls* calls);

// Path rules shared by the wizard and the configuration edits.
bool PathFits(const std::string& path);
std::string WithoutTrailingBackslash(const std::string& path);
// A message with one text put in, cut to the buffer (a message, unlike a path, may be cut).
void FormatMessageText(char* out, size_t size, const char* format, const char* text);
// Letters compared as ASCII, ignoring case.
bool EqualsIgnoringCase(std::string_view text, const char* other);
bool StartsWithIgnoringCase(std::string_view text, const char* prefix);
// The entries of a folder ("." and ".." left out); false, with nothing listed, when the
// folder is empty-named, when "<folder>\\*" does not fit, or when it can't be listed.
bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries);
// A subfolder that a walk of the tree goes into: neither "." nor ".." nor a reparse point.
bool IsWalkableFolder(const FolderEntry& entry);
