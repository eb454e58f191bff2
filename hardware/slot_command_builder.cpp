#include "slot_command_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/clock.h"
#include "app/log.h"
#include "app/main_timers.h"
#include "games/game_table.h"
#include "hardware/custom_rpm_table.h"
#include "hardware/engine_state.h"
#include "hardware/lap_trace.h"
#include "hardware/output_functions.h"
#include "hardware/product_ids.h"
#include "settings/device_settings.h"
#include "settings/function_tables.h"
#include "settings/insim_players.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"

float ShownLastLapTime = 0;
uint8_t LastLapPending = 0;
float ShownLapTime = 0;
uint32_t InSimLapStartTick = 0;
uint8_t InSimLapClockStarted = 0;
uint32_t InSimLapSeen = 0;
uint32_t InSimLapElapsedMs = 0;
uint8_t InSimLapPending = 0;
uint32_t InSimSectorCount = 0;
uint32_t InSimSplitSeen = 0;

namespace {

// Besides the Fanatec wheels, the devices whose rev bar goes dark in the shift flash's on-phase:
// the HID wheels and the Thrustmaster rims.
constexpr uint32_t ShiftFlashDarkProducts[] = {G27ProductId, G29ProductId, G923PlayStationProductId, G923XboxProductId,
                                               SrwS1ProductId, TmPcRacerProductId, TmPcRacerAdvancedProductId};

constexpr float KmhPerMetrePerSecond = 3.6f;
constexpr float MphPerMetrePerSecond = 2.25f;  // the displays' own factor, not 2.237
constexpr float GallonsPerLitre = 0.264172f;

// What every element of one build reads besides the telemetry.
struct BuildInputs {
    const DeviceSettings& device;
    MappedFunction& firstPair;  // pair 0 of the slot being built, as stored
    const TelemetryRecord& t;
    bool inSimData;                 // the source has InSim player data...
    const InSimPlayerTime* player;  // ...and this is the player's entry (null when missing)
    bool gameSuppliesDeltas;
};

// Integer sources reach the float value as unsigned numbers.
float AsUnsigned(int32_t value) { return static_cast<float>(static_cast<uint32_t>(value)); }
float BitValue(uint32_t word, uint32_t bit) { return (word & bit) ? 1.0f : 0.0f; }
bool UpshiftSet(const TelemetryRecord& t) { return (t.DashLightBits & DashUpshift) != 0; }
bool ShiftBlinkOn() { return ShiftLightBlink == 1; }

bool ShiftFlashDarkensRevBar(uint32_t productId) {
    return IsFanatecWheelProduct(productId) ||
           std::find(std::begin(ShiftFlashDarkProducts), std::end(ShiftFlashDarkProducts), productId) !=
               std::end(ShiftFlashDarkProducts);
}

// Of the two Formula Rims only the second shows its gear in brackets.
bool HasGearBrackets(uint32_t productId) {
    return IsFanatecWheelProduct(productId) || productId == FormulaRim2ProductId;
}

void ApplyDisplayMode(OutputElement& e) {
    static constexpr uint32_t PowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                               1000000000};  // 10^9 still fits
    const DisplayMode* row = FindDisplayModeById(e.functionCode);
    if (!row) return;
    e.blankLeadingZeros = row->noLeadingZeros;
    e.digitCount = row->digits;
    e.divisor = PowersOfTen[std::min<uint32_t>(row->digits, std::size(PowersOfTen) - 1)];
}

// A tenth: one digit less, the divisor a tenth.
void TakeTenth(OutputElement& e) {
    if (e.digitCount > 0) --e.digitCount;
    e.divisor /= 10;
}

// The gear in brackets that blink while an upshift is due: function 9 with the gear code.
void ShowGearBrackets(OutputElement& e, const TelemetryRecord& t, bool bracketsLit) {
    e.functionCode = OutFnGearRevs;
    e.argument = static_cast<uint32_t>(t.GearCode);
    e.value = bracketsLit ? 100.0f : 0.0f;
}

constexpr auto LedBits = [] {
    std::array<uint32_t, ExternalLedCount> bits{};
    for (int k = 0; k < ExternalLedCount; ++k) bits[k] = 1u << k;
    return bits;
}();

