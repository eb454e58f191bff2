// The telemetry engine's derived states: rev percentage from the car's points and from the
// game's data, the shift point and top gear, lock-ups and the virtual ABS, fuel, pit limiter,
// rumble, step bits, InSim flags, car changes and the debug view; and the live/idle switch
// with its timers.
#include "hardware/telemetry_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "settings/insim_players.h"
#include "tests/hardware/engine_fixture.h"

namespace {

struct TelemetryEngine : EngineTest {
    void Sample(float rpm, int32_t gearCode = 4) {
        CurrentTelemetry.Rpm = rpm;
        CurrentTelemetry.GearCode = gearCode;
        Update();
    }
    void DriveCar(const char* vehicleName) {
        std::snprintf(CurrentTelemetry.VehicleName, sizeof CurrentTelemetry.VehicleName, "%s", vehicleName);
    }
    bool Dash(uint32_t bit) const { return (CurrentTelemetry.DashLightBits & bit) != 0; }
};

// ---- rev percentage ----

TEST_F(TelemetryEngine, RevPercentFromTheCarsRpmPoints) {
    struct Case {
        uint32_t second;
        float rpm;
        int32_t revPercent;
        uint8_t valid;
    } cases[] = {
        {4000, 6500, 83, 1},   // ceil(500 / 10 x 0.33 + 66)
        {4000, 7000, 100, 1},  // at the shift point
        {4000, 9500, 100, 1},  // above every point
        {4000, 2999, 0, 1},    // below first
        {4000, 3000, 0, 1},    // at first: the bar starts above it
        {4000, 4000, 17, 1},   // ceil(1000 / 20 x 0.33)
        {4000, 5500, 50, 1},   // ceil(500 / 10 x 0.33 + 33) = ceil(49.5)
        {4000, 6000, 66, 1},   // at max: ceil(1000 / 10 x 0.33 + 33)
        {0, 6500, 0, 0},       // second 0: the points don't count; MaxRpm 0 gives 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        LoadCars(CarElement("GT", 3000, c.second, 5000, 6000, 7000));
        DriveCar("GT");
        CurrentTelemetry.RevPercent = 42;
        Sample(c.rpm);
        EXPECT_EQ(CurrentTelemetry.RevPercent, c.revPercent);
        EXPECT_EQ(CarRpmValid, c.valid);
        LastVehicleName[0] = 0;
    }
}

TEST_F(TelemetryEngine, RevPercentFromMaxRpmAndTheRpmPercentSetting) {
    struct Case {
        uint32_t rpmPercent;
        float maxRpm;
        float rpm;
        int32_t revPercent;
    } cases[] = {
        {84, 8000, 6000, 0},   {84, 8000, 6720, 0},  {84, 8000, 7360, 50},   // 100 - 8 / 0.16
        {84, 8000, 8000, 100}, {84, 8000, 9000, 100}, {84, 1000, 999, 0},    // MaxRpm 1000 or less
        {0, 8000, 4000, 50},   {0, 8000, 0, 0},
        // A percentage of 100 or more leaves no range: full at MaxRpm, else empty.
        {100, 8000, 7999, 0},  {100, 8000, 8000, 100}, {100, 8000, 8500, 100}, {150, 8000, 7000, 0},
        {150, 8000, 8000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpmPercent << " " << c.maxRpm << " " << c.rpm);
        RpmPercent = c.rpmPercent;
        CurrentTelemetry.MaxRpm = c.maxRpm;
        CurrentTelemetry.RevPercent = -7;
        Sample(c.rpm);
        EXPECT_EQ(CurrentTelemetry.RevPercent, c.revPercent);
    }
}

TEST_F(TelemetryEngine, NonsenseRpmIsClampedBeforeItCounts) {
    RpmPercent = 84;
    CurrentTelemetry.MaxRpm = 8000;
    const std::pair<float, int32_t> cases[] = {{NAN, 0}, {-5000.0f, 0}, {INFINITY, 100}, {1e30f, 100}};
    for (const auto& [rpm, revPercent] : cases) {
        Sample(rpm);
        EXPECT_EQ(CurrentTelemetry.RevPercent, revPercent) << rpm;
    }
    CurrentTelemetry.MaxRpm = NAN;
    Sample(7000);
    EXPECT_EQ(CurrentTelemetry.RevPercent, 0);
}

TEST_F(TelemetryEngine, GameSuppliedRevPercentIsKept) {
    RpmPercent = 84;
    CurrentTelemetry.MaxRpm = 8000;
    CurrentTelemetry.RevPercentFromGame = 1;
    CurrentTelemetry.RevPercent = 37;
    Sample(7360);
    EXPECT_EQ(CurrentTelemetry.RevPercent, 37);
}

TEST_F(TelemetryEngine, F1GamesKeepTheirRevPercentAndShiftAboveTheSetting) {
    game.Id = GameIdF12020;
    RpmPercent = 84;
    CurrentTelemetry.MaxRpm = 12000;
    CurrentTelemetry.RevPercent = 90;
    Sample(11000);
    EXPECT_EQ(CurrentTelemetry.RevPercent, 90);
    EXPECT_TRUE(Dash(DashUpshift));
    CurrentTelemetry.RevPercent = 84;
    Sample(11000);
    EXPECT_EQ(CurrentTelemetry.RevPercent, 84);
    EXPECT_FALSE(Dash(DashUpshift));
}

// ---- shift point ----

TEST_F(TelemetryEngine, NoShiftIsDueInTheFinalTopGear) {
    LoadCars(CarElement("GT", 3000, 4000, 5000, 6000, 7000, 6));
    DriveCar("GT");
    CurrentTelemetry.DashLightBits = DashUpshift;  // the game's own signal does not count
    Sample(7100, 7);                               // sixth gear of six
    EXPECT_EQ(ShiftDue, 0);
    EXPECT_FALSE(Dash(DashUpshift));
    EXPECT_EQ(ShiftRumbleLevel, 0u);
    Sample(7100, 6);  // fifth gear
    EXPECT_EQ(ShiftDue, 1);
    EXPECT_TRUE(Dash(DashUpshift));
    EXPECT_EQ(ShiftRumbleLevel, 100u);
    Sample(6900, 6);  // below the shift point
    EXPECT_EQ(ShiftDue, 0);
    EXPECT_FALSE(Dash(DashUpshift));
}

TEST_F(TelemetryEngine, GamesShiftSignalCountsBelowTheTopGear) {
    CurrentTelemetry.GearCount = 6;
    CurrentTelemetry.DashLightBits = DashUpshift;
    Sample(7000, 7);
    EXPECT_EQ(ShiftDue, 0);
    EXPECT_TRUE(Dash(DashUpshift)) << "the game's bit is left as it was";
    Sample(7000, 6);
    EXPECT_EQ(ShiftDue, 1);
    CurrentTelemetry.DashLightBits = 0;
    Sample(7000, 6);
    EXPECT_EQ(ShiftDue, 0);
}

TEST_F(TelemetryEngine, ShiftFlashFollowsTheFlashPhase) {
    LoadCars(CarElement("GT", 3000, 4000, 5000, 6000, 7000));
    DriveCar("GT");
    ShiftLightBlink = 1;
    Sample(7200);
    EXPECT_EQ(ShiftFlashOn, 1);
    ShiftLightBlink = 0;
    Sample(7200);
    EXPECT_EQ(ShiftFlashOn, 0);
    EXPECT_TRUE(Dash(DashUpshift)) << "due, in the off-phase";
}

// ---- lock-ups and the virtual ABS ----

struct LockUp : TelemetryEngine {
    void SetUp() override {
        TelemetryEngine::SetUp();
        BrakeThreshold = 90;  // brake factor 0.95
        CurrentTelemetry.Rpm = 5000;
        CurrentTelemetry.GearCode = 4;
    }
    bool Locked(float brake) {
        CurrentTelemetry.Brake = brake;
        Update();
        return LockUpDetected != 0;
    }
};

TEST_F(LockUp, BySpeed) {
    game.WheelLockBySpeed = 1;
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Wheels[0].WheelSpeed = 28;  // 0.95 x 30 = 28.5 > 28
    CurrentTelemetry.Wheels[1].WheelSpeed = 30;
    EXPECT_TRUE(Locked(0.5f));
    EXPECT_FALSE(Locked(0.1f)) << "brake exactly 0.1";
    EXPECT_FALSE(Locked(0.0f));
    CurrentTelemetry.Wheels[0].WheelSpeed = 28.6f;
    EXPECT_FALSE(Locked(0.5f));
    CurrentTelemetry.Wheels[1].WheelSpeed = 20;  // the front right alone
    EXPECT_TRUE(Locked(0.5f));
    CurrentTelemetry.Speed = 0.9f;  // below 1 m/s nothing counts
    CurrentTelemetry.Wheels[0].WheelSpeed = CurrentTelemetry.Wheels[1].WheelSpeed = 0;
    EXPECT_FALSE(Locked(0.9f));
}

TEST_F(LockUp, ByRotation) {
    game.WheelLockByRotation = 1;
    TelemetryWheel* w = CurrentTelemetry.Wheels;
    w[0].WheelRotation = 90;  // front left
    w[1].WheelRotation = 100;
    w[2].WheelRotation = 100;  // rear left: 95 > 90
    w[3].WheelRotation = 100;
    EXPECT_TRUE(Locked(0.5f));
    EXPECT_FALSE(Locked(0.1f)) << "brake exactly 0.1";
    w[0].WheelRotation = 96;
    EXPECT_FALSE(Locked(0.5f));
    w[1].WheelRotation = 94;  // front right against rear right
    EXPECT_TRUE(Locked(0.5f));
}

TEST_F(LockUp, ByTheLearnedGearRatio) {
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Rpm = 3000;  // ratio 100
    for (int k = 0; k < GearRatioSamples; ++k) EXPECT_FALSE(Locked(0.0f));
    EXPECT_FLOAT_EQ(GearRatioHistory[4][0], 100.0f);
    EXPECT_FLOAT_EQ(MeanGearRatio, 100.0f);
    CurrentTelemetry.Rpm = 2000;  // ratio 66.7 < 0.95 x 100
    EXPECT_TRUE(Locked(0.5f));
    EXPECT_FLOAT_EQ(GearRatioHistory[4][0], 100.0f) << "nothing learned while braking";
    CurrentTelemetry.Clutch = 0.5f;
    EXPECT_FALSE(Locked(0.5f)) << "clutch pressed";
    CurrentTelemetry.Clutch = 0;
    CurrentTelemetry.Rpm = 2900;  // 96.7 > 95
    EXPECT_FALSE(Locked(0.5f));
}

TEST_F(LockUp, PartlyLearnedRatiosCountUnlearnedOnesAsZero) {
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Rpm = 3000;
    for (int k = 0; k < 10; ++k) Locked(0.0f);
    EXPECT_FLOAT_EQ(MeanGearRatio, 20.0f);
    CurrentTelemetry.Rpm = 600;  // ratio 20 < 0.95 x 20? no: 19 < 20
    EXPECT_FALSE(Locked(0.5f));
    CurrentTelemetry.Rpm = 500;  // 16.7 < 19
    EXPECT_TRUE(Locked(0.5f));
}

TEST_F(LockUp, GearsWithoutARatioRowAreNotLearned) {
    CurrentTelemetry.Speed = 30;
    for (int32_t gear : {1, -3, 20, 1000}) {  // neutral, and codes outside the rows
        CurrentTelemetry.GearCode = gear;
        EXPECT_FALSE(Locked(0.0f)) << gear;
        EXPECT_FALSE(Locked(0.9f)) << gear;
    }
    for (const auto& row : GearRatioHistory)
        for (float ratio : row) EXPECT_EQ(ratio, 0.0f);
}

TEST_F(LockUp, VirtualAbsLastsUntilTheHoldTimerTicks) {
    game.WheelLockBySpeed = 1;
    RumbleBrakeWheel = 1;
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Wheels[0].WheelSpeed = 28;
    CurrentTelemetry.Wheels[1].WheelSpeed = 30;
    GoLive();
    EXPECT_TRUE(Locked(0.5f));
    EXPECT_TRUE(Dash(DashVirtualAbs));
    EXPECT_EQ(BrakeRumbleLevel, 100u);
    EXPECT_EQ(BrakeWheelRumbleOn, 1);
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerVirtualAbsHold, 250}}));

    EXPECT_FALSE(Locked(0.0f));  // the hold keeps it on
    EXPECT_TRUE(Dash(DashVirtualAbs));
    EXPECT_EQ(BrakeRumbleLevel, 100u);

    TogglePhaseByte(TimerVirtualAbsHold);  // 250 ms later
    Recorded().timers.clear();
    EXPECT_FALSE(Locked(0.0f));
    EXPECT_FALSE(Dash(DashVirtualAbs));
    EXPECT_EQ(BrakeRumbleLevel, 0u);
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerVirtualAbsHold, 0}}));
}

