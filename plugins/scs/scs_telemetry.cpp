#include "plugins/scs/scs_telemetry.h"

#include <cstring>

#include "plugins/common/plugin_log.h"

ScsTelemetryBlock ScsImage{};
uint64_t ScsLastPausedTime = ~uint64_t{0};
uint8_t ScsPaused = 1;

namespace {

bool ScsLogStarted = false;

template <typename T>
T ReadAt(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

template <typename T>
T PayloadOf(const void* value) {
    return ReadAt<T>(value, offsetof(ScsValue, Payload));
}

// A text of 32 characters or more fills the field without a terminator; the reader copies
// the field bounded. Only a text value with a pointer is taken.
void StoreTruckName(const void* value) {
    if (ReadAt<uint32_t>(value, offsetof(ScsValue, Type)) != ScsValueString) return;
    const char* text = PayloadOf<const char*>(value);
    if (!text) return;
    size_t length = 0;
    while (length < sizeof ScsImage.TruckName && text[length] != 0) ++length;
    std::memcpy(ScsImage.TruckName, text, length);
    std::memset(ScsImage.TruckName + length, 0, sizeof ScsImage.TruckName - length);
}

void StoreTruckAttribute(const char* name, const void* value) {
    if (std::strcmp(name, "rpm.limit") == 0) {
        ScsImage.RpmLimit = PayloadOf<float>(value);
    } else if (std::strcmp(name, "fuel.capacity") == 0) {
        ScsImage.FuelCapacity = PayloadOf<float>(value);
    } else if (std::strcmp(name, "name") == 0) {
        StoreTruckName(value);
    }
}

}  // namespace

const ScsChannel ScsChannels[ScsChannelCount] = {
    {"truck.world.placement", ScsValueEuler, ScsChannelFlagNoValue, OnPlacement,
     offsetof(ScsTelemetryBlock, PlacementValid)},
    {"truck.speed", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel, offsetof(ScsTelemetryBlock, Speed)},
    {"truck.engine.rpm", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel, offsetof(ScsTelemetryBlock, Rpm)},
    {"truck.engine.gear", ScsValueS32, ScsChannelFlagNone, StoreScalarChannel, offsetof(ScsTelemetryBlock, Gear)},
    {"truck.fuel.amount", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel, offsetof(ScsTelemetryBlock, Fuel)},
    {"truck.effective.throttle", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, Throttle)},
    {"truck.effective.brake", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, Brake)},
    {"truck.effective.clutch", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, Clutch)},
    {"truck.oil.pressure", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, OilPressure)},
    {"truck.oil.temperature", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, OilTemp)},
    {"truck.water.temperature", ScsValueFloat, ScsChannelFlagNone, StoreScalarChannel,
     offsetof(ScsTelemetryBlock, WaterTemp)},
    {"truck.light.lblinker", ScsValueBool, ScsChannelFlagNone, StoreBoolChannel,
     offsetof(ScsTelemetryBlock, BlinkerLeft)},
    {"truck.light.rblinker", ScsValueBool, ScsChannelFlagNone, StoreBoolChannel,
     offsetof(ScsTelemetryBlock, BlinkerRight)},
    {"truck.light.beam.low", ScsValueBool, ScsChannelFlagNone, StoreBoolChannel,
     offsetof(ScsTelemetryBlock, LowBeam)},
    {"truck.light.beam.high", ScsValueBool, ScsChannelFlagNone, StoreBoolChannel,
     offsetof(ScsTelemetryBlock, HighBeam)},
    // The game offers the cruise control as its set speed (float, 0 when off) and refuses a
    // bool registration; the block keeps its on/off byte.
    {"truck.cruise_control", ScsValueFloat, ScsChannelFlagNone, StoreCruiseControl,
     offsetof(ScsTelemetryBlock, CruiseControl)},
    {"truck.brake.parking", ScsValueBool, ScsChannelFlagNone, StoreBoolChannel,
     offsetof(ScsTelemetryBlock, ParkingBrake)},
};

