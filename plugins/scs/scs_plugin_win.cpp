// SCS telemetry plug-in: the two exports the game calls, and the block "$ETS2$" with its
// event "$ETS2Event$", written at the end of every frame while the game runs.
#include <windows.h>

#include <cstring>

#include "plugins/common/plugin_log.h"
#include "plugins/scs/scs_sdk.h"
#include "plugins/scs/scs_telemetry.h"
#include "shared/shared_names.h"

HANDLE ScsMapping = nullptr;
void* ScsView = nullptr;
HANDLE ScsEvent = nullptr;
uint8_t ScsReady = 0;

namespace {

// A missing event would otherwise add a line to the log at every frame.
bool EventFailureLogged = false;

// The object names are plain ASCII; the objects are created under their wide-character names.
struct WideName {
    wchar_t text[64];
    explicit WideName(const char* name) {
        size_t i = 0;
        for (; name[i] && i + 1 < sizeof text / sizeof text[0]; ++i) text[i] = static_cast<wchar_t>(name[i]);
        text[i] = 0;
    }
};

void OnFrameEnd(uint32_t, const void*, void*) {
    if (ScsPaused || !ScsView) return;
    std::memcpy(ScsView, &ScsImage, ScsPublishedSize);
    if (!SetEvent(ScsEvent) && !EventFailureLogged) {
        WriteScsLog("Failed triggering event");
        EventFailureLogged = true;
    }
}

bool RegisterEvents(const ScsInitParams& params) {
    return params.RegisterForEvent(ScsEventFrameStart, OnFrameStart, nullptr) == ScsResultOk &&
           params.RegisterForEvent(ScsEventFrameEnd, OnFrameEnd, nullptr) == ScsResultOk &&
           params.RegisterForEvent(ScsEventPaused, OnPauseChange, nullptr) == ScsResultOk &&
           params.RegisterForEvent(ScsEventStarted, OnPauseChange, nullptr) == ScsResultOk;
}

// A channel the game does not offer is simply never called.
void RegisterChannels(const ScsInitParams& params) {
    for (const ScsChannel& channel : ScsChannels) {
        void* field = reinterpret_cast<unsigned char*>(&ScsImage) + channel.Offset;
        params.RegisterForChannel(channel.Name, ScsIndexNone, channel.Type, channel.Flags, channel.Handler, field);
    }
}

void CreateSharedBlock() {
    ScsMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ScsTelemetryBlock),
                                    WideName(ScsMappingName).text);
    if (!ScsMapping) {
        WriteScsLog("Failed to create shared memory");
        return;
    }
    WriteScsLog("Succesfully created shared memory object");

    ScsView = MapViewOfFile(ScsMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ScsTelemetryBlock));
    if (!ScsView) {
        WriteScsLog("Failled to create shared memory map");
        return;
    }
    WriteScsLog("Succesfully created shared memory map");

    ScsEvent = CreateEventW(nullptr, FALSE, FALSE, WideName(ScsEventName).text);
    if (!ScsEvent) {
        WriteScsLog("Failed to create event");
        return;
    }
    WriteScsLog("Succesfully created event");
    ScsReady = 1;
}

}  // namespace

extern "C" {

__declspec(dllexport) ScsResult scs_telemetry_init(uint32_t version, const void* initParams) {
    if (version != ScsTelemetryVersion_1_01) return ScsResultUnsupported;
    ScsInitParams params;
    std::memcpy(&params, initParams, sizeof params);

    StartScsLog();
    EventFailureLogged = false;
    if (const char* warning = ScsGameWarning(params.GameId, params.GameVersion)) WriteScsLog(warning);

    if (!RegisterEvents(params)) {
        params.Log(ScsLogError, "Unable to register event callbacks");
        return ScsResultGenericError;
    }
    params.RegisterForEvent(ScsEventConfiguration, OnConfiguration, nullptr);
    RegisterChannels(params);
    params.Log(ScsLogMessage, "Initializing Vornelux plugin");

    ResetScsImage();
    CreateSharedBlock();
    ScsPaused = 1;
    return ScsResultOk;
}

// Clears the view and the flag as it closes them, so that a late frame end finds nothing to
// write into.
__declspec(dllexport) void scs_telemetry_shutdown() {
    if (!ScsReady) return;
    ScsReady = 0;
    CloseHandle(ScsEvent);
    ScsEvent = nullptr;
    UnmapViewOfFile(ScsView);
    ScsView = nullptr;
    CloseHandle(ScsMapping);
    ScsMapping = nullptr;
    DeletePluginLog();
}

}  // extern "C"