// A receiver's time-out during a hold: the hold ends with the live data, so its timer can't
// turn it on again and the next live sample shows no ABS lamp.
TEST_F(LockUp, TimeOutEndsTheVirtualAbsHold) {
    game.WheelLockBySpeed = 1;
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Wheels[0].WheelSpeed = 28;
    CurrentTelemetry.Wheels[1].WheelSpeed = 30;
    GoLive();
    EXPECT_TRUE(Locked(0.5f));
    Recorded().timers.clear();
    ClearOutputsIfPending();
    EXPECT_EQ(VirtualAbsHold, 0);
    EXPECT_EQ(Recorded().timers,
              (std::vector<std::pair<uint32_t, uint32_t>>{{TimerIdleClock, 100}, {TimerVirtualAbsHold, 0}}));
    CurrentTelemetry.DashLightBits = 0;
    EXPECT_FALSE(Locked(0.0f));
    EXPECT_FALSE(Dash(DashVirtualAbs));
    EXPECT_EQ(BrakeRumbleLevel, 0u);
}

// ---- fuel, pit limiter, rumble, step bits, flags ----

TEST_F(TelemetryEngine, FuelWarningComparesTheFillLevelWithThePercentage) {
    struct Case {
        float fuel;
        float capacity;
        bool low;
    } cases[] = {
        {5, 60, true},    // 8.3 % below 10 %
        {7, 60, false},   // 11.7 %
        {9, 100, true},   // 9 %
        {30, 100, false},
        {9, 0, true},     // no capacity: the fuel value itself
        {11, 0, false},
    };
    FuelEmptyPercentage = 10;
    FuelEmptyFrequency = 0;  // steady
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fuel << " of " << c.capacity);
        CurrentTelemetry.Fuel = c.fuel;
        CurrentTelemetry.FuelCapacity = c.capacity;
        CurrentTelemetry.DashLightBits = c.low ? 0u : uint32_t{DashWarningFuelLow};
        Update();
        EXPECT_EQ(Dash(DashWarningFuelLow), c.low);
    }
}

