#include "lap_trace.h"

#include <cmath>

std::deque<TraceSample> LapTrace;
std::vector<TraceSample> ReferenceLapTrace;
float ReferenceLapTime = 0;
int32_t TraceLap = 0;
uint64_t TraceSessionId = 0;
float TraceLapDistance = 0;
float TraceLapTimeSeen = 0;
float ComputedLapDelta = 0;

namespace {

void ResetTraces() {
    LapTrace.clear();
    ReferenceLapTrace.clear();
    ComputedLapDelta = 0;
    ReferenceLapTime = 0;
}

// The lap just ended becomes the reference when it is the first or faster than it; the trace
// then starts afresh, so it always holds the lap being driven.
void CompleteLap(float lastLapTime) {
    if (ReferenceLapTime <= 0 || ReferenceLapTime > lastLapTime) {
        ReferenceLapTime = lastLapTime;
        ReferenceLapTrace.assign(LapTrace.begin(), LapTrace.end());
    }
    LapTrace.clear();
}

void FollowF1Lap(const TelemetryRecord& t) {
    if (t.SessionId != TraceSessionId) {
        ResetTraces();
        TraceSessionId = t.SessionId;
    } else if (TraceLapDistance > F1LineDistance && t.LapDistance < F1LineDistance) {
        CompleteLap(t.LastLapTime);
    }
    TraceLapDistance = t.LapDistance;
    TraceLap = t.Lap;
}

void FollowLapCount(const TelemetryRecord& t) {
    if (t.Lap < TraceLap) {
        ResetTraces();
        TraceLapDistance = 0;
        CompleteLap(t.LastLapTime);
    } else if (t.Lap > TraceLap) {
        CompleteLap(t.LastLapTime);
    }
    TraceLap = t.Lap;
}

bool SamePosition(const TraceSample& a, const TraceSample& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool TraceHolds(const TraceSample& sample) {
    // Repeated builds of one update meet the newest sample first.
    if (!LapTrace.empty() && SamePosition(LapTrace.back(), sample)) return true;
    for (const TraceSample& held : LapTrace) {
        if (SamePosition(held, sample)) return true;
    }
    return false;
}

void Sample(const TelemetryRecord& t) {
    TraceSample sample{t.CurrentLapTime, t.PositionX, t.PositionY, t.PositionZ};
    if (sample.x == 0 && sample.y == 0 && sample.z == 0) return;
    if (t.CurrentLapTime == 0 || t.CurrentLapTime == TraceLapTimeSeen) return;
    if (TraceHolds(sample)) return;
    if (LapTrace.size() >= MaxLapTraceSamples) LapTrace.pop_front();
    LapTrace.push_back(sample);
}

void ComputeDelta(const TelemetryRecord& t) {
    if (LapTrace.empty() || ReferenceLapTrace.empty()) return;
    // A delta is taken once per lap time; later builds of the same update would find the same.
    if (t.CurrentLapTime == TraceLapTimeSeen) return;
    const TraceSample& car = LapTrace.back();
    const TraceSample* nearest = nullptr;
    float best = 1e9f;
    for (const TraceSample& reference : ReferenceLapTrace) {
        float dx = reference.x - car.x, dy = reference.y - car.y, dz = reference.z - car.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < best) {
            best = distance;
            nearest = &reference;
        }
    }
    if (nearest) {
        float candidate = t.CurrentLapTime - nearest->lapTime;
        if (best < LapDeltaMaxDistance && candidate > -LapDeltaLimit && candidate < LapDeltaLimit)
            ComputedLapDelta = candidate;
    }
    TraceLapTimeSeen = t.CurrentLapTime;
}

}  // namespace

void UpdateLapTrace(const TelemetryRecord& telemetry, bool f1Lap) {
    if (f1Lap)
        FollowF1Lap(telemetry);
    else
        FollowLapCount(telemetry);
    Sample(telemetry);
    ComputeDelta(telemetry);
}
