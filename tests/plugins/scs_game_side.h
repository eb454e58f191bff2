// The game's side of the SCS telemetry SDK (x64), as the truck games hand it to a plug-in:
// init parameters, value records, frame-start and configuration records laid out at the SDK's
// documented offsets, and a game that records every registration and calls the registered
// callbacks. Shared by the plug-in's test host and the stand-in truck game of the end-to-end
// tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugins/byte_record.h"

constexpr uint32_t ScsVersion_1_01 = 0x00010001;
constexpr uint32_t ScsIndexNone = 0xFFFFFFFF;
constexpr uint32_t ScsTypeBool = 1, ScsTypeS32 = 2, ScsTypeFloat = 5, ScsTypeEuler = 9, ScsTypeString = 12;
constexpr uint32_t ScsFrameStart = 1, ScsFrameEnd = 2, ScsPaused = 3, ScsStarted = 4, ScsConfiguration = 5;

using ScsEventCallback = void (*)(uint32_t event, const void* info, void* context);
using ScsChannelCallback = void (*)(const char* name, uint32_t index, const void* value, void* context);

struct ScsEventRegistration {
    uint32_t event;
    ScsEventCallback callback;
    void* context;
};
struct ScsChannelRegistration {
    std::string name;
    uint32_t index, type, flags;
    ScsChannelCallback callback;
    void* context;
};
// What the plug-in registered and wrote to the game's log.
struct ScsGame {
    std::vector<ScsEventRegistration> events;
    std::vector<ScsChannelRegistration> channels;
    std::vector<std::pair<int32_t, std::string>> log;
    int eventCalls = 0;
    int failingEventCall = -1;  // this event registration (0 = the first) fails
};
inline ScsGame ScsGameState;

inline int32_t ScsRegisterForEvent(uint32_t event, ScsEventCallback callback, void* context) {
    if (ScsGameState.eventCalls++ == ScsGameState.failingEventCall) return -7;
    ScsGameState.events.push_back({event, callback, context});
    return 0;
}
inline int32_t ScsUnregisterFromEvent(uint32_t) { return 0; }
inline int32_t ScsRegisterForChannel(const char* name, uint32_t index, uint32_t type, uint32_t flags,
                                     ScsChannelCallback callback, void* context) {
    // The game refuses a channel registered under a type it does not offer.
    if (std::string(name) == "truck.cruise_control" && type != ScsTypeFloat) return -5;
    ScsGameState.channels.push_back({name, index, type, flags, callback, context});
    return 0;
}
inline int32_t ScsUnregisterFromChannel(const char*, uint32_t, uint32_t) { return 0; }
inline void ScsGameLog(int32_t type, const char* text) { ScsGameState.log.push_back({type, text}); }

inline ByteRecord ScsInitParams(const char* gameId, uint32_t gameVersion) {
    ByteRecord params(64);
    params.Put<const char*>(0, "Stand-in Truck Game").Put<const char*>(8, gameId).Put<uint32_t>(16, gameVersion);
    params.Put(24, &ScsGameLog).Put(32, &ScsRegisterForEvent).Put(40, &ScsUnregisterFromEvent);
    params.Put(48, &ScsRegisterForChannel).Put(56, &ScsUnregisterFromChannel);
    return params;
}

inline ByteRecord ScsValue(uint32_t type) {
    ByteRecord value(48);
    value.Put<uint32_t>(0, type);
    return value;
}
template <typename T>
ByteRecord ScsValue(uint32_t type, T payload) {
    ByteRecord value = ScsValue(type);
    value.Put<T>(8, payload);
    return value;
}

// A named value of a configuration's attribute list.
inline ByteRecord ScsAttribute(const char* name, const ByteRecord& value) {
    ByteRecord attribute(64);
    attribute.Put<const char*>(0, name).Put<uint32_t>(8, ScsIndexNone);
    std::memcpy(attribute.data() + 16, value.data(), 48);
    return attribute;
}

inline ByteRecord ScsFrameStartInfo(uint64_t pausedTime, uint32_t flags) {
    ByteRecord info(32);
    info.Put<uint32_t>(0, flags).Put<uint64_t>(8, 1000).Put<uint64_t>(16, 2000).Put<uint64_t>(24, pausedTime);
    return info;
}

// Calls every callback registered for the event, with its context.
inline void ScsCallEvent(uint32_t event, const void* info) {
    for (const ScsEventRegistration& r : ScsGameState.events)
        if (r.event == event) r.callback(event, info, r.context);
}
// False when no callback is registered for the channel.
inline bool ScsCallChannel(const std::string& name, const void* value) {
    bool found = false;
    for (const ScsChannelRegistration& r : ScsGameState.channels) {
        if (r.name != name) continue;
        r.callback(r.name.c_str(), r.index, value, r.context);
        found = true;
    }
    return found;
}
