#include "games/setup_calls.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
const SetupCalls PlatformSetupCalls{};  // the host build has neither windows nor drives
#endif

namespace {

const SetupCalls* activeCalls = &PlatformSetupCalls;

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

const SetupCalls& Setup() { return *activeCalls; }

void SetSetupCalls(const SetupCalls* calls) { activeCalls = calls ? calls : &PlatformSetupCalls; }

void FormatMessageText(char* out, size_t size, const char* format, const char* text) {
    if (std::snprintf(out, size, format, text) < 0) out[0] = '\0';
}

bool PathFits(const std::string& path) { return path.size() < SetupPathLength; }

std::string WithoutTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

bool EqualsIgnoringCase(std::string_view text, const char* other) {
    const size_t length = std::strlen(other);
    return text.size() == length && SameIgnoringCase(text.data(), other, length);
}

bool StartsWithIgnoringCase(std::string_view text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return text.size() >= length && SameIgnoringCase(text.data(), prefix, length);
}

bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    const std::string pattern = folder + "\\*";
    if (folder.empty() || !PathFits(pattern) || !Setup().ListFolder(pattern, entries)) return false;
    std::erase_if(entries, [](const FolderEntry& entry) { return entry.name == "." || entry.name == ".."; });
    return true;
}

bool IsWalkableFolder(const FolderEntry& entry) { return entry.folder && !entry.reparsePoint; }
