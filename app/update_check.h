// What the update check needs beside its window: the request's URL, the version texts and
// their values, and the one HTTPS GET that fetches the start of the answer. The answer's first
// four characters carry the newest version as "%u.%u%c" (a digit, a point, a digit, a letter);
// the rest of the body is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t VersionTextLength = 4;
constexpr long UpdateTimeoutMs = 4000;

struct VersionParts {
    unsigned major;
    unsigned minor;
    char letter;
};

// Reads "%u.%u%c" from no more than four characters of `text` and no further than `length`;
// a field the text does not supply keeps its value in `version`.
void ReadVersionText(const char* text, size_t length, VersionParts& version);
// (major x 10 + minor) x 1000 + the letter's character code: "2.6g" gives 26103.
uint32_t VersionValue(const VersionParts& version);
// The program's own version, read from ProgramVersion.
VersionParts OwnVersion();

// The update host followed by "/vorneluxversion?v=" and the own version, then one
// "&d[]=0x%04x" per registered device, in DeviceSettingsList order, with its product id.
std::string BuildUpdateUrl();
// Tests point the request at a server of their own (the text is copied); null restores
// UpdateHost.
void SetUpdateHostForTests(const char* host);

// The start of the answer's body, gathered over however many pieces it arrives in.
struct UpdateBodyStart {
    char bytes[VersionTextLength];
    size_t length;  // 0 to 4
};

// The transfer's write function: keeps the body's first four bytes in the UpdateBodyStart at
// `start` and takes every piece whole, so that the transfer never stops early.
size_t OnUpdateResponse(char* data, size_t size, size_t count, void* start);

// One GET of `url` with the time-out; the server's certificate is verified, redirects are not
// followed and the usual proxy variables apply. False, with the level-0 line, when the
// transfer failed; `start` holds whatever body arrived.
bool FetchUpdateBodyStart(const std::string& url, UpdateBodyStart& start);

// Compares a body start with the own version. Not newer (an equal version, or a body that
// does not begin with a version): the level-0 line "Autoupdater: Running beta version." and
// false. Newer: true, with the version as read in `newest`.
bool IsNewerVersion(const UpdateBodyStart& start, VersionParts& newest);
