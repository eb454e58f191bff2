// rFactor Pro internals plug-in: the exports, the plug-in object with its hand-made virtual
// table, and the block "$Vornelux_v2_rFactorPro$" with its event.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "plugins/common/plugin_log.h"
#include "plugins/rfpro/rfpro_conversion.h"
#include "plugins/rfpro/rfpro_host.h"
#include "shared/shared_names.h"
#include "shared/telemetry_record.h"

// One instance per loaded library, shared by every plug-in object.
HANDLE RfpMapping = nullptr;
void* RfpView = nullptr;
HANDLE RfpEvent = nullptr;
uint8_t RfpReady = 0;
TelemetryRecord ShadowTelemetry{};

namespace {

void Publish() {
    std::memcpy(RfpView, &ShadowTelemetry, TelemetryPublishedSize);
    if (!SetEvent(RfpEvent)) WritePluginLog("a", "Failed triggering event");
}

// Creates the mapping, its view and the event. Returns 0, or the error code of the call that
// failed (taken before any log line is written, since writing the log may change it).
DWORD CreateSharedBlock() {
    RfpMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    TelemetryPublishedSize, RfProMappingName);
    if (!RfpMapping) {
        DWORD error = GetLastError();
        WritePluginLog("w", "Failed to create shared memory");
        return error;
    }
    WritePluginLog("w", "Succesfully created shared memory object");

    RfpView = MapViewOfFile(RfpMapping, FILE_MAP_ALL_ACCESS, 0, 0, TelemetryPublishedSize);
    if (!RfpView) {
        DWORD error = GetLastError();
        WritePluginLog("a", "Failled to create shared memory map");
        return error;
    }
    WritePluginLog("a", "Succesfully created shared memory map");

    RfpEvent = CreateEventA(nullptr, FALSE, FALSE, RfProEventName);
    if (!RfpEvent) {
        DWORD error = GetLastError();
        WritePluginLog("a", "Failed to create event");
        return error;
    }
    WritePluginLog("a", "Succesfully created event");

    char size[40];
    std::snprintf(size, sizeof size, "Size of memory: %i", static_cast<int>(TelemetryPublishedSize));
    WritePluginLog("a", size);

    std::memset(RfpView, 0, TelemetryPublishedSize);
    std::memset(&ShadowTelemetry, 0, TelemetryPublishedSize);
    RfpReady = 1;
    return 0;
}

// The slots. On x64, MinGW and MSVC pass `this` in RCX exactly like a first argument, so each
// slot is a free function taking the object first. The Win64 convention has the caller own
// the argument space, so the do-nothing slots may ignore the arguments the host passes.

void* DestroyObject(RfpPluginObject* self, unsigned flags) {
    if (flags & RfpDeleteFlag) delete self;
    return self;
}

void CreateSharedTelemetry(RfpPluginObject*, int32_t /*version*/) {
    // Objects created before a failing step stay open for the life of the process.
    DWORD code = CreateSharedBlock();
    char line[260];
    std::snprintf(line, sizeof line, "Vornelux plugin init code: %lx", static_cast<unsigned long>(code));
    WritePluginLog("a", line);
}

// Clears the flag and the handles as it closes them, so that a late update or a second
// shut-down finds nothing to touch.
void CloseSharedTelemetry(RfpPluginObject*) {
    if (!RfpReady) return;
    RfpReady = 0;
    CloseHandle(RfpEvent);
    RfpEvent = nullptr;
    UnmapViewOfFile(RfpView);
    RfpView = nullptr;
    CloseHandle(RfpMapping);
    RfpMapping = nullptr;
    DeletePluginLog();
}

// Leaving or entering live driving is published at once, so the main program sees the car
// leave the track instead of holding the last live sample.
void SetTelemetryValid(uint8_t valid) {
    ShadowTelemetry.DataValid = valid;
    if (RfpReady) Publish();
}

void MarkTelemetryValid(RfpPluginObject*) {
    SetTelemetryValid(1);
}