void ResetScsImage() {
    ScsImage = ScsTelemetryBlock{};
    std::strcpy(ScsImage.TruckName, "default");
    ScsLastPausedTime = ~uint64_t{0};
}

const char* ScsGameWarning(const char* gameId, uint32_t gameVersion) {
    bool known = gameId && (std::strcmp(gameId, "eut2") == 0 || std::strcmp(gameId, "ats") == 0);
    if (!known) return "WARNING: Unsupported game, some features or values might behave incorrectly";
    if (gameVersion < ScsMinimumGameVersion) {
        return "WARNING: Too old version of the game, some features might behave incorrectly";
    }
    if ((gameVersion >> 16) > ScsSupportedGameMajor) {
        return "WARNING: Too new major version of the game, some features might behave incorrectly";
    }
    return nullptr;
}

void StartScsLog() {
    ScsLogStarted = false;
}

void WriteScsLog(const char* text) {
    WritePluginLog(ScsLogStarted ? "a" : "w", text);
    ScsLogStarted = true;
}

// The first frame adds nothing, a timer restart adds the whole new value, every other frame
// the increase since the previous one (wrapping like the game's own counter).
void OnFrameStart(uint32_t, const void* info, void*) {
    ScsFrameStartInfo frame;
    std::memcpy(&frame, info, sizeof frame);
    uint64_t previous = ScsLastPausedTime == ~uint64_t{0} ? frame.PausedSimulationTime : ScsLastPausedTime;
    if (frame.Flags & ScsFrameTimerRestarted) previous = 0;
    ScsImage.PausedTimeTotal += frame.PausedSimulationTime - previous;
    ScsLastPausedTime = frame.PausedSimulationTime;
    ScsImage.RenderTime = frame.RenderTime;
    ScsImage.SimulationTime = frame.SimulationTime;
    ScsImage.PausedSimulationTime = frame.PausedSimulationTime;
}

void OnPauseChange(uint32_t event, const void*, void*) {
    ScsPaused = event == ScsEventPaused ? 1 : 0;
}

void OnConfiguration(uint32_t, const void* info, void*) {
    const char* id = ReadAt<const char*>(info, offsetof(ScsConfigurationInfo, Id));
    if (!id || std::strcmp(id, "truck") != 0) return;
    const auto* attribute = ReadAt<const unsigned char*>(info, offsetof(ScsConfigurationInfo, Attributes));
    if (!attribute) return;
    for (;; attribute += sizeof(ScsNamedValue)) {
        const char* name = ReadAt<const char*>(attribute, offsetof(ScsNamedValue, Name));
        if (!name) break;
        StoreTruckAttribute(name, attribute + offsetof(ScsNamedValue, Value));
    }
}

void OnPlacement(const char*, uint32_t, const void* value, void*) {
    if (!value) {
        ScsImage.PlacementValid = 0;
        return;
    }
    ScsImage.PlacementValid = 1;
    ScsImage.Heading = PayloadOf<float>(value) * 360.0f;
    ScsImage.Pitch = ReadAt<float>(value, offsetof(ScsValue, Payload) + 4) * 360.0f;
    ScsImage.Roll = ReadAt<float>(value, offsetof(ScsValue, Payload) + 8) * 360.0f;
}

void StoreScalarChannel(const char*, uint32_t, const void* value, void* context) {
    if (value) std::memcpy(context, static_cast<const unsigned char*>(value) + offsetof(ScsValue, Payload), 4);
}

void StoreBoolChannel(const char*, uint32_t, const void* value, void* context) {
    if (value) *static_cast<uint8_t*>(context) = PayloadOf<uint8_t>(value) != 0 ? 1 : 0;
}

void StoreCruiseControl(const char*, uint32_t, const void* value, void* context) {
    if (value) *static_cast<uint8_t*>(context) = PayloadOf<float>(value) > 0.0f ? 1 : 0;
}
