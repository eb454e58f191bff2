// The SCS plug-in's staging image and the handlers that fill it from the game's events and
// channels. No Win32 here: publishing the image is the library's part (scs_plugin_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/scs/scs_sdk.h"
#include "shared/scs_block.h"

// Only the first ScsPublishedSize bytes are ever published; the rest stays zero.
extern ScsTelemetryBlock ScsImage;
// Paused simulation time at the previous frame start; all ones until the first one.
extern uint64_t ScsLastPausedTime;
// 1 while the game is paused; start-up sets it, so publishing waits for "started".
extern uint8_t ScsPaused;

// One channel the plug-in registers for; its context is the address of its field in ScsImage.
struct ScsChannel {
    const char* Name;
    uint32_t Type;
    uint32_t Flags;
    ScsChannelCallback Handler;
    size_t Offset;
};
constexpr int ScsChannelCount = 17;
extern const ScsChannel ScsChannels[ScsChannelCount];

// Zero image, "default" truck name, no frame seen yet.
void ResetScsImage();

// The plug-in log line for a game the plug-in was not made for; null for a supported one.
const char* ScsGameWarning(const char* gameId, uint32_t gameVersion);

// The next plug-in log line starts the file afresh; every later one is appended.
void StartScsLog();
void WriteScsLog(const char* text);

void OnFrameStart(uint32_t event, const void* info, void* context);
void OnPauseChange(uint32_t event, const void* info, void* context);
void OnConfiguration(uint32_t event, const void* info, void* context);
void OnPlacement(const char* name, uint32_t index, const void* value, void* context);
void StoreScalarChannel(const char* name, uint32_t index, const void* value, void* context);
void StoreBoolChannel(const char* name, uint32_t index, const void* value, void* context);
void StoreCruiseControl(const char* name, uint32_t index, const void* value, void* context);
