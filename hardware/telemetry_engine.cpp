#include "hardware/telemetry_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/debug_view.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "app/sync.h"
#include "app/window_utils.h"
#include "games/game_table.h"
#include "games/udp_proxy.h"
#include "hardware/command_trace.h"
#include "hardware/custom_rpm_table.h"
#include "hardware/device_command.h"
#include "hardware/engine_state.h"
#include "hardware/slot_command_builder.h"
#include "hardware/ui_command.h"
#include "settings/car_profiles.h"
#include "settings/device_settings.h"
#include "settings/insim_players.h"
#include "settings/settings_state.h"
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

constexpr int32_t NeutralGearCode = 1;
constexpr int32_t UnknownGearCount = 20;
constexpr int CustomRpmGearLists = 20;  // "customRPM_1" to "customRPM_20"
constexpr float LockUpBrake = 0.1f;     // a brake at or below this never locks a wheel
constexpr float PedalAtRest = 0.01f;    // brake and clutch below this: the ratio is learned

std::atomic<EngineCallObserver> callObserver{nullptr};
std::atomic<EngineTextHook> textHook{nullptr};

void TellObserver(EngineCall call) {
    if (EngineCallObserver observer = callObserver.load())
        observer(call, ActiveGame ? ActiveGame->Id : DefaultGameId, CurrentTelemetry.DataValid);
}

void SendEngineText(EngineTextWindow window, uint32_t controlId, const char* text) {
    if (EngineTextHook hook = textHook.load())
        hook(window, controlId, text);
    else if (window == EngineTextMainWindow)
        SendMainWindowMessage(MsgSetItemText, controlId, reinterpret_cast<intptr_t>(text));
    else
        SendDebugViewText(controlId, text);
}