TEST_F(TelemetryEngine, FuelWarningFlashesWithItsPhase) {
    FuelEmptyPercentage = 10;
    FuelEmptyFrequency = 250;
    CurrentTelemetry.Fuel = 1;
    CurrentTelemetry.FuelCapacity = 60;
    FuelLightBlink = 1;
    Update();
    EXPECT_TRUE(Dash(DashWarningFuelLow));
    FuelLightBlink = 0;
    Update();
    EXPECT_FALSE(Dash(DashWarningFuelLow));
}

TEST_F(TelemetryEngine, PitLimiterFlashesOnlyWithAFrequency) {
    CurrentTelemetry.DashLightBits = DashPitLimiter;
    PitLightBlink = 1;
    Update();
    EXPECT_EQ(PitFlashActive, 1);
    EXPECT_EQ(PitFlashPhase, 1);
    PitLightsFrequency = 0;
    PitLightBlink = 0;
    Update();
    EXPECT_EQ(PitFlashActive, 0);
    EXPECT_EQ(PitFlashPhase, 1) << "kept while the flash is off";
}

TEST_F(TelemetryEngine, EngineRumbleLevel) {
    struct Case {
        uint32_t carMax;  // 0: no car profile
        float rpm, maxRpm, throttle;
        uint32_t level;
        uint8_t on;
    } cases[] = {
        {0, 4000, 8000, 0, 50, 1},     // from MaxRpm
        {0, 9000, 8000, 0, 112, 1},    // above MaxRpm
        {6050, 3000, 0, 0, 50, 1},     // from the car's max, 6050 / 100 = 60
        {0, 3000, 0, 0.5f, 5, 1},      // from the throttle
        {0, 3000, 0, 0, 0, 0},         // nothing to go by
        {0, 0, 8000, 1, 0, 0},         // engine off
    };
    RumbleEngine = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " " << c.carMax);
        LoadCars(c.carMax ? CarElement("Car", 0, 0, 0, c.carMax, 0) : "");
        DriveCar(c.carMax ? "Car" : "");
        LastVehicleName[0] = 'x';  // every case is a car change
        CurrentTelemetry.MaxRpm = c.maxRpm;
        CurrentTelemetry.Throttle = c.throttle;
        Sample(c.rpm);
        EXPECT_EQ(EngineRumbleLevel, c.level);
        EXPECT_EQ(EngineRumbleOn, c.on);
    }
    RumbleEngine = 0;
    Sample(4000);
    EXPECT_EQ(EngineRumbleOn, 0);
}

