// The lap delta for games that supply none: the lap being driven is traced as (lap time,
// position) samples and compared with the trace of the fastest lap since the last reset, at the
// reference sample nearest to the car. Only the slot command builder touches this state, inside
// the engine's update and under wConfMutex.
//
// Each update costs the same whatever the lap's length: the positions of the lap being driven
// are hashed for the test of a new place, and both traces are indexed by a grid of cells
// larger than the distance a delta accepts, so the nearest search looks at the car's cell and
// its neighbours only. The results are those of comparing with every sample in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "shared/telemetry_record.h"

struct TraceSample {
    float lapTime;  // CurrentLapTime
    float x, y, z;  // world position
};

// The lap trace keeps at most this many samples (ten minutes at 100 samples a second): a session
// whose lap count never advances drops its oldest samples instead of growing without end.
constexpr size_t MaxLapTraceSamples = 60000;

// A reference sample counts only this near to the car (metres), and a delta only inside this
// window (seconds, exclusive).
constexpr float LapDeltaMaxDistance = 6.0f;
constexpr float LapDeltaLimit = 20.0f;
// F1 games: a lap is complete when the lap distance falls from above this to below it.
constexpr float F1LineDistance = 100.0f;

// The traces, to read: they change only through UpdateLapTrace, which keeps their indexes.
extern std::deque<TraceSample> LapTrace;            // the lap being driven
extern std::vector<TraceSample> ReferenceLapTrace;  // the reference lap
extern float ReferenceLapTime;                      // 0: no reference
extern int32_t TraceLap;                            // the Lap seen last
extern uint64_t TraceSessionId;
extern float TraceLapDistance;
extern float TraceLapTimeSeen;  // CurrentLapTime of the last delta computation
extern float ComputedLapDelta;  // seconds to the reference lap; kept until a new one is found

// One step of the trace for the sample in `telemetry`: lap change, sampling and the delta. Runs
// at every build; a second call with the same sample adds nothing and changes no delta.
// `f1Lap` selects the F1 games' lap change (session id and lap distance).
void UpdateLapTrace(const TelemetryRecord& telemetry, bool f1Lap);

// Both traces and their indexes emptied, the trace state zeroed: the start of a run.
void ResetLapTraceForTests();
