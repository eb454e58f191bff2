#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

uint32_t DebugLevel = 0;
char LogFilePath[LogPathLength] = "";

namespace {

bool logTruncatedThisRun = false;
bool logTruncationFailed = false;

#ifdef _WIN32
constexpr const char* LineEnd = "\r\n";

void ShowErrorBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

bool TruncateFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the end of the file
// atomically, so lines of concurrent threads (and of a second running copy) never interleave.
void AppendBytes(const char* path, const char* bytes, size_t count) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
    CloseHandle(file);
}
#else
constexpr const char* LineEnd = "\n";

void ShowErrorBox(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

bool TruncateFile(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void AppendBytes(const char* path, const char* bytes, size_t count) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, bytes, count);
    (void)ignored;
    close(fd);
}
#endif

LogErrorBoxFunction errorBox = ShowErrorBox;

void WriteLine(uint32_t level, const char* text, int maxLength) {
    if (maxLength < 0) maxLength = 0;
    if (maxLength > LogTextLength - 1) maxLength = LogTextLength - 1;
    char line[LogTextLength + 16];
    int prefix = std::snprintf(line, sizeof line, "%u: ", static_cast<unsigned>(level));
    size_t length = strnlen(text, static_cast<size_t>(maxLength));
    std::memcpy(line + prefix, text, length);
    size_t end = static_cast<size_t>(prefix) + length;
    size_t lineEndLength = std::strlen(LineEnd);
    std::memcpy(line + end, LineEnd, lineEndLength);
    // Appending is atomic on Windows and POSIX, but not under Wine, which finds the end and
    // writes there in two steps; one lock keeps this process's lines whole and in order.
    static std::mutex appendLock;
    std::lock_guard<std::mutex> hold(appendLock);
    AppendBytes(LogFilePath, line, end + lineEndLength);
}

}  // namespace

bool LogLevelEnabled(uint32_t level) {
    return level == 0 || DebugLevel >= level;
}

void LogText(uint32_t level, const char* text, int maxLength) {
    if (!LogLevelEnabled(level) || LogFilePath[0] == '\0') return;
    WriteLine(level, text ? text : "", maxLength);
}

void LogLine(uint32_t level, const char* format, ...) {
    if (!LogLevelEnabled(level) || LogFilePath[0] == '\0') return;
    char text[LogTextLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLine(level, text, LogTextLength - 1);
}

void LogCritical(const char* text) {
    LogText(0, text);
}

void OpenLog(uint32_t level) {
    DebugLevel = level;
    std::snprintf(LogFilePath, sizeof LogFilePath, "%s", "lastlog.txt");
    if (!logTruncatedThisRun) {
        logTruncatedThisRun = true;
        logTruncationFailed = !TruncateFile(LogFilePath);
    }
    if (logTruncationFailed) {
        errorBox("Error opening logfile for writing", "Logfile");
        return;
    }
    LogLine(0, "Log opened with debug level: %i", static_cast<int>(level));
}

void SetLogErrorBox(LogErrorBoxFunction box) {
    errorBox = box ? box : ShowErrorBox;
}

void ResetLogForTests() {
    logTruncatedThisRun = false;
    logTruncationFailed = false;
    DebugLevel = 0;
    LogFilePath[0] = '\0';
}
