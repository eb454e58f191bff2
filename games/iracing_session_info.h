// The session-info text that iRacing keeps beside its telemetry: a YAML-like document read by
// key paths. A path is a sequence of keys, each written with its colon and optionally followed
// by a selector in braces, which picks the list entry whose value is exactly that text:
//     "DriverInfo:Drivers:CarIdx:{5}CarPath:"
// The text is scanned line by line (a line ends at a line feed or a carriage return). Leading
// blanks and '-' are a line's indentation; its key runs from the first other character to the
// first colon, colon included; its value from after the colon and its blanks to the line's
// end. A line whose key equals the next key of the path (over the line key's length) consumes
// it, with its selector when its value equals the selector's text; its indentation is then the
// least the following lines may have, and a line indented less ends the search.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SessionValueLength = 255;  // a value is cut to this many characters
constexpr size_t SessionPathLength = 256;   // a formatted path, terminator included

// The text is `length` bytes at most and ends early at a zero byte. True with the value's
// start and length when the path was found; false when an argument is null, the text is empty
// or the path is not found.
bool ParseSessionInfoYaml(const char* text, size_t length, const char* path, const char** value,
                          size_t* valueLength);

// The session-info text of one update, within its stated length.
struct SessionInfoText {
    const char* Text;
    size_t Length;
};

// The value at `path` cut to SessionValueLength characters and terminated; false (and an
// empty text) when the path is not found.
bool SessionInfoValue(const SessionInfoText& info, const char* path, char (&value)[SessionValueLength + 1]);

// The value's leading number; 0 when the path is not found or the value holds no number.
float SessionInfoFloat(const SessionInfoText& info, const char* path);
int32_t SessionInfoInt(const SessionInfoText& info, const char* path);
