#include "hardware/telemetry_engine.h"

#include <cstring>

#include "games/game_table.h"
#include "shared/current_telemetry.h"

std::atomic<uint8_t> ClearOutputsPending{1};
char LastVehicleName[TelemetryNameLength] = "";
int32_t LastGearCode = 0;
uint8_t CarRpmValid = 0;
uint8_t ShiftDue = 0;
uint8_t LockUpDetected = 0;
float MeanGearRatio = 0;
float GearRatioHistory[GearRatioGears][GearRatioSamples] = {};
float DebugRing[DebugRingCount][DebugRingLength] = {};
uint8_t DebugRingPrimed = 0;

namespace {

std::atomic<EngineCallObserver> callObserver{nullptr};
std::atomic<EngineTextHook> textHook{nullptr};

void TellObserver(EngineCall call) {
    if (EngineCallObserver observer = callObserver.load())
        observer(call, ActiveGame ? ActiveGame->Id : DefaultGameId, CurrentTelemetry.DataValid);
}

}  // namespace

// The device output is wired in once the output pass and the slot command builder exist.
void ProcessTelemetryUpdate() { TellObserver(EngineCallUpdate); }

void ClearOutputsIfPending() { TellObserver(EngineCallClearOutputs); }

void SetEngineCallObserver(EngineCallObserver observer) { callObserver = observer; }
void SetEngineTextHook(EngineTextHook hook) { textHook = hook; }

void ResetTelemetryEngineForTests() {
    ClearOutputsPending = 1;
    LastVehicleName[0] = 0;
    LastGearCode = 0;
    CarRpmValid = ShiftDue = LockUpDetected = 0;
    MeanGearRatio = 0;
    std::memset(GearRatioHistory, 0, sizeof GearRatioHistory);
    std::memset(DebugRing, 0, sizeof DebugRing);
    DebugRingPrimed = 0;
}