TEST_F(TelemetryEngine, RevAndErsStepBits) {
    CurrentTelemetry.RevPercentFromGame = 1;
    CurrentTelemetry.ExtraLightBits = ExtraDrsZone | ExtraSafetyCar;
    CurrentTelemetry.RevPercent = 100;
    CurrentTelemetry.ErsPercent = 100;
    Update();
    EXPECT_EQ(CurrentTelemetry.ExtraLightBits, 0x1FFFu | ExtraDrsZone | ExtraSafetyCar);
    CurrentTelemetry.RevPercent = 50;
    CurrentTelemetry.ErsPercent = 60;
    Update();
    EXPECT_EQ(CurrentTelemetry.ExtraLightBits, 0xFu | 0x200 | 0x400 | ExtraDrsZone | ExtraSafetyCar);
    CurrentTelemetry.RevPercent = 88;
    CurrentTelemetry.ErsPercent = 24.9f;
    Update();
    EXPECT_EQ(CurrentTelemetry.ExtraLightBits, 0xFFu | ExtraDrsZone | ExtraSafetyCar);
}

TEST_F(TelemetryEngine, InSimFlagsOfThePlayer) {
    InSimPlayerTimes[7].CarFlags = InSimFlagBlue | InSimFlagYellow;
    CurrentTelemetry.PlayerId = 0x107;  // the low byte names the player
    Update();
    EXPECT_FALSE(Dash(FlagBlue)) << "without InSim data";
    CurrentTelemetry.InSimPlayerData = 1;
    Update();
    EXPECT_TRUE(Dash(FlagBlue));
    EXPECT_TRUE(Dash(FlagYellow));
    InSimPlayerTimes[7].CarFlags = 0;
    Update();
    EXPECT_TRUE(Dash(FlagBlue)) << "nothing is cleared";
    CurrentTelemetry.DashLightBits = 0;
    CurrentTelemetry.PlayerId = 8;
    Update();
    EXPECT_EQ(CurrentTelemetry.DashLightBits & (FlagBlue | FlagYellow), 0u);
}