// An LED lights when one of its indicator functions is on in the dash or flag word, or one of
// its rev functions in the extra word. The upshift LED follows the shift flash, not the bit.
uint32_t LedMask(const DeviceSettings& device, const TelemetryRecord& t) {
    const bool upshiftFlashOn = UpshiftSet(t) && ShiftFlashOn == 1;
    // The indicator functions that are on, the upshift by its flash: one word to test each LED by.
    const uint32_t indicatorsOn = (t.DashLightBits & ~static_cast<uint32_t>(DashUpshift)) |
                                  (upshiftFlashOn ? static_cast<uint32_t>(DashUpshift) : 0u) | t.FlagBits;
    // Each LED's bit masked in without a branch or a shift by the LED's number, so that the
    // compiler tests four LEDs at once.
    uint32_t mask = 0;
    for (int k = 0; k < ExternalLedCount; ++k) {
        const uint32_t on = (device.ledlight[k] & indicatorsOn) | (device.ledlight2[k] & t.ExtraLightBits);
        mask |= LedBits[k] & (0u - static_cast<uint32_t>(on != 0));
    }
    return mask;
}

void FillRevLights(OutputElement& e, const BuildInputs& in) {
    if (CustomRpmInUse == 1) {
        e.argument = RevLightCustomMask;
        e.mask = CustomRevMask(in.t.GearCode, in.t.Rpm);
        return;
    }
    e.argument = in.device.revledtype + RevLightStyleBase;
    e.extra1 = in.t.ErsPercent;
    e.extra2 = in.t.ErsMax;
    if (PitFlashActive)
        e.value = PitFlashPhase == 0 ? 100.0f : 0.0f;  // the bar flashes against the limiter phase
    else if (ShiftFlashDarkensRevBar(in.device.productId) && ShiftFlashOn == 1)
        e.value = 0;
    else
        e.value = AsUnsigned(in.t.RevPercent);
}

// Speed, or for GearDisplayHoldMs after a gear change (and while an upshift is due) the gear,
// at the element's own digit; the slot's first pair is moved to digit 0 in the stored mapping.
void FillSpeedGear(OutputElement& e, const TelemetryRecord& t, MappedFunction& firstPair) {
    firstPair.index = 0;
    if (GearChanged || UpshiftSet(t)) {
        StartMainTimer(TimerGearDisplayHold, GearDisplayHoldMs);
        GearDisplayHold = 1;
    }
    if (GearDisplayHold == 1) {
        if (FlashBrackets && UpshiftSet(t)) {
            ShowGearBrackets(e, t, ShiftBlinkOn());
        } else {
            e.functionCode = OutFnGear;
            e.value = static_cast<float>(t.GearCode);
        }
        return;
    }
    e.functionCode = OutFnSpeed;
    e.digitCount = 3;
    e.divisor = 1000;
    e.value = std::fabs(t.Speed);
    StopMainTimer(TimerGearDisplayHold);
}

void HoldLapTime() {
    StartMainTimer(TimerLapTimeHold, LapTimeHoldMs);
    LapTimeHold = 1;
}

// InSim gives the finished lap's time; the running time is counted from the lap change.
float InSimLapTime(const InSimPlayerTime& player) {
    const uint32_t now = ClockTickCount();
    if (!InSimLapClockStarted) {
        InSimLapStartTick = now;
        InSimLapClockStarted = 1;
    }
    if (player.LapNumber != InSimLapSeen) {
        InSimLapPending = 1;
        InSimLapSeen = player.LapNumber;
        InSimLapElapsedMs = now - InSimLapStartTick;
        InSimLapStartTick = now;
    } else {
        InSimLapElapsedMs = now - InSimLapStartTick + InSimLapTimeLeadMs;
    }
    if (InSimLapPending == 1) HoldLapTime();
    if (LapTimeHold == 1) {
        InSimLapElapsedMs = player.LastLapMs;
        InSimLapPending = 0;
        return static_cast<float>(static_cast<int32_t>(player.LastLapMs)) / 1000.0f;
    }
    StopMainTimer(TimerLapTimeHold);
    return static_cast<float>(static_cast<int32_t>(InSimLapElapsedMs)) / 1000.0f;
}

float GameLapTime(const TelemetryRecord& t) {
    ShownLapTime = t.CurrentLapTime;
    if (t.LastLapTime > 0 && t.LastLapTime != ShownLastLapTime) {
        ShownLastLapTime = t.LastLapTime;
        LastLapPending = 1;
        HoldLapTime();
    } else if (LastLapPending == 1) {
        HoldLapTime();
    }
    if (LapTimeHold == 1) {
        ShownLapTime = ShownLastLapTime;
        LastLapPending = 0;
        return ShownLastLapTime;
    }
    StopMainTimer(TimerLapTimeHold);
    return ShownLapTime;
}