// Truncation toward zero with NaN and negatives as 0 and values beyond the range clamped.
uint32_t TruncateToUnsigned(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    // The 32-bit conversion where it serves: the 64-bit one is a slow x87 sequence on the 32-bit
    // program.
    if (value < 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(value));
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

void SetBit(uint32_t& word, uint32_t bit, bool on) {
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

void SendCommand(uint32_t code) { SendTracedCommand(MakeDeviceCommand(code, 0)); }

// What one update works out before the devices are served.
struct UpdateContext {
    float brakeFactor;  // the share of the car's speed below which a braked wheel counts as locked
    int32_t gearCount;  // no upshift is due in this forward gear or above
    uint32_t rpm;       // Rpm truncated
};

bool CarChanged(const char* vehicleName) {
    if (CarLookupPending) {
        CarLookupPending = 0;
        return true;
    }
    return std::strcmp(vehicleName, LastVehicleName) != 0;
}

// A new car (or a dropped car profile): its name to the main window, its key, its profile and
// its custom rev table. The table is emptied first, so that a car without one never shows
// the previous car's steps.
void ChangeCar(const char* vehicleName) {
    std::snprintf(LastVehicleName, sizeof LastVehicleName, "%s", vehicleName);
    SendEngineText(EngineTextMainWindow, IdcCar, LastVehicleName);

    std::string key = vehicleName;
    ReplaceAll(" ", "____", key);
    std::snprintf(TelemetryCarName, sizeof TelemetryCarName, "%s", key.c_str());

    CurrentCarProfile = FindCarProfile(TelemetryCarName);
    CustomRpmInUse = 0;
    std::memset(CustomRpmTable, 0, sizeof CustomRpmTable);
    if (!CurrentCarProfile) return;
    ParseCustomRpmList("customRPM", 0);
    for (uint32_t n = 1; n <= CustomRpmGearLists; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "customRPM_%u", n);
        ParseCustomRpmList(name, n + 1);
    }
    CustomRpmInUse = CustomRpmTable[0][0] > 0 ? 1 : 0;
}

// The car profile in use, and what its values change for this update.
void ApplyCarProfile(UpdateContext& context) {
    if (!CurrentCarProfile) {
        CurrentCarProfile = FindCarProfile(CurrentCarName);
        if (!CurrentCarProfile && TelemetryCarName[0]) CurrentCarProfile = AddDefaultCarProfile();
    }
    if (!CurrentCarProfile) return;
    const CarNumbers& car = CurrentCarNumbers();
    if (uint32_t threshold = car.threshold)
        context.brakeFactor = (static_cast<float>(threshold) * 0.5f + 50.0f) / 100.0f;
    if (uint32_t angle = car.angle; angle >= 90) WheelAngle = angle;
    if (uint32_t final = car.final)
        context.gearCount = static_cast<int32_t>(final > INT32_MAX ? INT32_MAX : final);
}

void UpdatePitLimiter(TelemetryRecord& t) {
    if ((t.DashLightBits & DashPitLimiter) && PitLightsFrequency > 0) {
        PitFlashActive = 1;
        PitFlashPhase = PitLightBlink.load();
    } else {
        PitFlashActive = 0;
    }
}

// The warning percentage is compared with the tank's fill level where the source gives the
// capacity; a source without one is compared on its fuel value as it stands.
void UpdateFuelWarning(TelemetryRecord& t) {
    const float warnBelow = static_cast<float>(FuelEmptyPercentage);
    const bool low = t.FuelCapacity > 0.0f ? t.Fuel / t.FuelCapacity * 100.0f < warnBelow : warnBelow > t.Fuel;
    const bool onPhase = FuelEmptyFrequency != 0 ? FuelLightBlink.load() != 0 : true;
    SetBit(t.DashLightBits, DashWarningFuelLow, low && onPhase);
}

// The rev bar from the car's rpm points: a third of it from "first" to "third", the next from
// "third" to "max", the last from "max" to "shift".
void RevPercentFromCar(TelemetryRecord& t, uint32_t rpm) {
    const CarNumbers& car = CurrentCarNumbers();
    const float first = static_cast<float>(car.first);
    const float second = static_cast<float>(car.second);
    const float third = static_cast<float>(car.third);
    const float max = static_cast<float>(car.max);
    const float shift = static_cast<float>(car.shift);
    if (!(first > 0 && second > 0 && third > 0 && max > 0 && shift > 0)) return;
    CarRpmValid = 1;
    const float r = static_cast<float>(rpm);
    float percent = 0;
    if (r >= shift)
        percent = 100;
    else if (r > max)
        percent = std::ceil((r - max) / ((shift - max) / 100.0f) * 0.33f + 66.0f);
    else if (r > third)
        percent = std::ceil((r - third) / ((max - third) / 100.0f) * 0.33f + 33.0f);
    else if (r > first)
        percent = std::ceil((r - first) / ((third - first) / 100.0f) * 0.33f);
    t.RevPercent = static_cast<int32_t>(TruncateToUnsigned(percent));
}

// No upshift is due in the top gear or above, whether the car's shift point or the game's
// own signal asks for it.
void UpdateShiftPoint(TelemetryRecord& t, const UpdateContext& context) {
    const int32_t n = context.gearCount;
    const bool belowTopGear = static_cast<int64_t>(t.GearCode) - 1 < n;
    const uint32_t shift = CurrentCarProfile ? CurrentCarNumbers().shift : 0;
    if (shift != 0) {
        const bool due = context.rpm >= shift && (n == 0 || (n > 0 && belowTopGear));
        ShiftDue = due ? 1 : 0;
        SetBit(t.DashLightBits, DashUpshift, due);
    } else if ((t.DashLightBits & DashUpshift) && belowTopGear) {
        ShiftDue = 1;
    }
}

bool IsF1Game() {
    const uint32_t id = ActiveGame ? ActiveGame->Id : DefaultGameId;
    return id == GameIdF12019 || id == GameIdF12020 || id == GameIdF12021;
}

// The rev bar from the game's data: from RpmPercent of MaxRpm up to MaxRpm. A RpmPercent of
// 100 or more leaves no range, so the bar is then full at MaxRpm and empty below it.
void RevPercentFromGame(TelemetryRecord& t, uint32_t rpm) {
    if (IsF1Game()) {
        SetBit(t.DashLightBits, DashUpshift, static_cast<int64_t>(t.RevPercent) > static_cast<int64_t>(RpmPercent));
        return;
    }
    const uint32_t maxRpm = TruncateToUnsigned(t.MaxRpm);
    int32_t percent = 0;
    if (maxRpm > 1000 && RpmPercent >= 100) {
        percent = rpm >= maxRpm ? 100 : 0;
    } else if (maxRpm > 1000) {
        const float share = static_cast<float>(RpmPercent) / 100.0f;
        if (static_cast<float>(rpm) > static_cast<float>(maxRpm) * share) {
            uint32_t reached = rpm / (maxRpm / 100);
            if (reached > 100) reached = 100;
            const float bar = 100.0f - static_cast<float>(100 - reached) / (1.0f - share);
            percent = static_cast<int32_t>(TruncateToUnsigned(bar));
        }
    }
    t.RevPercent = percent;
}

bool BrakedWheelLocked(float brakeFactor, float carValue, float wheelValue, float brake) {
    return brakeFactor * carValue > wheelValue && brake > LockUpBrake;
}

// The rpm-to-speed ratio of the gear, learned while neither brake nor clutch is pressed: a
// braked car whose ratio falls clearly below it has locked its driven wheels.
bool LockUpByLearnedRatio(const TelemetryRecord& t, float brakeFactor) {
    if (!(t.Rpm > 1.0f && t.Speed > 1.0f) || t.GearCode == NeutralGearCode) return false;
    if (t.GearCode < 0 || t.GearCode >= GearRatioGears) return false;  // no row for that gear
    float* row = GearRatioHistory[t.GearCode];
    const float ratio = t.Rpm / t.Speed;
    if (t.Brake < PedalAtRest && t.Clutch < PedalAtRest) {
        std::memmove(row + 1, row, (GearRatioSamples - 1) * sizeof *row);
        row[0] = ratio;
    }
    float sum = 0;
    for (int k = 0; k < GearRatioSamples; ++k) sum += row[k];
    MeanGearRatio = sum / GearRatioSamples;
    return t.Brake > PedalAtRest && t.Clutch < PedalAtRest && MeanGearRatio * brakeFactor > ratio;
}

bool DetectLockUp(const TelemetryRecord& t, float brakeFactor) {
    const bool bySpeed = ActiveGame && ActiveGame->WheelLockBySpeed;
    const bool byRotation = ActiveGame && ActiveGame->WheelLockByRotation;
    const TelemetryWheel* w = t.Wheels;
    bool locked = false;
    if (bySpeed && TruncateToUnsigned(t.Speed) > 0) {
        locked |= BrakedWheelLocked(brakeFactor, t.Speed, w[0].WheelSpeed, t.Brake) ||
                  BrakedWheelLocked(brakeFactor, t.Speed, w[1].WheelSpeed, t.Brake);
    }
    if (byRotation) {
        locked |= BrakedWheelLocked(brakeFactor, w[2].WheelRotation, w[0].WheelRotation, t.Brake) ||
                  BrakedWheelLocked(brakeFactor, w[3].WheelRotation, w[1].WheelRotation, t.Brake);
    }
    if (!bySpeed && !byRotation) locked = LockUpByLearnedRatio(t, brakeFactor);
    return locked;
}

// A lock-up lights the virtual ABS and shakes the brake for 250 ms after the last one.
void UpdateVirtualAbs(TelemetryRecord& t, float brakeFactor) {
    LockUpDetected = DetectLockUp(t, brakeFactor) ? 1 : 0;
    if (LockUpDetected) {
        StartMainTimer(TimerVirtualAbsHold, VirtualAbsHoldMs);
        VirtualAbsHold = 1;
    }
    if (LockUpDetected || VirtualAbsHold.load() == 1) {
        t.DashLightBits |= DashVirtualAbs;
        BrakeRumbleLevel = 100;
    } else {
        t.DashLightBits &= ~static_cast<uint32_t>(DashVirtualAbs);
        StopMainTimer(TimerVirtualAbsHold);
        BrakeRumbleLevel = 0;
    }
}

void UpdateEngineRumble(const TelemetryRecord& t) {
    EngineRumbleLevel = 0;
    EngineRumbleOn = 0;
    if (!RumbleEngine || !(t.Rpm > 0.0f)) return;
    const uint32_t carMax = CurrentCarProfile ? CurrentCarNumbers().max : 0;
    float level;
    if (t.MaxRpm > 0.0f)
        level = t.Rpm / (t.MaxRpm / 100.0f);
    else if (carMax >= 100)
        level = t.Rpm / static_cast<float>(carMax / 100);
    else if (t.Throttle > 0.0f)
        level = t.Throttle * 10.0f;
    else
        return;
    EngineRumbleLevel = TruncateToUnsigned(level);
    EngineRumbleOn = 1;
}

void UpdateStepBits(TelemetryRecord& t) {
    constexpr uint32_t RevSteps[] = {11, 22, 33, 44, 55, 66, 77, 88};
    constexpr float ErsSteps[] = {25.0f, 50.0f, 75.0f, 100.0f};
    const uint32_t rev = static_cast<uint32_t>(t.RevPercent);
    for (int k = 0; k < 8; ++k) SetBit(t.ExtraLightBits, ExtraRev011 << k, rev >= RevSteps[k]);
    SetBit(t.ExtraLightBits, ExtraRev100, rev == 100);
    for (int k = 0; k < 4; ++k) SetBit(t.ExtraLightBits, ExtraKers025 << k, t.ErsPercent >= ErsSteps[k]);
}

void UpdateInSimFlags(TelemetryRecord& t) {
    if (!t.InSimPlayerData) return;
    auto player = InSimPlayerTimes.find(static_cast<uint8_t>(t.PlayerId & 0xFF));
    if (player == InSimPlayerTimes.end()) return;
    if (player->second.CarFlags & InSimFlagBlue) t.DashLightBits |= FlagBlue;
    if (player->second.CarFlags & InSimFlagYellow) t.DashLightBits |= FlagYellow;
}

// Steps 4 to 21 of an update: everything the devices' commands are built from.
void WorkOutStates(TelemetryRecord& t) {
    UpdateContext context{};
    context.brakeFactor = (static_cast<float>(BrakeThreshold) * 0.5f + 50.0f) / 100.0f;
    context.gearCount = t.GearCount != 0 ? t.GearCount : UnknownGearCount;

    char vehicleName[TelemetryNameLength];
    // Copied up to its end or the last place (a name the game left unterminated), without the
    // formatting machinery every update would otherwise pay for.
    const size_t nameLength = strnlen(t.VehicleName, sizeof vehicleName - 1);
    std::memcpy(vehicleName, t.VehicleName, nameLength);
    vehicleName[nameLength] = '\0';
    if (CarChanged(vehicleName)) ChangeCar(vehicleName);
    ApplyCarProfile(context);

    UpdatePitLimiter(t);
    UpdateFuelWarning(t);

    GearChanged = t.GearCode != LastGearCode ? 1 : 0;
    LastGearCode = t.GearCode;
    context.rpm = TruncateToUnsigned(t.Rpm);

    CarRpmValid = 0;
    ShiftDue = 0;
    if (CurrentCarProfile) RevPercentFromCar(t, context.rpm);
    UpdateShiftPoint(t, context);
    if (!CarRpmValid && !t.RevPercentFromGame) RevPercentFromGame(t, context.rpm);

    ShiftFlashOn = 0;
    if (ShiftDue && ShiftLightBlink.load() == 1) {
        ShiftFlashOn = 1;
        t.DashLightBits |= DashUpshift;
    }

    BrakePedalRumbleOn = RumbleBrakePedals;
    BrakeWheelRumbleOn = RumbleBrakeWheel;
    UpdateVirtualAbs(t, context.brakeFactor);
    UpdateEngineRumble(t);
    ShiftRumbleOn = RumbleShift;
    ShiftRumbleLevel = ShiftDue ? 100 : 0;

    UpdateStepBits(t);
    UpdateInSimFlags(t);
}

// The devices' commands are built in place in two records that serve every update (an update
// holds wConfMutex), so that no command of 2.3 KB is zeroed and copied whole for each use. Each
// is, byte for byte, the zeroed command of the calling rule with its fields set: the apply
// record's elements beyond those the last build filled are still 0, and the send record's
// elements are never written.
struct CommandRecords {
    DeviceCommand apply;
    uint32_t applyElementsFilled;
    DeviceCommand send;
};
CommandRecords commandRecords{};

// The apply command for an output of the device. A right output that has never been given a
// group shows the switch-right group, where the stored settings would put it.
const DeviceCommand& SlotCommand(const DeviceSettings& d, uint32_t tableIndex, OutputSide side) {
    uint32_t group = d.shownGroup[side];
    const uint32_t slot = d.shownSlot[side];
    if (side == OutputRight && group == NoRightGroup) group = GroupSwitchRight;
    DeviceCommand& command = commandRecords.apply;
    std::memset(command.elements, 0, commandRecords.applyElementsFilled * sizeof command.elements[0]);
    command.code = DevCmdApplyElements;
    std::memset(command.serialPrefix, 0, sizeof command.serialPrefix);
    std::memcpy(command.serialPrefix, d.serial, strnlen(d.serial, sizeof command.serialPrefix - 1));
    command.deviceIndex = d.deviceIndex;
    command.elementCount = 0;
    if (group < MappingGroupCount && slot < SlotsPerGroup) {
        const uint32_t count = d.slots[group][slot].functionCount;
        command.elementCount = count < MaxOutputElements ? count : MaxOutputElements;
    }
    const uint32_t given = command.elementCount;
    BuildSlotCommand(command, tableIndex, group, slot);
    commandRecords.applyElementsFilled = std::min<uint32_t>(std::max(given, command.elementCount), MaxOutputElements);
    return command;
}

const DeviceCommand& SendCommandFor(const DeviceSettings& d) {
    commandRecords.send.code = DevCmdSend;
    commandRecords.send.deviceIndex = d.deviceIndex;
    return commandRecords.send;
}

// One wait for HardwareMutex covers the device's commands: they are built and executed in the
// same order as with a wait each, and nothing else reaches the device in between. A failed
// wait drops them all; the slots are still built, as they would be for dropped commands.
void ServeDevice(const DeviceSettings& d, uint32_t tableIndex) {
    const bool held = AcquireMutex(HardwareMutex, MutexWaitMs);
    ExecuteTracedCommand(SlotCommand(d, tableIndex, OutputLeft), held);
    if (d.slotCount[GroupSwitchRight] > 0) ExecuteTracedCommand(SlotCommand(d, tableIndex, OutputRight), held);
    if (d.slotCount[GroupSwitchLcd] > 0) ExecuteTracedCommand(SlotCommand(d, tableIndex, OutputLcd), held);
    ExecuteTracedCommand(SendCommandFor(d), held);
    if (held) ReleaseMutexHandle(HardwareMutex);
}

void ServeDevices() {
    const uint32_t count = DeviceCount < static_cast<uint32_t>(MaxDevices) ? DeviceCount : MaxDevices;
    for (uint32_t i = 0; i < count; ++i) {
        const DeviceSettings* d = DeviceSettingsTable[i];
        if (d && !d->outputOff) ServeDevice(*d, i);
    }
}

// The debug view: the ten motion values averaged over the last 60 updates, three power values
// as they are.
void FeedDebugView(const TelemetryRecord& t) {
    const float current[DebugRingCount] = {t.LateralAccel, t.VerticalAccel, t.LongitudinalAccel, t.WheelSlip[0],
                                           t.WheelSlip[1],  t.WheelSlip[2],   t.WheelSlip[3],        t.Yaw,
                                           t.Pitch,         t.Roll};
    if (!DebugRingPrimed) {
        for (int k = 0; k < DebugRingCount; ++k)
            for (float& place : DebugRing[k]) place = current[k];
        DebugRingPrimed = 1;
    }
    char text[64];
    for (int k = 0; k < DebugRingCount; ++k) {
        float* ring = DebugRing[k];
        std::memmove(ring, ring + 1, (DebugRingLength - 1) * sizeof *ring);
        ring[DebugRingLength - 1] = current[k];
        float sum = 0;
        for (int n = 0; n < DebugRingLength; ++n) sum += ring[n];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(sum / DebugRingLength));
        SendEngineText(EngineTextDebugView, FirstDebugAverageId + static_cast<uint32_t>(k), text);
    }
    const float power[] = {t.PowerMguH, t.PowerMguK, t.TorqueMguK};
    for (uint32_t k = 0; k < 3; ++k) {
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(power[k]));
        SendEngineText(EngineTextDebugView, FirstDebugPowerId + k, text);
    }
}

}  // namespace