// ---- car changes ----

TEST_F(TelemetryEngine, CarChangeFindsTheProfileByItsKeyIgnoringCase) {
    LoadCars(CarElement("other", 1, 1, 1, 1, 1) +
             CarElement("ROAD____CAR", 3000, 4000, 5000, 6000, 7000, 0, "angle=\"540\" threshold=\"50\""));
    DriveCar("Road Car");
    Update();
    EXPECT_STREQ(TelemetryCarName, "Road____Car");
    EXPECT_STREQ(LastVehicleName, "Road Car");
    ASSERT_NE(CurrentCarProfile, nullptr);
    EXPECT_STREQ(XmlAttributeText(CurrentCarProfile, "type"), "ROAD____CAR");
    EXPECT_EQ(WheelAngle, 540u);
    ASSERT_EQ(Recorded().texts.size(), 1u);
    EXPECT_EQ(Recorded().texts[0].window, EngineTextMainWindow);
    EXPECT_EQ(Recorded().texts[0].controlId, IdcCar);
    EXPECT_EQ(Recorded().texts[0].text, "Road Car");
    Update();
    EXPECT_EQ(Recorded().texts.size(), 1u) << "the same car again sends nothing";
}

TEST_F(TelemetryEngine, CarNameReachesTheMainWindow) {
    SetEngineTextHook(nullptr);
    DriveCar("Road Car");
    Update();
    std::vector<std::string> carTexts;
    for (const ReceivedMessage& m : ReceivedMessages())
        if (m.message == MsgSetItemText && m.wParam == IdcCar) carTexts.push_back(m.text);
    EXPECT_EQ(carTexts, std::vector<std::string>{"Road Car"});
}

