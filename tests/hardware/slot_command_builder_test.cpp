#include "hardware/slot_command_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/log.h"
#include "app/main_timers.h"
#include "games/game_table.h"
#include "hardware/custom_rpm_table.h"
#include "hardware/engine_state.h"
#include "hardware/lap_trace.h"
#include "hardware/output_functions.h"
#include "settings/device_settings.h"
#include "settings/function_tables.h"
#include "settings/insim_players.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_clock.h"

namespace {

using Requests = std::vector<std::pair<uint32_t, uint32_t>>;
Requests timerRequests;
void RecordTimer(uint32_t id, uint32_t periodMs) { timerRequests.emplace_back(id, periodMs); }

constexpr uint32_t PlainProduct = 3;       // an SLI: no Fanatec wheel, no Formula rim
constexpr uint32_t FanatecWheel = 910;
constexpr uint32_t GenericFanatec = 39321;
constexpr uint32_t FormulaRim = 8209;
constexpr uint32_t HidWheel = 49819;
constexpr uint32_t ThrustmasterRim = 46742;

void ResetEngineState() {
    GearChanged = PitFlashActive = PitFlashPhase = ShiftFlashOn = 0;
    BrakeRumbleLevel = EngineRumbleLevel = ShiftRumbleLevel = 0;
    BrakeWheelRumbleOn = BrakePedalRumbleOn = EngineRumbleOn = ShiftRumbleOn = 0;
    WheelAngle = StartWheelAngle;
}

void ResetBuilderState() {
    ResetLapTraceForTests();
    ShownLastLapTime = ShownLapTime = 0;
    LastLapPending = 0;
    InSimLapStartTick = InSimLapSeen = InSimLapElapsedMs = InSimSectorCount = InSimSplitSeen = 0;
    InSimLapClockStarted = InSimLapPending = 0;
    std::memset(CustomRpmTable, 0, sizeof CustomRpmTable);
    CustomRpmInUse = 0;
}

struct BuilderTest : ::testing::Test {
    ScopedWorkingDir dir;
    std::unique_ptr<DeviceSettings> device;  // zeroed on the heap: the record is large
    GameRecord game{};

    void SetUp() override { Reset(); }
    // Every global the builder reads back to its start, and a fresh plain device at index 0.
    void Reset() {
        ResetLogForTests();
        OpenLog(4);
        UseVirtualClock(100000);
        BuildFunctionTables();
        InitSettingsDefaults();
        FlashBrackets = 0;
        std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
        ResetEngineState();
        ResetBuilderState();
        ResetMainTimersForTests();
        ResetPhaseBytes();
        timerRequests.clear();
        SetMainTimerHook(RecordTimer);
        game = GameRecord{};
        game.Id = GameIdIRacing;
        ActiveGame = &game;
        device = std::make_unique<DeviceSettings>();
        device->productId = PlainProduct;
        DeviceSettingsTable[0] = device.get();
    }
    void TearDown() override {
        DeviceSettingsTable[0] = nullptr;
        ActiveGame = nullptr;
        SetMainTimerHook(nullptr);
        ResetMainTimersForTests();
        ResetPhaseBytes();
        InitSettingsDefaults();
        UseSystemClock();
        ResetLogForTests();
    }