void ProcessTelemetryUpdate() {
    TellObserver(EngineCallUpdate);
    if (!AcquireMutex(wConfMutex, MutexWaitMs)) {
        LogCritical("CRITICAL: Could not claim wConfMutex");
        return;
    }
    TelemetryRecord& t = CurrentTelemetry;
    if (!GameRunning || !t.DataValid) {
        ClearOutputsIfPending();
        ReleaseMutexHandle(wConfMutex);
        return;
    }
    if (ClearOutputsPending.exchange(1) == 0) {
        StopMainTimer(TimerIdleClock);
        SendCommand(DevCmdAllOff);  // clears the clock from the displays
    }
    WorkOutStates(t);
    ServeDevices();
    SendUdpProxyPacket();
    if (DebugViewVisible.load()) FeedDebugView(t);
    ReleaseMutexHandle(wConfMutex);
}

// The virtual-ABS hold ends with the live data: its timer would otherwise go on toggling the
// hold, and the next live sample could show an ABS lamp for a lock-up long past.
void ClearOutputsIfPending() {
    TellObserver(EngineCallClearOutputs);
    if (ClearOutputsPending.exchange(0) == 0) return;
    SendCommand(DevCmdAllOff);
    StartMainTimer(TimerIdleClock, IdleClockPeriodMs);
    StopMainTimer(TimerVirtualAbsHold);
    VirtualAbsHold = 0;
}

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