TEST_F(TelemetryEngine, CarThresholdReplacesTheBrakeThreshold) {
    LoadCars(CarElement("Car", 0, 0, 0, 0, 0, 0, "threshold=\"10\""));  // factor 0.55
    game.WheelLockBySpeed = 1;
    BrakeThreshold = 90;
    DriveCar("Car");
    CurrentTelemetry.Speed = 30;
    CurrentTelemetry.Wheels[0].WheelSpeed = 20;  // below 0.95 x 30, above 0.55 x 30
    CurrentTelemetry.Wheels[1].WheelSpeed = 30;
    CurrentTelemetry.Brake = 0.5f;
    Update();
    EXPECT_EQ(LockUpDetected, 0);
}

TEST_F(TelemetryEngine, UnknownCarGetsAProfileWithZeroValues) {
    LoadCars(CarElement("Known", 1, 1, 1, 1, 1));
    DriveCar("New Car");
    Update();
    ASSERT_NE(CurrentCarProfile, nullptr);
    EXPECT_STREQ(XmlAttributeText(CurrentCarProfile, "type"), "New____Car");
    for (const char* name : {"first", "second", "third", "max", "shift", "final", "threshold", "angle"})
        EXPECT_STREQ(XmlAttributeText(CurrentCarProfile, name), "0") << name;
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 2u);
    Update();
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 2u) << "added once";
}

TEST_F(TelemetryEngine, CarChosenInTheMainWindowWhenTheGameNamesNone) {
    LoadCars(CarElement("Chosen", 3000, 4000, 5000, 6000, 7000));
    std::snprintf(CurrentCarName, sizeof CurrentCarName, "Chosen");
    Sample(7000);
    ASSERT_NE(CurrentCarProfile, nullptr);
    EXPECT_EQ(CurrentTelemetry.RevPercent, 100);
    EXPECT_EQ(CountChildElements(ProfileCarsElement), 1u) << "no car added without a car name";
}

TEST_F(TelemetryEngine, CustomRevTableIsReadAtACarChangeAndEmptiedForACarWithout) {
    LoadCars(CarElement("Tabled", 0, 0, 0, 0, 0, 0,
                        "customRPM=\"4000-&gt;5000-&gt;6000\" customRPM_1=\"3000-&gt;3500\" "
                        "customRPM_20=\"1-&gt;2\"") +
             CarElement("Plain", 0, 0, 0, 0, 0));
    DriveCar("Tabled");
    Update();
    EXPECT_EQ(CustomRpmInUse, 1);
    EXPECT_EQ(CustomRpmTable[0][0], 4000u);
    EXPECT_EQ(CustomRpmTable[0][2], 6000u);
    EXPECT_EQ(CustomRpmTable[2][1], 3500u) << "the first gear's list, gear code 2";
    DriveCar("Plain");
    Update();
    EXPECT_EQ(CustomRpmInUse, 0);
    for (const auto& row : CustomRpmTable)
        for (uint32_t step : row) EXPECT_EQ(step, 0u);
}

TEST_F(TelemetryEngine, DroppedCarProfileIsLookedUpAgain) {
    LoadCars(CarElement("GT", 0, 0, 0, 0, 0, 0, "customRPM=\"4000-&gt;5000\""));
    DriveCar("GT");
    Update();
    ASSERT_NE(CurrentCarProfile, nullptr);
    LoadCars(CarElement("GT", 0, 0, 0, 0, 0, 0, "customRPM=\"7000-&gt;8000\""));  // drops it
    CarLookupPending = 1;
    Recorded().texts.clear();
    Update();
    EXPECT_EQ(CarLookupPending, 0);
    ASSERT_NE(CurrentCarProfile, nullptr);
    EXPECT_EQ(CustomRpmTable[0][0], 7000u);
    EXPECT_EQ(Recorded().texts.size(), 1u);
}

TEST_F(TelemetryEngine, SteeringAngleKeepsTheLastUsableValue) {
    LoadCars(CarElement("A", 0, 0, 0, 0, 0, 0, "angle=\"540\"") + CarElement("B", 0, 0, 0, 0, 0, 0, "angle=\"89\""));
    DriveCar("A");
    Update();
    EXPECT_EQ(WheelAngle, 540u);
    DriveCar("B");
    Update();
    EXPECT_EQ(WheelAngle, 540u);
}

