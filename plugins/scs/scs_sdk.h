// What this plug-in uses of the SCS Telemetry SDK (version 1.01, 64-bit), declared from the
// SDK's published facts. The records the game passes are laid out below with their x64
// offsets checked; the plug-in reads them by offset (memcpy) from the game's memory.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the SCS games load 64-bit plug-ins only");

using ScsResult = int32_t;
constexpr ScsResult ScsResultOk = 0;
constexpr ScsResult ScsResultUnsupported = -1;
constexpr ScsResult ScsResultGenericError = -7;

constexpr uint32_t ScsTelemetryVersion_1_01 = 0x00010001;
constexpr uint32_t ScsMinimumGameVersion = 0x00010000;
constexpr uint32_t ScsSupportedGameMajor = 1;

enum ScsEvent : uint32_t {
    ScsEventFrameStart = 1,
    ScsEventFrameEnd = 2,
    ScsEventPaused = 3,
    ScsEventStarted = 4,
    ScsEventConfiguration = 5,
};

enum ScsValueType : uint32_t {
    ScsValueBool = 1,
    ScsValueS32 = 2,
    ScsValueFloat = 5,
    ScsValueEuler = 9,
    ScsValueString = 12,
};

constexpr uint32_t ScsChannelFlagNone = 0;
constexpr uint32_t ScsChannelFlagNoValue = 2;  // called with a null value when there is none
constexpr uint32_t ScsIndexNone = 0xFFFFFFFF;

constexpr int32_t ScsLogMessage = 0;
constexpr int32_t ScsLogError = 2;

constexpr uint32_t ScsFrameTimerRestarted = 1;

using ScsLogFunction = void (*)(int32_t type, const char* text);
using ScsEventCallback = void (*)(uint32_t event, const void* info, void* context);
using ScsChannelCallback = void (*)(const char* name, uint32_t index, const void* value, void* context);
using ScsRegisterForEvent = ScsResult (*)(uint32_t event, ScsEventCallback callback, void* context);
using ScsUnregisterFromEvent = ScsResult (*)(uint32_t event);
using ScsRegisterForChannel = ScsResult (*)(const char* name, uint32_t index, uint32_t type, uint32_t flags,
                                            ScsChannelCallback callback, void* context);
using ScsUnregisterFromChannel = ScsResult (*)(const char* name, uint32_t index, uint32_t type);

// Telemetry init parameters; the common part (game name to log function) comes first.
struct ScsInitParams {
    const char* GameName;
    const char* GameId;
    uint32_t GameVersion;  // major in the upper 16 bits
    uint32_t Padding20;
    ScsLogFunction Log;
    ScsRegisterForEvent RegisterForEvent;
    ScsUnregisterFromEvent UnregisterFromEvent;
    ScsRegisterForChannel RegisterForChannel;
    ScsUnregisterFromChannel UnregisterFromChannel;
};

// A value: its type, then the payload 8 bytes in (bool u8; s32/float 4 bytes; string pointer;
// euler three floats heading, pitch, roll).
struct ScsValue {
    uint32_t Type;
    uint32_t Padding4;
    alignas(8) unsigned char Payload[40];
};

struct ScsNamedValue {
    const char* Name;  // null ends an attribute list
    uint32_t Index;
    uint32_t Padding12;
    ScsValue Value;
};

struct ScsConfigurationInfo {
    const char* Id;
    const ScsNamedValue* Attributes;
};

struct ScsFrameStartInfo {
    uint32_t Flags;
    uint32_t Padding4;
    uint64_t RenderTime;
    uint64_t SimulationTime;
    uint64_t PausedSimulationTime;
};

static_assert(sizeof(ScsInitParams) == 64);
static_assert(offsetof(ScsInitParams, GameId) == 8);
static_assert(offsetof(ScsInitParams, GameVersion) == 16);
static_assert(offsetof(ScsInitParams, Log) == 24);
static_assert(offsetof(ScsInitParams, RegisterForEvent) == 32);
static_assert(offsetof(ScsInitParams, UnregisterFromEvent) == 40);
static_assert(offsetof(ScsInitParams, RegisterForChannel) == 48);
static_assert(offsetof(ScsInitParams, UnregisterFromChannel) == 56);
static_assert(sizeof(ScsValue) == 48);
static_assert(offsetof(ScsValue, Payload) == 8);
static_assert(sizeof(ScsNamedValue) == 64);
static_assert(offsetof(ScsNamedValue, Index) == 8);
static_assert(offsetof(ScsNamedValue, Value) == 16);
static_assert(sizeof(ScsConfigurationInfo) == 16);
static_assert(offsetof(ScsConfigurationInfo, Attributes) == 8);
static_assert(sizeof(ScsFrameStartInfo) == 32);
static_assert(offsetof(ScsFrameStartInfo, RenderTime) == 8);
static_assert(offsetof(ScsFrameStartInfo, SimulationTime) == 16);
static_assert(offsetof(ScsFrameStartInfo, PausedSimulationTime) == 24);
