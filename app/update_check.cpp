#include "app/update_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "app/version.h"
#include "settings/device_settings.h"

namespace {

constexpr int DevicePieceLength = 16;  // "&d[]=0x%04x" and its terminator, with room

std::string updateHost = UpdateHost;

}  // namespace

void ReadVersionText(const char* text, size_t length, VersionParts& version) {
    char bounded[VersionTextLength + 1] = "";
    std::memcpy(bounded, text, std::min(length, VersionTextLength));
    std::sscanf(bounded, "%u.%u%c", &version.major, &version.minor, &version.letter);
}

uint32_t VersionValue(const VersionParts& version) {
    return (version.major * 10 + version.minor) * 1000 + static_cast<unsigned char>(version.letter);
}

VersionParts OwnVersion() {
    VersionParts own{0, 0, 0};
    ReadVersionText(ProgramVersion, std::strlen(ProgramVersion), own);
    return own;
}

std::string BuildUpdateUrl() {
    std::string url = updateHost + "/vorneluxversion?v=" + ProgramVersion;
    for (const DeviceSettings* record : DeviceSettingsList) {
        char piece[DevicePieceLength];
        std::snprintf(piece, sizeof piece, "&d[]=0x%04x", record->productId);
        url += piece;
    }
    return url;
}

void SetUpdateHostForTests(const char* host) { updateHost = host ? host : UpdateHost; }

size_t OnUpdateResponse(char* data, size_t size, size_t count, void* start) {
    auto& body = *static_cast<UpdateBodyStart*>(start);
    const size_t received = size * count;
    const size_t taken = std::min(received, VersionTextLength - body.length);
    std::memcpy(body.bytes + body.length, data, taken);
    body.length += taken;
    return received;
}

bool FetchUpdateBodyStart(const std::string& url, UpdateBodyStart& start) {
    bool fetched = false;
    curl_global_init(CURL_GLOBAL_ALL);
    if (CURL* transfer = curl_easy_init()) {
        // Nothing else is set: libcurl's defaults verify the certificate, follow no redirect
        // and honour the proxy variables.
        curl_easy_setopt(transfer, CURLOPT_URL, url.c_str());
        curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, OnUpdateResponse);
        curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &start);
        curl_easy_setopt(transfer, CURLOPT_TIMEOUT_MS, UpdateTimeoutMs);
        fetched = curl_easy_perform(transfer) == CURLE_OK;
        if (!fetched) LogCritical("Autoupdater: Failed to check for new version.");
        curl_easy_cleanup(transfer);
    }
    curl_global_cleanup();
    return fetched;
}

bool IsNewerVersion(const UpdateBodyStart& start, VersionParts& newest) {
    const VersionParts own = OwnVersion();
    newest = own;
    ReadVersionText(start.bytes, start.length, newest);
    if (VersionValue(newest) <= VersionValue(own)) {
        LogCritical("Autoupdater: Running beta version.");
        return false;
    }
    return true;
}