float InSimSector(const InSimPlayerTime& player) {
    if (player.LastSplitMs == 0) {
        InSimSectorCount = 1;
        InSimSplitSeen = 0;
    } else if (player.LastSplitMs > InSimSplitSeen) {
        ++InSimSectorCount;
        InSimSplitSeen = player.LastSplitMs;
    }
    return static_cast<float>(InSimSectorCount);
}

float FuelShown(const TelemetryRecord& t) { return ImperialUnits == 1 ? t.Fuel * GallonsPerLitre : t.Fuel; }

float TyreTemp(const TelemetryWheel& wheel) {
    if (wheel.TyreCoreTemp > 0) return wheel.TyreCoreTemp;
    return (wheel.TyreTempLeft + wheel.TyreTempCentre + wheel.TyreTempRight) / 3.0f;
}

// The value of a function that InSim data replace: the entry's when there is one, 0 when InSim
// data are on without an entry for the player, else the game's.
template <typename FromPlayer>
float InSimOr(const BuildInputs& in, float gameValue, FromPlayer fromPlayer) {
    if (!in.inSimData) return gameValue;
    return in.player ? fromPlayer(*in.player) : 0.0f;
}

// The four wheels' functions, which no other function's code lies among; others keep their
// value.
void FillWheelValue(OutputElement& e, const TelemetryRecord& t) {
    const uint32_t code = e.functionCode;
    if (code >= OutFnBrakeTempFL && code <= OutFnBrakeTempRR)
        e.value = t.Wheels[code - OutFnBrakeTempFL].BrakeTemp;
    else if (code >= OutFnTyreTempFL && code <= OutFnTyreTempRR)
        e.value = TyreTemp(t.Wheels[code - OutFnTyreTempFL]);
    else if (code >= OutFnTyrePressureFL && code <= OutFnTyrePressureRR)
        e.value = t.Wheels[code - OutFnTyrePressureFL].TyrePressure;
    else if (code >= OutFnTyreWearFL && code <= OutFnTyreWearRR)
        e.value = t.Wheels[code - OutFnTyreWearFL].TyreWearPercent;
}