void MarkTelemetryInvalid(RfpPluginObject*) {
    SetTelemetryValid(0);
}

bool WantsScoring(RfpPluginObject*) {
    return true;
}

void CopyScoringToShadow(RfpPluginObject*, const unsigned char* scoring) {
    if (RfpReady) ApplyScoringUpdate(scoring, ShadowTelemetry);
}

int32_t WantsTelemetry(RfpPluginObject*) {
    return 1;
}

void PublishTelemetry(RfpPluginObject*, const unsigned char* telemetry) {
    if (!RfpReady) return;
    ApplyTelemetryUpdate(telemetry, ShadowTelemetry);
    Publish();
}

void DoNothing(RfpPluginObject*) {}

bool ReturnFalse(RfpPluginObject*) {
    return false;
}

template <typename Function>
RfpSlot Slot(Function function) {
    return reinterpret_cast<RfpSlot>(function);
}

// In the host's declaration order.
const RfpSlot VirtualTable[RfpSlotCount] = {
    Slot(DestroyObject),          //  0 destructor
    Slot(CreateSharedTelemetry),  //  1 Startup
    Slot(CloseSharedTelemetry),   //  2 Shutdown
    Slot(DoNothing),              //  3 Load
    Slot(DoNothing),              //  4 Unload
    Slot(DoNothing),              //  5 StartSession
    Slot(DoNothing),              //  6 EndSession
    Slot(MarkTelemetryValid),     //  7 EnterRealtime
    Slot(MarkTelemetryInvalid),   //  8 ExitRealtime
    Slot(WantsScoring),           //  9 WantsScoringUpdates
    Slot(CopyScoringToShadow),    // 10 UpdateScoring
    Slot(WantsTelemetry),         // 11 WantsTelemetryUpdates
    Slot(PublishTelemetry),       // 12 UpdateTelemetry
    Slot(ReturnFalse),            // 13 WantsGraphicsUpdates
    Slot(DoNothing),              // 14 UpdateGraphics
    Slot(ReturnFalse),            // 15 RequestCommentary
    Slot(ReturnFalse),            // 16 HasHardwareInputs
    Slot(DoNothing),              // 17 UpdateHardware
    Slot(DoNothing),              // 18 EnableHardware
    Slot(DoNothing),              // 19 DisableHardware
    Slot(ReturnFalse),            // 20 CheckHWControl
    Slot(ReturnFalse),            // 21 ForceFeedback
    Slot(ReturnFalse),            // 22 WantsVideoOutput
    Slot(ReturnFalse),            // 23 VideoOpen
    Slot(DoNothing),              // 24 VideoClose
    Slot(DoNothing),              // 25 VideoWriteAudio
    Slot(DoNothing),              // 26 VideoWriteImage
    Slot(DoNothing),              // 27 Error
    Slot(ReturnFalse),            // 28 the plug-in's own
};

}  // namespace

extern "C" {

__declspec(dllexport) const char* GetPluginName() {
    return "Vornelux support plugin - 2019-03-17";
}

__declspec(dllexport) int32_t GetPluginType() {
    return RfpPluginTypeInternals;
}

__declspec(dllexport) int GetPluginVersion() {
    return RfpPluginVersion;
}

// The host keeps the address of the object's PluginObject part, 8 bytes into the object.
__declspec(dllexport) void* CreatePluginObject() {
    auto* object = new (std::nothrow) RfpPluginObject{VirtualTable, nullptr};
    return object ? &object->HostPart : nullptr;
}

__declspec(dllexport) void DestroyPluginObject(void* hostPart) {
    if (!hostPart) return;
    auto* object = reinterpret_cast<RfpPluginObject*>(static_cast<char*>(hostPart) -
                                                      offsetof(RfpPluginObject, HostPart));
    auto destructor = reinterpret_cast<void* (*)(RfpPluginObject*, unsigned)>(object->VirtualTable[RfpSlotDestructor]);
    destructor(object, RfpDeleteFlag);
}

}  // extern "C"