    void MapSlot(std::vector<MappedFunction> pairs, uint32_t group = 0, uint32_t slot = 0) {
        ControlMapping& mapping = device->slots[group][slot];
        mapping.functionCount = static_cast<uint32_t>(pairs.size());
        for (size_t i = 0; i < pairs.size() && i < FunctionsPerSlot; ++i) mapping.functions[i] = pairs[i];
    }
    // The command as the engine hands it over, built from slot 0 of group 0.
    DeviceCommand Build(uint32_t group = 0, uint32_t slot = 0) {
        DeviceCommand command{};
        command.code = DevCmdApplyElements;
        command.deviceIndex = 0;
        std::memcpy(command.serialPrefix, "ABC1234", 7);
        command.elementCount = device->slots[group][slot].functionCount;
        BuildSlotCommand(command, 0, group, slot);
        return command;
    }
    OutputElement BuildOne(MappedFunction pair) {
        MapSlot({pair});
        DeviceCommand command = Build();
        EXPECT_EQ(command.elementCount, 1u);
        return command.elements[0];
    }
};

// What an element must hold; fields not named are 0.
struct Expected {
    uint32_t functionCode;
    uint32_t argument;
    uint8_t blankLeadingZeros;
    uint32_t digitCount;
    uint32_t divisor;
    float value;
    uint32_t mask = 0;
    float extra1 = 0;
    float extra2 = 0;
};

void ExpectElement(const OutputElement& e, const Expected& x) {
    EXPECT_EQ(e.functionCode, x.functionCode);
    EXPECT_EQ(e.argument, x.argument);
    EXPECT_EQ(e.blankLeadingZeros, x.blankLeadingZeros);
    EXPECT_EQ(e.digitCount, x.digitCount);
    EXPECT_EQ(e.divisor, x.divisor);
    EXPECT_FLOAT_EQ(e.value, x.value);
    EXPECT_EQ(e.mask, x.mask);
    EXPECT_FLOAT_EQ(e.extra1, x.extra1);
    EXPECT_FLOAT_EQ(e.extra2, x.extra2);
}

struct Case {
    const char* name;
    uint32_t productId;
    std::vector<MappedFunction> pairs;
    std::function<void(TelemetryRecord&, DeviceSettings&)> setUp;
    std::vector<Expected> expected;
};

TEST_F(BuilderTest, PairsBecomeElementsWithTheirValuesDigitsAndUnits) {
    const Case cases[] = {
        {"speed and gear, metric", PlainProduct, {{3, 10}, {0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Speed = 30; t.GearCode = 3; },
         {{10, 3, 0, 3, 1000, 108}, {63, 0, 1, 2, 100, 3}}},
        {"speed and gear, imperial", PlainProduct, {{3, 10}, {0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Speed = 30; t.GearCode = 3; ImperialUnits = 1; },
         {{10, 3, 0, 3, 1000, 67.5f}, {63, 0, 1, 2, 100, 3}}},
        {"speed backwards shows its size", PlainProduct, {{0, 11}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Speed = -5; },
         {{11, 0, 1, 3, 1000, 18}}},
        {"fuel in litres, capacity unconverted", PlainProduct, {{0, 24}, {4, 52}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Fuel = 40; t.FuelCapacity = 100; },
         {{24, 0, 0, 2, 100, 40}, {52, 4, 1, 2, 100, 100}}},
        {"fuel in gallons, capacity unconverted", PlainProduct, {{0, 24}, {4, 52}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Fuel = 40; t.FuelCapacity = 100; ImperialUnits = 1; },
         {{24, 0, 0, 2, 100, 10.56688f}, {52, 4, 1, 2, 100, 100}}},
        {"fuel percent", PlainProduct, {{0, 23}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Fuel = 30; t.FuelCapacity = 60; },
         {{23, 0, 1, 2, 100, 50}}},
        {"fuel percent without capacity falls back to the amount, one tenth", PlainProduct, {{0, 22}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Fuel = 40; ImperialUnits = 1; },
         {{22, 0, 0, 2, 100, 10.56688f}}},
        {"gear brackets on a Fanatec wheel, upshift in the blink's on-phase", FanatecWheel, {{0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { FlashBrackets = 1; t.GearCode = 4; t.DashLightBits = DashUpshift; ShiftLightBlink = 1; },
         {{9, 4, 1, 2, 100, 100}}},
        {"gear brackets, blink's off-phase", FanatecWheel, {{0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { FlashBrackets = 1; t.GearCode = 4; t.DashLightBits = DashUpshift; },
         {{9, 4, 1, 2, 100, 0}}},
        {"gear brackets on the Formula rim without upshift stay dark", FormulaRim, {{2, 6}},
         [](TelemetryRecord& t, DeviceSettings&) { FlashBrackets = 1; t.GearCode = 4; ShiftLightBlink = 1; },
         {{9, 4, 0, 0, 0, 0}}},
        {"no brackets on a plain device", PlainProduct, {{0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { FlashBrackets = 1; t.GearCode = 4; t.DashLightBits = DashUpshift; ShiftLightBlink = 1; },
         {{63, 0, 1, 2, 100, 4}}},
        {"gear code reverse", FanatecWheel, {{0, 63}},
         [](TelemetryRecord& t, DeviceSettings&) { t.GearCode = 0; },
         {{63, 0, 1, 2, 100, 0}}},
        {"gear revs blank while the upshift blinks on", PlainProduct, {{0, 9}, {3, 8}},
         [](TelemetryRecord& t, DeviceSettings&) { t.GearCode = 5; t.RevPercent = 80; t.DashLightBits = DashUpshift; ShiftLightBlink = 1; },
         {{9, 5, 0, 3, 1000, 0}, {8, 3, 0, 3, 1000, 80}}},
        {"tyre without core temperature shows its surface mean", PlainProduct, {{0, 40}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Wheels[1] = TelemetryWheel{0, 0, 0, 0, 80, 90, 100, 0, 0}; },
         {{40, 0, 1, 3, 1000, 90}}},
        {"tyre surface mean in Fahrenheit", PlainProduct, {{0, 40}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Wheels[1] = TelemetryWheel{0, 0, 0, 0, 80, 90, 100, 0, 0}; FahrenheitTemps = 1; },
         {{40, 0, 1, 3, 1000, 194}}},
        {"tyre core temperature, brake, oil, water and engine in Fahrenheit", PlainProduct,
         {{0, 42}, {0, 38}, {0, 47}, {0, 49}, {0, 57}, {0, 34}},
         [](TelemetryRecord& t, DeviceSettings&) {
             t.Wheels[3].TyreCoreTemp = 85; t.Wheels[3].TyreTempLeft = 10; t.Wheels[3].BrakeTemp = 500;
             t.OilTemp = 100; t.WaterTemp = 90; t.EngineTemp = 0; t.Turbo = 1.5f; FahrenheitTemps = 1;
         },
         {{42, 0, 1, 3, 1000, 185}, {38, 0, 1, 3, 1000, 932}, {47, 0, 1, 3, 1000, 212}, {49, 0, 1, 3, 1000, 194},
          {57, 0, 1, 3, 1000, 32}, {34, 0, 1, 3, 1000, 1.5f}}},
        {"tyre pressure and wear per wheel", PlainProduct, {{0, 43}, {0, 46}, {0, 98}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Wheels[0].TyrePressure = 1.8f; t.Wheels[3].TyrePressure = 1.9f; t.Wheels[1].TyreWearPercent = 12; },
         {{43, 0, 0, 3, 1000, 1.8f}, {46, 0, 0, 3, 1000, 1.9f}, {98, 0, 0, 0, 0, 12}}},
        {"laps, position and sector take a tenth", PlainProduct, {{0, 13}, {4, 17}, {7, 30}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Lap = 7; t.Position = 2; t.Sector = 3; },
         {{13, 0, 0, 3, 1000, 7}, {17, 4, 1, 2, 100, 2}, {30, 7, 0, 1, 10, 3}}},
        {"InSim laps and position", PlainProduct, {{0, 12}, {3, 16}},
         [](TelemetryRecord& t, DeviceSettings&) {
             t.Lap = 7; t.Position = 2; t.InSimPlayerData = 1; t.PlayerId = 0x105;
             InSimPlayerTimes[5] = InSimPlayerTime{0, 0, 9, 4, 0};
         },
         {{12, 0, 0, 2, 100, 9}, {16, 3, 0, 2, 100, 4}}},
        {"InSim data without the player's entry give 0, still a tenth", PlainProduct, {{0, 12}, {3, 30}, {5, 32}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Lap = 7; t.Sector = 2; t.CurrentLapTime = 20; t.InSimPlayerData = 1; t.PlayerId = 6; },
         {{12, 0, 0, 2, 100, 0}, {30, 3, 0, 1, 10, 0}, {32, 5, 0, 6, 1000000, 0}}},
        {"rpm and its tens and hundreds", PlainProduct, {{0, 19}, {0, 69}, {0, 70}},
         [](TelemetryRecord& t, DeviceSettings&) { t.Rpm = 6543; },
         {{19, 0, 0, 5, 100000, 6543}, {69, 0, 1, 3, 1000, 654.3f}, {70, 0, 0, 3, 1000, 65.43f}}},
        {"custom rev table: empty entries from row 0", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) {
             const uint32_t gear4[] = {5000, 6000, 0, 7000};
             const uint32_t fallback[] = {0, 0, 6500, 0};
             std::memcpy(CustomRpmTable[4], gear4, sizeof gear4);
             std::memcpy(CustomRpmTable[0], fallback, sizeof fallback);
             CustomRpmInUse = 1; t.GearCode = 4; t.Rpm = 6600.7f;
         },
         {{5, RevLightCustomMask, 0, 0, 0, 0, 0x7}}},
        {"custom rev table: a gear beyond the table has row 0 only", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) {
             CustomRpmTable[0][2] = 6500; CustomRpmTable[19][0] = 1000;
             CustomRpmInUse = 1; t.GearCode = 25; t.Rpm = 7000;
         },
         {{5, RevLightCustomMask, 0, 0, 0, 0, 0x4}}},
        {"custom rev table: all thirty steps stay exact", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) {
             for (int k = 0; k < CustomRpmSteps; ++k) CustomRpmTable[0][k] = 1000 + 100 * k;
             CustomRpmInUse = 1; t.GearCode = 3; t.Rpm = 9000;
         },
         {{5, RevLightCustomMask, 0, 0, 0, 0, 0x3FFFFFFF}}},
        {"rev lights in the device's style", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 55; t.ErsPercent = 40; t.ErsMax = 80; },
         {{5, 102, 0, 0, 0, 55, 0, 40, 80}}},
        {"rev bar flashes against the pit limiter", PlainProduct, {{0, 5}, {1, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 55; PitFlashActive = 1; PitFlashPhase = 0; },
         {{5, 102, 0, 0, 0, 100}, {5, 102, 0, 0, 0, 100}}},
        {"rev bar dark in the pit limiter's on-phase", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 55; PitFlashActive = 1; PitFlashPhase = 1; },
         {{5, 102, 0, 0, 0, 0}}},
        {"shift flash darkens a Fanatec wheel's bar", FanatecWheel, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 100; ShiftFlashOn = 1; },
         {{5, 102, 0, 0, 0, 0}}},
        {"shift flash darkens a HID wheel's bar", HidWheel, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 100; ShiftFlashOn = 1; },
         {{5, 102, 0, 0, 0, 0}}},
        {"shift flash darkens a Thrustmaster rim's bar", ThrustmasterRim, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 100; ShiftFlashOn = 1; },
         {{5, 102, 0, 0, 0, 0}}},
        {"shift flash leaves other bars full", PlainProduct, {{0, 5}},
         [](TelemetryRecord& t, DeviceSettings&) { t.RevPercent = 100; ShiftFlashOn = 1; },
         {{5, 102, 0, 0, 0, 100}}},
        {"LED mask from dash, flag and extra words; upshift LED off between flashes", PlainProduct, {{NoDigitPosition, 4}},
         [](TelemetryRecord& t, DeviceSettings& d) {
             d.ledlight[0] = DashWarningAbs; d.ledlight[1] = DashUpshift; d.ledlight[2] = FlagBlue;
             d.ledlight2[31] = ExtraRev100;
             t.DashLightBits = DashWarningAbs | DashUpshift; t.FlagBits = FlagBlue; t.ExtraLightBits = ExtraRev100; },
         {{4, NoDigitPosition, 0, 0, 0, 0, 0x80000005}}},
        {"LED mask: upshift LED lit in the shift flash", PlainProduct, {{NoDigitPosition, 4}},
         [](TelemetryRecord& t, DeviceSettings& d) {
             d.ledlight[0] = DashWarningAbs; d.ledlight[1] = DashUpshift;
             t.DashLightBits = DashUpshift; ShiftFlashOn = 1; },
         {{4, NoDigitPosition, 0, 0, 0, 0, 0x2}}},
        {"LED mask: all 32 LEDs exact", PlainProduct, {{NoDigitPosition, 4}},
         [](TelemetryRecord& t, DeviceSettings& d) {
             for (uint32_t& leds : d.ledlight2) leds = ExtraRev011;
             t.ExtraLightBits = ExtraRev011; },
         {{4, NoDigitPosition, 0, 0, 0, 0, 0xFFFFFFFF}}},
        {"wheel rumble: the strongest switched-on source", PlainProduct, {{0, 2}},
         [](TelemetryRecord&, DeviceSettings&) {
             BrakeRumbleLevel = 100; EngineRumbleLevel = 40; ShiftRumbleLevel = 70;
             EngineRumbleOn = 1; ShiftRumbleOn = 1;
         },
         {{2, 1, 0, 0, 0, 70}}},
        {"wheel rumble: all sources off", PlainProduct, {{5, 2}},
         [](TelemetryRecord&, DeviceSettings&) { BrakeRumbleLevel = 100; EngineRumbleLevel = 40; },
         {{2, 0, 0, 0, 0, 0}}},
        {"pedal and engine rumble carry their switch", PlainProduct, {{5, 3}, {5, 85}, {5, 3}},
         [](TelemetryRecord&, DeviceSettings&) { BrakeRumbleLevel = 100; EngineRumbleLevel = 40; BrakePedalRumbleOn = 1; },
         {{3, 1, 0, 0, 0, 100}, {85, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 100}}},
        {"steering range, brightness and unknown codes", PlainProduct, {{7, 1}, {2, 0}, {3, 94}, {4, 200}},
         [](TelemetryRecord&, DeviceSettings&) { WheelAngle = 540; },
         {{1, 7, 0, 0, 0, 540}, {0, 2, 0, 0, 1, 0}, {94, 3, 0, 0, 0, 0}, {200, 4, 0, 0, 0, 0}}},
        {"lap deltas of the game", PlainProduct, {{0, 33}, {0, 59}, {0, 66}, {0, 77}},
         [](TelemetryRecord& t, DeviceSettings&) {
             t.DeltaToBest = -0.5f; t.DeltaToOptimal = 0.25f; t.DeltaToSessionOptimal = 1.5f;
             t.DeltaToSessionBest = 2.5f; ComputedLapDelta = 9;
             ActiveGame->SuppliesLapDeltas = 1;
         },
         {{33, 0, 0, 6, 1000000, -0.5f}, {59, 0, 0, 6, 1000000, 0.25f}, {66, 0, 0, 4, 10000, 1.5f},
          {77, 0, 0, 7, 10000000, 2.5f}}},
        {"session-best delta computed where the game gives none", PlainProduct, {{0, 72}},
         [](TelemetryRecord& t, DeviceSettings&) { t.DeltaToSessionBest = 2.5f; ComputedLapDelta = -1.25f; },
         {{72, 0, 0, 3, 1000, -1.25f}}},
        {"safety car, DRS and pit limiter as 0 or 1", PlainProduct, {{0, 102}, {0, 103}, {0, 104}, {0, 104}},
         [](TelemetryRecord& t, DeviceSettings&) { t.ExtraLightBits = ExtraSafetyCar; t.DashLightBits = DashDrsActive; },
         {{102, 0, 0, 0, 0, 1}, {103, 0, 0, 0, 0, 1}, {104, 0, 0, 0, 0, 0}, {104, 0, 0, 0, 0, 0}}},
        {"car set-up values", PlainProduct, {{0, 82}, {0, 86}, {0, 92}, {0, 95}, {0, 101}, {0, 89}},
         [](TelemetryRecord& t, DeviceSettings&) {
             t.BrakeBias = 56.5f; t.DiffEntry = 3; t.EngineMap = 2; t.TractionControl = 4; t.ErsEnergy = 3.5f;
             t.MgukDeployPercent = 75;
         },
         {{82, 0, 0, 0, 0, 56.5f}, {86, 0, 0, 0, 0, 3}, {92, 0, 0, 0, 0, 2}, {95, 0, 0, 0, 0, 4},
          {101, 0, 0, 0, 0, 3.5f}, {89, 0, 1, 3, 1000, 75}}},
        {"counts reach the value as unsigned numbers", PlainProduct, {{0, 55}, {0, 56}},
         [](TelemetryRecord& t, DeviceSettings&) { t.CarCount = 24; t.TotalLaps = -1; },
         {{55, 0, 1, 3, 1000, 24}, {56, 0, 1, 3, 1000, 4294967295.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        device->productId = c.productId;
        device->revledtype = 3;
        MapSlot(c.pairs);
        c.setUp(CurrentTelemetry, *device);
        DeviceCommand command = Build();
        EXPECT_EQ(command.code, DevCmdApplyElements);
        ASSERT_EQ(command.elementCount, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i));
            ExpectElement(command.elements[i], c.expected[i]);
        }
    }
}

TEST_F(BuilderTest, TimesAndDeltasKeepTheirSinglePrecisionValues) {
    MapSlot({{0, 83}, {0, 84}, {0, 33}, {0, 31}});
    CurrentTelemetry.LastLapTime = 83.7f;
    CurrentTelemetry.BestLapTime = 83.7f;
    CurrentTelemetry.DeltaToBest = -0.523f;
    CurrentTelemetry.LastSectorTime = 27.9f;
    DeviceCommand command = Build();
    EXPECT_EQ(command.elements[0].value, 83.7f);
    EXPECT_EQ(command.elements[1].value, 83.7f);
    EXPECT_EQ(command.elements[2].value, -0.523f);
    EXPECT_EQ(command.elements[3].value, 27.9f);

    // InSim times in milliseconds are divided, not multiplied by an inexact 0.001.
    CurrentTelemetry.InSimPlayerData = 1;
    InSimPlayerTimes[0] = InSimPlayerTime{83700, 0, 1, 1, 0};
    EXPECT_EQ(BuildOne({0, 32}).value, 83.7f);
}

TEST_F(BuilderTest, GenericFanatecWheelGoesDarkInThePitFlashOnPhase) {
    device->productId = GenericFanatec;
    MapSlot({{0, 7}, {0, 5}});
    PitFlashActive = 1;
    PitFlashPhase = 1;
    DeviceCommand command = Build();
    EXPECT_EQ(command.code, DevCmdDeviceOff);
    EXPECT_EQ(command.deviceIndex, 0u);
    EXPECT_EQ(command.elementCount, 0u);

    PitFlashPhase = 0;
    command = Build();
    EXPECT_EQ(command.code, DevCmdApplyElements);
    EXPECT_EQ(command.elementCount, 2u);

    device->productId = FanatecWheel;  // only the generic wheel goes dark
    PitFlashPhase = 1;
    EXPECT_EQ(Build().code, DevCmdApplyElements);
}

TEST_F(BuilderTest, SpeedGearShowsTheGearForTheHoldThenTheSpeed) {
    // Speed-and-gear as the second pair: it is drawn at its own digit, and the slot's first pair
    // is moved to digit 0 in the stored mapping, from the next build on.
    MapSlot({{5, 63}, {2, 7}});
    CurrentTelemetry.Speed = 20;
    CurrentTelemetry.GearCode = 3;
    GearChanged = 1;
    DeviceCommand command = Build();
    ExpectElement(command.elements[1], {6, 2, 1, 3, 1000, 3});
    EXPECT_EQ(command.elements[0].argument, 5u) << "read before the speed-and-gear pair";
    EXPECT_EQ(timerRequests, (Requests{{TimerGearDisplayHold, GearDisplayHoldMs}}));
    EXPECT_EQ(GearDisplayHold, 1);

    const ControlMapping& stored = device->slots[0][0];
    EXPECT_EQ(stored.functions[0].index, 0u);
    EXPECT_EQ(stored.functions[1].index, 2u);

    GearChanged = 0;  // still within the hold
    command = Build();
    ExpectElement(command.elements[1], {6, 2, 1, 3, 1000, 3});
    EXPECT_EQ(command.elements[0].argument, 0u);
    EXPECT_EQ(timerRequests.size(), 1u);

    TogglePhaseByte(TimerGearDisplayHold);  // the hold's tick
    ExpectElement(Build().elements[1], {10, 2, 1, 3, 1000, 72});
    EXPECT_EQ(timerRequests.back(), std::make_pair(uint32_t{TimerGearDisplayHold}, 0u));

    ImperialUnits = 1;
    EXPECT_FLOAT_EQ(Build().elements[1].value, 45);
}

TEST_F(BuilderTest, SpeedGearBlinksTheGearBracketsWhileAnUpshiftIsDue) {
    FlashBrackets = 1;
    MapSlot({{0, 7}});
    CurrentTelemetry.GearCode = 5;
    CurrentTelemetry.DashLightBits = DashUpshift;
    ShiftLightBlink = 1;
    ExpectElement(Build().elements[0], {9, 5, 1, 3, 1000, 100});
    ShiftLightBlink = 0;
    TogglePhaseByte(TimerGearDisplayHold);  // a tick while the upshift lasts: restarted at once
    ExpectElement(Build().elements[0], {9, 5, 1, 3, 1000, 0});
    EXPECT_EQ(timerRequests, (Requests{{TimerGearDisplayHold, 800}, {TimerGearDisplayHold, 800}}));
}

TEST_F(BuilderTest, LapTimeShowsTheFinishedLapForTheHoldThenTheRunningTime) {
    MapSlot({{0, 32}});
    CurrentTelemetry.CurrentLapTime = 42.5f;
    EXPECT_FLOAT_EQ(Build().elements[0].value, 42.5f);
    EXPECT_TRUE(timerRequests.empty());  // no hold timer ran, so none to stop

    CurrentTelemetry.LastLapTime = 83.7f;
    CurrentTelemetry.CurrentLapTime = 0.1f;
    EXPECT_EQ(Build().elements[0].value, 83.7f);
    EXPECT_EQ(timerRequests, (Requests{{TimerLapTimeHold, LapTimeHoldMs}}));
    CurrentTelemetry.CurrentLapTime = 2.0f;
    EXPECT_EQ(Build().elements[0].value, 83.7f);
    EXPECT_EQ(timerRequests.size(), 1u);

    TogglePhaseByte(TimerLapTimeHold);
    EXPECT_FLOAT_EQ(Build().elements[0].value, 2.0f);
    EXPECT_EQ(timerRequests.back(), std::make_pair(uint32_t{TimerLapTimeHold}, 0u));

    // The 8-digit lap time takes the same path.
    MapSlot({{0, 76}});
    CurrentTelemetry.LastLapTime = 81.25f;
    OutputElement e = Build().elements[0];
    ExpectElement(e, {76, 0, 0, 8, 100000000, 81.25f});
}

TEST_F(BuilderTest, InSimLapTimeHoldsTheLastLapThenCountsFromTheLapChange) {
    MapSlot({{0, 32}});
    CurrentTelemetry.InSimPlayerData = 1;
    CurrentTelemetry.PlayerId = 3;
    InSimPlayerTimes[3] = InSimPlayerTime{0, 0, 1, 1, 0};
    EXPECT_FLOAT_EQ(Build().elements[0].value, 0);  // the first lap change: its (empty) last lap
    EXPECT_EQ(timerRequests, (Requests{{TimerLapTimeHold, 5000}}));
    TogglePhaseByte(TimerLapTimeHold);
    AdvanceVirtualClock(12000);
    EXPECT_FLOAT_EQ(Build().elements[0].value, 12.05f);

    AdvanceVirtualClock(70000);
    InSimPlayerTimes[3].LapNumber = 2;
    InSimPlayerTimes[3].LastLapMs = 83700;
    EXPECT_EQ(Build().elements[0].value, 83.7f);
    AdvanceVirtualClock(4900);
    EXPECT_EQ(Build().elements[0].value, 83.7f);
    TogglePhaseByte(TimerLapTimeHold);  // 5 s after the lap change
    AdvanceVirtualClock(100);
    EXPECT_FLOAT_EQ(Build().elements[0].value, 5.05f);
    EXPECT_EQ(timerRequests.back(), std::make_pair(uint32_t{TimerLapTimeHold}, 0u));
}

TEST_F(BuilderTest, InSimSectorCountsSplitsFromEachLapStart) {
    MapSlot({{0, 30}});
    CurrentTelemetry.InSimPlayerData = 1;
    InSimPlayerTimes[0] = InSimPlayerTime{};
    const std::pair<uint32_t, float> steps[] = {
        {0, 1}, {31000, 2}, {31000, 2}, {62000, 3}, {0, 1}, {30500, 2},
    };
    for (const auto& [split, sector] : steps) {
        SCOPED_TRACE(split);
        InSimPlayerTimes[0].LastSplitMs = split;
        ExpectElement(Build().elements[0], {30, 0, 0, 1, 10, sector});
    }
}

TEST_F(BuilderTest, TheDeltaToTheFasterOfTwoShortLapsIsShown) {
    MapSlot({{0, 58}});
    // Lap 1 along a straight road, 10 m a second; lap 2 the same road half a second slower.
    auto drive = [&](int32_t lap, float lapStart, float lateBy, float lastLap) {
        OutputElement e{};
        for (int s = 1; s <= 10; ++s) {
            CurrentTelemetry.Lap = lap;
            CurrentTelemetry.LastLapTime = lastLap;
            CurrentTelemetry.CurrentLapTime = lapStart + s + lateBy;
            CurrentTelemetry.PositionX = 10.0f * s;
            CurrentTelemetry.PositionY = 5;
            e = Build().elements[0];
            Build();  // a second build of the same sample changes nothing
        }
        return e;
    };
    EXPECT_FLOAT_EQ(drive(1, 0, 0, 0).value, 0);
    EXPECT_EQ(LapTrace.size(), 10u);
    EXPECT_FLOAT_EQ(drive(2, 0, 0.5f, 11).value, 0.5f);
    EXPECT_FLOAT_EQ(ReferenceLapTime, 11);
    EXPECT_EQ(ReferenceLapTrace.size(), 10u);

    ActiveGame->SuppliesLapDeltas = 1;  // the game's own delta replaces it, no trace is kept
    CurrentTelemetry.DeltaToSessionBest = -0.25f;
    CurrentTelemetry.CurrentLapTime = 11.5f;
    CurrentTelemetry.PositionX = 115;
    EXPECT_FLOAT_EQ(Build().elements[0].value, -0.25f);
    EXPECT_EQ(LapTrace.size(), 10u);
}

TEST_F(BuilderTest, AFunctionCountBeyondTheCommandFillsSixtyFourElements) {
    device->slots[0][0].functionCount = 500;
    for (int i = 0; i < FunctionsPerSlot; ++i) device->slots[0][0].functions[i] = {0, 10};
    DeviceCommand command{};
    command.elementCount = 500;
    BuildSlotCommand(command, 0, 0, 0);
    EXPECT_EQ(command.elementCount, uint32_t(MaxOutputElements));
    EXPECT_EQ(command.elements[63].functionCode, 10u);
}

TEST_F(BuilderTest, AMissingDeviceGroupOrSlotGivesNoElements) {
    MapSlot({{0, 10}});
    const uint32_t where[][3] = {{1, 0, 0}, {MaxDevices, 0, 0}, {0, MappingGroupCount, 0}, {0, NoRightGroup, 0},
                                 {0, 0, SlotsPerGroup}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& w : where) {
        DeviceCommand command{};
        command.elementCount = 1;
        BuildSlotCommand(command, w[0], w[1], w[2]);
        EXPECT_EQ(command.code, DevCmdApplyElements);
        EXPECT_EQ(command.elementCount, 0u);
    }
}

}  // namespace