// The value of the element and the fields some functions replace.
void FillValue(OutputElement& e, const BuildInputs& in) {
    const TelemetryRecord& t = in.t;
    const uint32_t code = e.functionCode;
    switch (code) {
    case OutFnSteeringRange: e.value = static_cast<float>(WheelAngle); break;
    case OutFnWheelRumble: {
        uint32_t level = 0;
        if (BrakeWheelRumbleOn) level = std::max(level, BrakeRumbleLevel);
        if (EngineRumbleOn) level = std::max(level, EngineRumbleLevel);
        if (ShiftRumbleOn) level = std::max(level, ShiftRumbleLevel);
        e.value = static_cast<float>(level);
        e.argument = (BrakeWheelRumbleOn || EngineRumbleOn || ShiftRumbleOn) ? 1 : 0;
        break;
    }
    case OutFnPedalRumble:
        e.value = BrakePedalRumbleOn ? static_cast<float>(BrakeRumbleLevel) : 0.0f;
        e.argument = BrakePedalRumbleOn;
        break;
    case OutFnLedMask: e.mask = LedMask(in.device, t); break;
    case OutFnRevLights: FillRevLights(e, in); break;
    case OutFnGear:
    case OutFnGearDisplay:
        if (HasGearBrackets(in.device.productId) && FlashBrackets) {
            ShowGearBrackets(e, t, UpshiftSet(t) && ShiftBlinkOn());
        } else {
            e.value = static_cast<float>(t.GearCode);
        }
        break;
    case OutFnSpeedGear: FillSpeedGear(e, t, in.firstPair); break;
    case OutFnFakeRevs: e.value = AsUnsigned(t.RevPercent); break;
    case OutFnGearRevs:
        e.argument = static_cast<uint32_t>(t.GearCode);
        e.value = UpshiftSet(t) && ShiftBlinkOn() ? 0.0f : AsUnsigned(t.RevPercent);
        break;
    case OutFnSpeed:
    case OutFnSpeedNoZeros: e.value = std::fabs(t.Speed); break;
    case OutFnLaps3:
    case OutFnLaps4:
    case OutFnLaps3NoZeros:
    case OutFnLaps4NoZeros:
        TakeTenth(e);
        e.value = InSimOr(in, AsUnsigned(t.Lap), [](const InSimPlayerTime& p) { return float(p.LapNumber); });
        break;
    case OutFnPosition:
    case OutFnPositionNoZeros:
        TakeTenth(e);
        e.value = InSimOr(in, AsUnsigned(t.Position), [](const InSimPlayerTime& p) { return float(p.RacePosition); });
        break;
    case OutFnRpm4:
    case OutFnRpm5:
    case OutFnRpm4NoZeros:
    case OutFnRpm5NoZeros: e.value = t.Rpm; break;
    case OutFnFuelPercent:
    case OutFnFuelPercentNoZeros:
        TakeTenth(e);
        e.value = t.FuelCapacity > 0 ? t.Fuel / t.FuelCapacity * 100.0f : FuelShown(t);
        break;
    case OutFnFuel3:
    case OutFnFuel3NoZeros:
    case OutFnFuel4:
    case OutFnFuel4NoZeros:
    case OutFnFuel5:
    case OutFnFuel5NoZeros:
        TakeTenth(e);
        e.value = FuelShown(t);
        break;
    case OutFnSector:
        TakeTenth(e);
        e.value = InSimOr(in, AsUnsigned(t.Sector), InSimSector);
        break;
    case OutFnSectorTime: e.value = t.LastSectorTime; break;
    case OutFnLapTime6:
    case OutFnLapTime8: e.value = in.inSimData ? (in.player ? InSimLapTime(*in.player) : 0.0f) : GameLapTime(t); break;
    case OutFnDeltaToBest6:
    case OutFnDeltaToBest4:
    case OutFnDeltaToBest3:
    case OutFnDeltaToBest7: e.value = t.DeltaToBest; break;
    case OutFnTurbo: e.value = t.Turbo; break;
    case OutFnOilTemp: e.value = t.OilTemp; break;
    case OutFnOilPressure: e.value = t.OilPressure; break;
    case OutFnWaterTemp: e.value = t.WaterTemp; break;
    case OutFnWaterPressure: e.value = t.WaterPressure; break;
    case OutFnFuelPressure: e.value = t.FuelPressure; break;
    case OutFnFuelMax3:
    case OutFnFuelMax4:
    case OutFnFuelMax5:
        TakeTenth(e);
        e.value = t.FuelCapacity;
        break;
    case OutFnTotalCars: e.value = AsUnsigned(t.CarCount); break;
    case OutFnTotalLaps: e.value = AsUnsigned(t.TotalLaps); break;
    case OutFnEngineTemp: e.value = t.EngineTemp; break;
    case OutFnDeltaToSessionBest6:
    case OutFnDeltaToSessionBest4:
    case OutFnDeltaToSessionBest3:
    case OutFnDeltaToSessionBest7: e.value = in.gameSuppliesDeltas ? t.DeltaToSessionBest : ComputedLapDelta; break;
    case OutFnDeltaToOptimal6:
    case OutFnDeltaToOptimal4:
    case OutFnDeltaToOptimal3:
    case OutFnDeltaToOptimal7: e.value = t.DeltaToOptimal; break;
    case OutFnDeltaToSessionOptimal6:
    case OutFnDeltaToSessionOptimal4:
    case OutFnDeltaToSessionOptimal3:
    case OutFnDeltaToSessionOptimal7: e.value = t.DeltaToSessionOptimal; break;
    case OutFnErsRemaining: e.value = t.ErsPercent; break;
    case OutFnErsMax: e.value = t.ErsMax; break;
    case OutFnRpmTens:
    case OutFnRpmTensNoZeros: e.value = t.Rpm / 10.0f; break;
    case OutFnRpmHundreds:
    case OutFnRpmHundredsNoZeros: e.value = t.Rpm / 100.0f; break;
    case OutFnBrakeBias: e.value = t.BrakeBias; break;
    case OutFnLastLapTime: e.value = t.LastLapTime; break;
    case OutFnBestLapTime: e.value = t.BestLapTime; break;
    case OutFnEngineRumble:
        e.value = EngineRumbleOn ? static_cast<float>(EngineRumbleLevel) : 0.0f;
        e.argument = EngineRumbleOn;
        break;
    case OutFnDiffEntry: e.value = t.DiffEntry; break;
    case OutFnThrottleShape: e.value = t.ThrottleShape; break;
    case OutFnMgukRegenGain: e.value = t.MgukRegenGain; break;
    case OutFnMgukDeploy: e.value = t.MgukDeployPercent; break;
    case OutFnDiffPreload: e.value = t.DiffPreload; break;
    case OutFnDiffExit: e.value = t.DiffExit; break;
    case OutFnEngineMap: e.value = t.EngineMap; break;
    case OutFnAbsSetting: e.value = t.AbsSetting; break;
    case OutFnTractionControl: e.value = t.TractionControl; break;
    case OutFnTractionControl2: e.value = t.TractionControl2; break;
    case OutFnStoredEnergy: e.value = t.ErsEnergy; break;
    case OutFnSafetyCar: e.value = BitValue(t.ExtraLightBits, ExtraSafetyCar); break;
    case OutFnDrsActive: e.value = BitValue(t.DashLightBits, DashDrsActive); break;
    case OutFnPitLimiter: e.value = BitValue(t.DashLightBits, DashPitLimiter); break;
    // The wheels' functions; brightness, LCD colour, report byte and unknown codes: argument only.
    default: FillWheelValue(e, t); break;
    }
}