TEST_F(TelemetryEngine, LongVehicleNamesAreBounded) {
    std::memset(CurrentTelemetry.VehicleName, 'a', sizeof CurrentTelemetry.VehicleName);  // no terminator
    CurrentTelemetry.VehicleName[3] = ' ';
    Update();
    EXPECT_EQ(std::strlen(LastVehicleName), sizeof LastVehicleName - 1);
    EXPECT_EQ(std::strlen(TelemetryCarName), sizeof TelemetryCarName - 1);
    EXPECT_EQ(std::string(TelemetryCarName, 8), "aaa____a");
}

// ---- live and idle ----

TEST_F(TelemetryEngine, LiveIdleLiveSendsOneAllOffPerChange) {
    Update();  // the outputs start live: nothing to switch
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{});
    EXPECT_TRUE(Recorded().timers.empty());

    CurrentTelemetry.DataValid = 0;
    Update();
    Update();
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{DevCmdAllOff});
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerIdleClock, 100}}));
    ClearOutputsIfPending();  // a receiver's time-out while idle
    EXPECT_EQ(CommandCodes().size(), 1u);

    Recorded() = EngineRecord{};
    CurrentTelemetry.DataValid = 1;
    Update();
    Update();
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{DevCmdAllOff});
    EXPECT_EQ(Recorded().timers, (std::vector<std::pair<uint32_t, uint32_t>>{{TimerIdleClock, 0}}));
    EXPECT_EQ(ClearOutputsPending, 1);
}

TEST_F(TelemetryEngine, NoGameRunningIsNoLiveData) {
    GameRunning = 0;
    CurrentTelemetry.Rpm = 7000;
    CurrentTelemetry.MaxRpm = 8000;
    CurrentTelemetry.RevPercent = 12;
    Update();
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{DevCmdAllOff});
    EXPECT_EQ(CurrentTelemetry.RevPercent, 12) << "nothing worked out";
}

std::vector<std::pair<EngineCall, uint8_t>> observed;
void Observe(EngineCall call, uint32_t gameId, uint8_t dataValid) {
    EXPECT_EQ(gameId, GameIdForzaHorizon4);
    observed.emplace_back(call, dataValid);
}

TEST_F(TelemetryEngine, ObserverSeesEveryCall) {
    observed.clear();
    game.Id = GameIdForzaHorizon4;
    SetEngineCallObserver(Observe);
    Update();
    CurrentTelemetry.DataValid = 0;
    Update();
    ClearOutputsIfPending();
    SetEngineCallObserver(nullptr);
    Update();
    EXPECT_EQ(observed, (std::vector<std::pair<EngineCall, uint8_t>>{{EngineCallUpdate, 1},
                                                                     {EngineCallUpdate, 0},
                                                                     {EngineCallClearOutputs, 0},
                                                                     {EngineCallClearOutputs, 0}}));
}

// ---- debug view ----

TEST_F(TelemetryEngine, DebugViewShowsSixtyUpdateAveragesAndThreePowerValues) {
    CurrentTelemetry.LateralAccel = 1.5f;
    CurrentTelemetry.Roll = -2;
    CurrentTelemetry.PowerMguK = 120000.25f;
    Update();
    EXPECT_TRUE(Recorded().texts.empty()) << "the view is closed";
    DebugViewVisible = 1;
    Update();
    ASSERT_EQ(Recorded().texts.size(), 13u);
    for (size_t k = 0; k < 13; ++k) {
        EXPECT_EQ(Recorded().texts[k].window, EngineTextDebugView);
        EXPECT_EQ(Recorded().texts[k].controlId, k < 10 ? 1167 + k : 1168 + k);
    }
    EXPECT_EQ(Recorded().texts[0].text, "1.5000") << "a primed ring averages the first value";
    EXPECT_EQ(Recorded().texts[9].text, "-2.0000");
    EXPECT_EQ(Recorded().texts[1].text, "0.0000");
    EXPECT_EQ(Recorded().texts[11].text, "120000.2500");

    Recorded().texts.clear();
    CurrentTelemetry.LateralAccel = 61.5f;  // (59 x 1.5 + 61.5) / 60 = 2.5
    Update();
    EXPECT_EQ(Recorded().texts[0].text, "2.5000");
}

}  // namespace
