// One telemetry update through the engine and the output pass with ten devices, on the stream
// a real session gives: a car going round a 5 km lap at 100 samples a second, its speed, gears,
// brakes and position changing, laps completing. It runs against no reference lap, against one
// of 12,000 samples (a two-minute lap at 100 a second) and one of 60,000 (the same lap from a
// source that sends 500 a second). The update runs on the game's own machine at the source's
// rate, so it must cost next to nothing, and the same whatever the lap.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_setup.h"
#include "hardware/lap_trace.h"
#include "hardware/telemetry_engine.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double LapLength = 5000;  // metres
constexpr double Radius = LapLength / (2 * Pi);

// The car's place and pace on a lap that takes `lapSeconds`: it goes fast and slow three times
// a lap, and its line drifts up to a metre either side of the middle of the road.
struct CarOnLap {
    double lapSeconds;
    double distance(double t) const {
        return LapLength * (t / lapSeconds + 0.4 * std::sin(6 * Pi * t / lapSeconds) / (6 * Pi));
    }
    double speed(double t) const { return LapLength / lapSeconds * (1 + 0.4 * std::cos(6 * Pi * t / lapSeconds)); }
};

// Lap `lap`, `t` seconds in: the whole sample as a source writes it.
void WriteSample(const CarOnLap& car, int32_t lap, double t, float lastLapTime) {
    TelemetryRecord& r = CurrentTelemetry;
    const double s = car.distance(t), v = car.speed(t);
    const double angle = 2 * Pi * s / LapLength;
    const double line = Radius + 30 * std::sin(5 * angle) + std::sin(t / 2.7 + lap);
    r.PositionX = static_cast<float>(line * std::cos(angle));
    r.PositionY = static_cast<float>(12 * std::sin(2 * angle));
    r.PositionZ = static_cast<float>(line * std::sin(angle));
    r.LapDistance = static_cast<float>(s);
    r.Lap = lap;
    r.CurrentLapTime = static_cast<float>(t);
    r.LastLapTime = lastLapTime;
    r.Speed = static_cast<float>(v);
    const int gear = std::min(6, 1 + static_cast<int>(v / 11));
    r.GearCode = gear + 1;
    r.Rpm = static_cast<float>(3000 + 4200 * std::fmod(v, 11) / 11);
    const bool braking = std::sin(6 * Pi * t / car.lapSeconds) > 0.6;
    r.Brake = braking ? 0.7f : 0.0f;
    r.Throttle = braking ? 0.0f : 1.0f;
}

struct Drive {
    int32_t lap = 1;
    double t = 0;  // into the lap
    float lastLapTime = 0;
};

// One sample every `step` seconds on laps of `lapSeconds`; `each` is called after writing it.
template <typename Each>
void DriveSamples(Drive& drive, const CarOnLap& car, double step, size_t samples, Each each) {
    for (size_t n = 0; n < samples; ++n) {
        drive.t += step;
        if (drive.t >= car.lapSeconds) {
            drive.t -= car.lapSeconds;
            drive.lastLapTime = static_cast<float>(car.lapSeconds);
            ++drive.lap;
        }
        WriteSample(car, drive.lap, drive.t, drive.lastLapTime);
        each();
    }
}

struct Figures {
    Spread perUpdate;
    double settingsRoundTrips, hardwareRoundTrips, sleptWaits;
    size_t referenceSamples;
    float lastDelta;  // the lap delta at the end: the nearest search did find its samples
};

// Laps a little slower than the reference (which they thus leave in place), timed one update
// at a time, the first lap (lap 1) completing at the first sample. The device writes that the
// bus records are emptied between timings.
Figures TimeLaps(Drive& drive, int laps) {
    const CarOnLap car{120.5};
    const size_t updates = static_cast<size_t>(laps * car.lapSeconds * 100) - 1;
    std::vector<double> timings;
    timings.reserve(updates);
    const MutexCounts settings = ReadMutexCounts(wConfMutex), hardware = ReadMutexCounts(HardwareMutex);
    DriveSamples(drive, car, 0.01, updates, [&] {
        AdvanceVirtualClock(10);
        const auto start = std::chrono::steady_clock::now();
        ProcessTelemetryUpdate();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        timings.push_back(took.count());
        if (timings.size() % 256 == 0) SimHidClearWrites();
    });
    const MutexCounts settingsAfter = ReadMutexCounts(wConfMutex), hardwareAfter = ReadMutexCounts(HardwareMutex);
    const double n = static_cast<double>(updates);
    return {SpreadOf(timings), static_cast<double>(settingsAfter.acquired - settings.acquired) / n,
            static_cast<double>(hardwareAfter.acquired - hardware.acquired) / n,
            static_cast<double>(settingsAfter.slept - settings.slept + hardwareAfter.slept - hardware.slept) / n,
            ReferenceLapTrace.size(), ComputedLapDelta};
}

// A first lap of two minutes with `samples` samples becomes the reference, then three laps are
// timed; without samples, the first lap is timed with no reference.
Figures RunWithReference(size_t samples) {
    ResetLapTraceForTests();
    if (samples == 0) {
        Drive drive;
        return TimeLaps(drive, 1);
    }
    const CarOnLap car{120};
    for (size_t n = 0; n < samples; ++n) {
        WriteSample(car, 1, car.lapSeconds * static_cast<double>(n + 1) / static_cast<double>(samples + 1), 0);
        AdvanceVirtualClock(1);
        ProcessTelemetryUpdate();
    }
    SimHidClearWrites();
    Drive drive{2, 0, static_cast<float>(car.lapSeconds)};
    return TimeLaps(drive, 3);
}

void Print(const char* name, const Figures& f) {
    std::printf("%-26s %6zu  median %6.2f us  p99 %6.2f us  locks/update: settings %.2f hardware %.2f"
                " (slept %.3f)  delta %+.2f s\n",
                name, f.referenceSamples, f.perUpdate.median, f.perUpdate.p99, f.settingsRoundTrips,
                f.hardwareRoundTrips, f.sleptWaits, f.lastDelta);
}

}  // namespace

int main() {
    ScopedWorkingDir dir;
    GameRecord game{};
    if (!PrepareBench(game)) return 1;
    std::snprintf(CurrentTelemetry.VehicleName, sizeof CurrentTelemetry.VehicleName, "Bench Car");
    CurrentTelemetry.DataValid = 1;
    CurrentTelemetry.GearCount = 6;
    CurrentTelemetry.MaxRpm = 7500;
    CurrentTelemetry.Fuel = 30;
    CurrentTelemetry.FuelCapacity = 60;

    std::printf("update with 10 devices, laps of 5 km at 100 Hz  reference samples\n");
    const Figures none = RunWithReference(0);
    const Figures short12 = RunWithReference(12000);
    const Figures long60 = RunWithReference(60000);
    Print("no reference lap", none);
    Print("reference lap of 12,000", short12);
    Print("reference lap of 60,000", long60);
    std::printf("cost with 60,000 over cost without: %+.1f %% (median)\n",
                100.0 * (long60.perUpdate.median / none.perUpdate.median - 1));

    constexpr int pairs = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) {
        AcquireMutex(HardwareMutex, MutexWaitMs);
        ReleaseMutexHandle(HardwareMutex);
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("one lock wait and release, free lock: %.1f ns\n", took.count() / pairs);
    CloseAllDevices();
    return 0;
}
