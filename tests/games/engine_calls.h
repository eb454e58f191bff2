// What a telemetry source tells the engine, seen from a receiver thread: the engine fixture
// (named mutexes, a loaded profile, ActiveGame) with thread-safe recorders in place of its
// hooks, of each engine call (with the live flags and a few fields of CurrentTelemetry as they
// stood) and of each device command the engine sends. The test waits for what it expects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/hardware/engine_fixture.h"

struct EngineCallSeen {
    EngineCall Call;
    uint8_t DataValid;
    uint8_t GameRunning;
    float Rpm;
    std::string VehicleName;
};

struct EngineCallLog {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<EngineCallSeen> Calls;
    std::vector<uint32_t> CommandCodes;

    static EngineCallLog& Instance() {
        static EngineCallLog log;
        return log;
    }
    static void Observe(EngineCall call, uint32_t, uint8_t dataValid) {
        EngineCallLog& log = Instance();
        std::lock_guard<std::mutex> hold(log.Lock);
        log.Calls.push_back({call, dataValid, GameRunning, CurrentTelemetry.Rpm,
                             std::string(CurrentTelemetry.VehicleName, strnlen(CurrentTelemetry.VehicleName, TelemetryNameLength))});
        log.Changed.notify_all();
    }
    static void Trace(const DeviceCommand& command) {
        EngineCallLog& log = Instance();
        std::lock_guard<std::mutex> hold(log.Lock);
        log.CommandCodes.push_back(command.code);
        log.Changed.notify_all();
    }
    static void IgnoreTimer(uint32_t, uint32_t) {}
    static void IgnoreText(EngineTextWindow, uint32_t, const char*) {}

    std::vector<EngineCallSeen> Snapshot() {
        std::lock_guard<std::mutex> hold(Lock);
        return Calls;
    }
    size_t AllOffCommands() {
        std::lock_guard<std::mutex> hold(Lock);
        return static_cast<size_t>(std::count(CommandCodes.begin(), CommandCodes.end(), uint32_t{DevCmdAllOff}));
    }
    // Waits (at most a generous time, never needed by a working receiver) until the recorded
    // calls satisfy the test.
    bool WaitUntil(const std::function<bool(const std::vector<EngineCallSeen>&)>& done) {
        std::unique_lock<std::mutex> hold(Lock);
        return Changed.wait_for(hold, std::chrono::seconds(20), [&] { return done(Calls); });
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(Lock);
        Calls.clear();
        CommandCodes.clear();
    }
};

// The engine fixture, observed from any thread.
struct ReceiverEngineTest : EngineTest {
    EngineCallLog& engine = EngineCallLog::Instance();

    void SetUp() override {
        EngineTest::SetUp();
        engine.Clear();
        SetEngineCallObserver(&EngineCallLog::Observe);
        SetDeviceCommandTrace(&EngineCallLog::Trace);
        SetMainTimerHook(&EngineCallLog::IgnoreTimer);
        SetEngineTextHook(&EngineCallLog::IgnoreText);
        CurrentTelemetry.DataValid = 0;
    }
    void TearDown() override {
        SetEngineCallObserver(nullptr);
        EngineTest::TearDown();
    }
};

inline size_t CountCalls(const std::vector<EngineCallSeen>& calls, EngineCall call) {
    size_t count = 0;
    for (const EngineCallSeen& seen : calls) count += seen.Call == call;
    return count;
}