bool IsTemperature(uint32_t code) {
    return (code >= OutFnBrakeTempFL && code <= OutFnTyreTempRR) || code == OutFnOilTemp ||
           code == OutFnWaterTemp || code == OutFnEngineTemp;
}

// Speeds to km/h or mph and temperatures to Fahrenheit, by the element's final function.
void ConvertUnits(OutputElement& e) {
    if (e.functionCode == OutFnSpeed || e.functionCode == OutFnSpeedNoZeros)
        e.value *= ImperialUnits == 1 ? MphPerMetrePerSecond : KmhPerMetrePerSecond;
    else if (IsTemperature(e.functionCode) && FahrenheitTemps == 1)
        e.value = e.value * 1.8f + 32.0f;
}

const InSimPlayerTime* FindInSimPlayer(const TelemetryRecord& t) {
    auto entry = InSimPlayerTimes.find(static_cast<uint8_t>(t.PlayerId & 0xFF));
    return entry == InSimPlayerTimes.end() ? nullptr : &entry->second;
}

bool IsF1Game(uint32_t id) { return id == GameIdF12019 || id == GameIdF12020 || id == GameIdF12021; }

}  // namespace

void BuildSlotCommand(DeviceCommand& command, uint32_t deviceIndex, uint32_t group, uint32_t slot) {
    DeviceSettings* device = deviceIndex < MaxDevices ? DeviceSettingsTable[deviceIndex] : nullptr;
    if (!device || group >= MappingGroupCount || slot >= SlotsPerGroup) {
        LogLine(7, "WARNING: No mapping slot %u of group %u on device %u", slot, group, deviceIndex);
        command.elementCount = 0;
        return;
    }
    const TelemetryRecord& t = CurrentTelemetry;
    const bool gameSuppliesDeltas = ActiveGame && ActiveGame->SuppliesLapDeltas;
    if (!gameSuppliesDeltas) UpdateLapTrace(t, ActiveGame && IsF1Game(ActiveGame->Id));

    // The generic Fanatec wheel goes dark in the on-phase of the pit-limiter flash.
    if (device->productId == FanatecOtherWheelRegistersAs && PitFlashActive && PitFlashPhase == 1) {
        command.code = DevCmdDeviceOff;
        command.elementCount = 0;
        return;
    }

    ControlMapping& mapping = device->slots[group][slot];
    const uint32_t count = std::min<uint32_t>(mapping.functionCount, MaxOutputElements);
    const BuildInputs in{*device,
                         mapping.functions[0],
                         t,
                         t.InSimPlayerData != 0,
                         t.InSimPlayerData ? FindInSimPlayer(t) : nullptr,
                         gameSuppliesDeltas};
    for (uint32_t i = 0; i < count; ++i) {
        OutputElement& e = command.elements[i];  // zeroed by the caller
        e.argument = mapping.functions[i].index;
        e.functionCode = mapping.functions[i].type;
        ApplyDisplayMode(e);
        FillValue(e, in);
        ConvertUnits(e);  // depends on this element alone
    }
    command.elementCount = count;
}
