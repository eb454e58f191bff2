#include "games/iracing_session_info.h"

#include <cstdlib>
#include <cstring>

namespace {

struct SessionLine {
    size_t Indent;
    const char* Key;  // null when the line has no colon
    size_t KeyLength;  // colon included
    const char* Value;
    size_t ValueLength;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

SessionLine SplitLine(const char* line, size_t length) {
    SessionLine split{};
    size_t at = 0;
    while (at < length && (IsBlank(line[at]) || line[at] == '-')) ++at;
    split.Indent = at;
    const void* colon = std::memchr(line + at, ':', length - at);
    if (!colon) return split;
    size_t keyEnd = static_cast<size_t>(static_cast<const char*>(colon) - line) + 1;
    split.Key = line + at;
    split.KeyLength = keyEnd - at;
    size_t valueStart = keyEnd;
    while (valueStart < length && IsBlank(line[valueStart])) ++valueStart;
    split.Value = line + valueStart;
    split.ValueLength = length - valueStart;
    return split;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The rest of the path after a line that matched its next key, or null when the line does
// not match: the key, and the selector that follows it in braces, if any.
const char* MatchLine(const SessionLine& line, const char* path) {
    if (!line.Key || std::strncmp(path, line.Key, line.KeyLength) != 0) return nullptr;
    const char* rest = path + line.KeyLength;
    if (*rest != '{') return rest;
    const char* selector = rest + 1;
    const char* close = std::strchr(selector, '}');
    if (!close) return nullptr;
    size_t selectorLength = static_cast<size_t>(close - selector);
    if (line.ValueLength != selectorLength || std::memcmp(line.Value, selector, selectorLength) != 0)
        return nullptr;
    return close + 1;
}

}  // namespace

bool ParseSessionInfoYaml(const char* text, size_t length, const char* path, const char** value,
                          size_t* valueLength) {
    if (!text || !path || !value || !valueLength || length == 0 || text[0] == '\0') return false;
    size_t minimumIndent = 0;
    size_t at = 0;
    while (at < length && text[at] != '\0') {
        size_t end = at;
        while (end < length && text[end] != '\0' && !IsLineEnd(text[end])) ++end;
        size_t lineStart = at;
        at = end < length && IsLineEnd(text[end]) ? end + 1 : end;
        if (end == lineStart) continue;  // an empty line, as between CR and LF
        SessionLine line = SplitLine(text + lineStart, end - lineStart);
        if (line.Indent < minimumIndent) return false;
        const char* rest = MatchLine(line, path);
        if (!rest) continue;
        path = rest;
        minimumIndent = line.Indent;
        if (*path == '\0') {
            *value = line.Value;
            *valueLength = line.ValueLength;
            return true;
        }
    }
    return false;
}

bool SessionInfoValue(const SessionInfoText& info, const char* path, char (&value)[SessionValueLength + 1]) {
    value[0] = '\0';
    const char* start = nullptr;
    size_t length = 0;
    if (!ParseSessionInfoYaml(info.Text, info.Length, path, &start, &length)) return false;
    if (length > SessionValueLength) length = SessionValueLength;
    std::memcpy(value, start, length);
    value[length] = '\0';
    return true;
}

float SessionInfoFloat(const SessionInfoText& info, const char* path) {
    char value[SessionValueLength + 1];
    SessionInfoValue(info, path, value);
    return static_cast<float>(std::strtod(value, nullptr));
}

int32_t SessionInfoInt(const SessionInfoText& info, const char* path) {
    char value[SessionValueLength + 1];
    SessionInfoValue(info, path, value);
    long long number = std::strtoll(value, nullptr, 10);
    if (number < INT32_MIN) return INT32_MIN;
    if (number > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(number);
}
