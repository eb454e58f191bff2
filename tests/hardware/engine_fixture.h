// Shared by the telemetry engine's tests: the hardware fixture with the two
// named mutexes, a game record of the test's own as ActiveGame, a loaded profile with a cars
// list, and recorders of the engine's timer requests, window texts and device commands.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_mutexes.h"
#include "app/debug_view.h"
#include "app/main_timers.h"
#include "app/sync.h"
#include "games/game_table.h"
#include "hardware/command_trace.h"
#include "hardware/custom_rpm_table.h"
#include "hardware/device_command.h"
#include "hardware/engine_state.h"
#include "hardware/telemetry_engine.h"
#include "settings/car_profiles.h"
#include "settings/function_tables.h"
#include "settings/profile.h"
#include "settings/settings_state.h"
#include "shared/current_telemetry.h"
#include "tests/hardware/hardware_fixture.h"

struct EngineText {
    EngineTextWindow window;
    uint32_t controlId;
    std::string text;
};

struct EngineRecord {
    std::vector<std::pair<uint32_t, uint32_t>> timers;  // (id, period); period 0 is a stop
    std::vector<EngineText> texts;
    std::vector<DeviceCommand> commands;
};

inline EngineRecord& Recorded() {
    static EngineRecord record;
    return record;
}

inline void RecordTimer(uint32_t id, uint32_t periodMs) { Recorded().timers.emplace_back(id, periodMs); }
inline void RecordText(EngineTextWindow window, uint32_t controlId, const char* text) {
    Recorded().texts.push_back({window, controlId, text});
}
inline void RecordCommand(const DeviceCommand& command) { Recorded().commands.push_back(command); }

// The engine's start state, and every global it reads at a neutral value.
inline void ResetEngineGlobals() {
    ResetTelemetryEngineForTests();
    GearChanged = PitFlashActive = PitFlashPhase = ShiftFlashOn = 0;
    BrakeRumbleLevel = EngineRumbleLevel = ShiftRumbleLevel = 0;
    BrakeWheelRumbleOn = BrakePedalRumbleOn = EngineRumbleOn = ShiftRumbleOn = 0;
    WheelAngle = StartWheelAngle;
    std::memset(CustomRpmTable, 0, sizeof CustomRpmTable);
    CustomRpmInUse = 0;
    CurrentCarProfile = nullptr;
    CarLookupPending = 0;
    TelemetryCarName[0] = 0;
    CurrentCarName[0] = 0;
    DebugViewVisible = 0;
    std::memset(&CurrentTelemetry, 0, sizeof CurrentTelemetry);
    ResetMainTimersForTests();
    ResetPhaseBytes();
    InitSettingsDefaults();
    Recorded() = EngineRecord{};
}

struct EngineTest : HardwareTest {
    GameRecord game{};

    void SetUp() override {
        HardwareTest::SetUp();
        UseTestMutexes();
        BuildFunctionTables();
        ResetEngineGlobals();
        game.Id = 1;
        ActiveGame = &game;
        SetMainTimerHook(RecordTimer);
        SetEngineTextHook(RecordText);
        SetDeviceCommandTrace(RecordCommand);
        LoadCars("");
        CurrentTelemetry.DataValid = 1;
    }
    void TearDown() override {
        SetMainTimerHook(nullptr);
        SetEngineTextHook(nullptr);
        SetDeviceCommandTrace(nullptr);
        ActiveGame = nullptr;
        XmlRemoveChildren(ActiveProfile);
        ResetEngineGlobals();
        HardwareTest::TearDown();
    }

    // A profile whose cars element holds the given car elements.
    void LoadCars(const std::string& cars) {
        WriteFileText("cars.xml", "<config><cars>" + cars + "</cars></config>");
        ASSERT_TRUE(LoadProfileSettings("cars.xml"));
        CarLookupPending = 0;
        CurrentCarProfile = nullptr;
    }

    // One update with the sample as the test left it; the live state is kept live.
    void Update() { ProcessTelemetryUpdate(); }

    // The outputs already live, as after the first live sample.
    void GoLive() {
        Update();
        Recorded() = EngineRecord{};
    }

    static std::vector<uint32_t> CommandCodes() {
        std::vector<uint32_t> codes;
        for (const DeviceCommand& command : Recorded().commands) codes.push_back(command.code);
        return codes;
    }
};

inline std::string CarElement(const char* type, uint32_t first, uint32_t second, uint32_t third, uint32_t max,
                              uint32_t shift, uint32_t final = 0, const std::string& extra = "") {
    char text[512];
    std::snprintf(text, sizeof text,
                  "<car type=\"%s\" first=\"%u\" second=\"%u\" third=\"%u\" max=\"%u\" shift=\"%u\" final=\"%u\" %s/>",
                  type, first, second, third, max, shift, final, extra.c_str());
    return text;
}
