// Kart Racing Pro plug-in: start-up reads "proxy.ini" and creates the block, shut-down marks
// it shut down and closes it.
#include <windows.h>

#include <cstdio>

#include "plugins/krp/krp_proxy.h"

HANDLE KartMapping = nullptr;

namespace {

constexpr int KartPathLength = 260;

struct KartSettings {
    int Disable = 0;
    int SampleRate = KartDefaultSampleRate;
};

// "proxy.ini" in the working directory, section "params". A path that does not fit is not
// read at all (a cut path would name another file), which gives the defaults.
KartSettings ReadSettings() {
    KartSettings settings;
    char directory[KartPathLength];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) return settings;
    char path[KartPathLength];
    int written = std::snprintf(path, sizeof path, "%s\\%s", directory, "proxy.ini");
    if (written < 0 || written >= static_cast<int>(sizeof path)) return settings;
    settings.Disable = static_cast<int>(GetPrivateProfileIntA("params", "disable", 0, path));
    settings.SampleRate = static_cast<int>(GetPrivateProfileIntA("params", "sample_rate", KartDefaultSampleRate, path));
    return settings;
}

}  // namespace

KART_EXPORT int KART_CALL Startup(char*) {
    KartSettings settings = ReadSettings();
    if (settings.Disable != 0) return KartDisabled;
    int rateCode = KartRateCode(settings.SampleRate);

    KartStartImage();
    KartMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(KartProxyBlock),
                                     KartMappingName);
    if (KartMapping) KartView = MapViewOfFile(KartMapping, FILE_MAP_WRITE, 0, 0, sizeof(KartProxyBlock));
    KartWriteImage();
    return rateCode;
}

KART_EXPORT void KART_CALL Shutdown() {
    KartSetState(KartStateShutDown);
    KartWriteImage();
    if (!KartMapping) return;
    if (KartView) UnmapViewOfFile(KartView);
    KartView = nullptr;
    CloseHandle(KartMapping);
    KartMapping = nullptr;
}
