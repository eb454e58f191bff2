// The set-up wizard's Win32 calls: message boxes and the folder browser on the main window,
// folder listings and copies by the file API, and the shell's file operation as the elevated
// route.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>

#include "app/log.h"
#include "app/main_window_win.h"
#include "app/program_win.h"
#include "games/setup_calls.h"

static_assert(BoxOk == MB_OK && BoxYesNo == MB_YESNO && BoxIconError == MB_ICONERROR &&
              BoxIconQuestion == MB_ICONQUESTION && BoxIconInformation == MB_ICONINFORMATION);
static_assert(AnswerOk == IDOK && AnswerYes == IDYES && AnswerNo == IDNO);
static_assert(SetupPathLength == MAX_PATH);

namespace {

int ShowMessage(const char* text, const char* caption, unsigned style) {
    return MessageBoxA(MainWindow, text, caption, style);
}

bool BrowseForFolder(const char* title, std::string& folder) {
    BROWSEINFOA info{};
    info.hwndOwner = MainWindow;
    info.lpszTitle = title;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    if (!item) return false;
    char path[MAX_PATH] = "";
    const bool hasPath = SHGetPathFromIDListA(item, path) != FALSE;
    CoTaskMemFree(item);
    folder = hasPath ? path : "";
    return hasPath;
}

bool DocumentsFolder(std::string& folder) {
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return false;
    folder = path;
    return true;
}

std::string ProgramFolder() {
    char folder[ProgramPathLength];
    GetProgramFolder(folder);
    return folder;
}

size_t LogicalDriveStrings(char* buffer, size_t size) {
    return GetLogicalDriveStringsA(static_cast<DWORD>(size), buffer);
}

bool IsFixedDrive(const char* root) { return GetDriveTypeA(root) == DRIVE_FIXED; }

bool ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        entries.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileStep StepAfterFailure(DWORD error, const char* what, const std::string& path) {
    LogLine(3, "WARNING: %s %s failed, error %lu", what, path.c_str(), error);
    const bool lacksRights = error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD;
    return lacksRights ? FileStep::NoRights : FileStep::Failed;
}

FileStep MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return FileStep::Done;
    const DWORD error = GetLastError();
    if (IsFolder(path)) return FileStep::Done;
    return StepAfterFailure(error, "Making the folder", path);
}

FileStep CopyFileOver(const FileCopy& copy) {
    if (CopyFileA(copy.from.c_str(), copy.to.c_str(), FALSE)) return FileStep::Done;
    return StepAfterFailure(GetLastError(), "Copying to", copy.to);
}

// Appends a name and its terminator to a list of the shell's file operation, which ends in a
// second terminator.
void AddToList(std::string& list, const std::string& path) {
    list += path;
    list += '\0';
}

// One source to one destination each. The shell asks for elevation where the rights are lacking,
// overwrites without asking and makes missing destination folders.
bool RunShellCopy(std::string from, std::string to) {
    from += '\0';
    to += '\0';
    SHFILEOPSTRUCTA operation{};
    operation.hwnd = MainWindow;
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
    const int result = SHFileOperationA(&operation);
    if (result != 0 || operation.fAnyOperationsAborted) {
        LogLine(3, "WARNING: The shell's copy failed, result %d%s", result,
                operation.fAnyOperationsAborted ? ", cancelled" : "");
        return false;
    }
    return true;
}

bool ElevatedCopy(const std::vector<FileCopy>& copies) {
    std::string from;
    std::string to;
    for (const FileCopy& copy : copies) {
        AddToList(from, copy.from);
        AddToList(to, copy.to);
    }
    return !copies.empty() && RunShellCopy(from, to);
}

// The shell's file operation makes no empty folder of its own, so an empty folder of ours is
// copied under the wanted name.
bool ElevatedMakeFolder(const std::string& path) {
    char temporary[MAX_PATH] = "";
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length >= sizeof temporary) return false;
    char empty[MAX_PATH];
    const int used = std::snprintf(empty, sizeof empty, "%sVornelux empty folder %lu", temporary,
                                   GetCurrentProcessId());
    if (used < 0 || static_cast<size_t>(used) >= sizeof empty) return false;
    if (!CreateDirectoryA(empty, nullptr) && !IsFolder(empty)) return false;
    std::string from;
    std::string to;
    AddToList(from, empty);
    AddToList(to, path);
    const bool copied = RunShellCopy(from, to);
    RemoveDirectoryA(empty);
    return copied && IsFolder(path);
}

}  // namespace

const SetupCalls PlatformSetupCalls{ShowMessage,  BrowseForFolder, DocumentsFolder, ProgramFolder,
                                    LogicalDriveStrings, IsFixedDrive, ListFolder, IsFolder,
                                    MakeFolder,   CopyFileOver,    ElevatedMakeFolder, ElevatedCopy};
