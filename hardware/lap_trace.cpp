#include "lap_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

std::deque<TraceSample> LapTrace;
std::vector<TraceSample> ReferenceLapTrace;
float ReferenceLapTime = 0;
int32_t TraceLap = 0;
uint64_t TraceSessionId = 0;
float TraceLapDistance = 0;
float TraceLapTimeSeen = 0;
float ComputedLapDelta = 0;

namespace {

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

uint64_t HashOf(uint32_t a, uint32_t b, uint32_t c) {
    return Mix((uint64_t{a} << 32 | b) ^ Mix(c + 0x9E3779B97F4A7C15ull));
}

// ---- The positions of the lap being driven, for the test of a new place ----------------------

// A position as bits that are equal exactly when the floats compare equal: -0 is stored as 0,
// and a position with a NaN, which equals no position, is never stored.
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

uint32_t KeyBits(float v) {
    if (v == 0.0f) v = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool Keyed(const TraceSample& s) { return !(std::isnan(s.x) || std::isnan(s.y) || std::isnan(s.z)); }
PositionKey KeyOf(const TraceSample& s) { return {KeyBits(s.x), KeyBits(s.y), KeyBits(s.z)}; }

// Open addressing with linear probing. A slot is taken when it carries the set's current
// generation, so emptying the set at the end of a lap costs nothing; removal shifts the slots
// that follow back, so no tombstones build up in a lap that never ends.
struct PositionSet {
    struct Slot {
        PositionKey key;
        uint32_t generation;
    };
    std::vector<Slot> slots = std::vector<Slot>(1024, Slot{{}, 0});
    uint32_t generation = 1;
    size_t count = 0;

    size_t Mask() const { return slots.size() - 1; }
    size_t Home(const PositionKey& k) const { return HashOf(k.x, k.y, k.z) & Mask(); }
    bool Taken(size_t i) const { return slots[i].generation == generation; }

    // The slot that holds the key, or the empty slot where it would go.
    size_t Find(const PositionKey& key) const {
        size_t i = Home(key);
        while (Taken(i) && !(slots[i].key == key)) i = (i + 1) & Mask();
        return i;
    }
    bool Contains(const PositionKey& key) const { return Taken(Find(key)); }

    void Insert(const PositionKey& key) {
        if ((count + 1) * 2 > slots.size()) Grow();
        const size_t i = Find(key);
        if (Taken(i)) return;
        slots[i] = {key, generation};
        ++count;
    }

    void Remove(const PositionKey& key) {
        size_t hole = Find(key);
        if (!Taken(hole)) return;
        for (size_t next = (hole + 1) & Mask(); Taken(next); next = (next + 1) & Mask()) {
            const size_t home = Home(slots[next].key);
            // The entry may fill the hole when its home does not lie after the hole on its way.
            const bool reachable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (reachable) {
                slots[hole] = slots[next];
                hole = next;
            }
        }
        slots[hole].generation = 0;
        --count;
    }

    void Clear() {
        count = 0;
        if (++generation == 0) {  // after four billion laps: every slot empty for real once
            for (Slot& slot : slots) slot.generation = 0;
            generation = 1;
        }
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.size() * 2, Slot{{}, 0});
        const uint32_t oldGeneration = generation;
        generation = 1;
        count = 0;
        for (const Slot& slot : old)
            if (slot.generation == oldGeneration) {
                slots[Find(slot.key)] = {slot.key, generation};
                ++count;
            }
    }
};

// ---- A grid of cells over a trace, for the nearest search -------------------------------------

// Cells are 8 m on each side, more than the 6 m a delta accepts, so every sample near enough
// to count lies in the car's cell or a neighbour. A power of two makes the cell of a
// coordinate exact. Coordinates beyond the outermost cells share them.
constexpr double CellSize = 8.0;
constexpr int32_t CellLimit = 1 << 30;
constexpr float AcceptedSquare = LapDeltaMaxDistance * LapDeltaMaxDistance;

int32_t CellOf(float v) {
    const double cell = std::floor(static_cast<double>(v) / CellSize);
    return static_cast<int32_t>(std::clamp(cell, -static_cast<double>(CellLimit), static_cast<double>(CellLimit)));
}

// Only finite positions can lie within 6 m of anything: the others give no distance below it.
bool Finite(const TraceSample& s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z); }

struct GridEntry {
    float x, y, z;
    uint32_t sequence;  // the sample's place in its lap, counted from the lap's first sample
};

struct GridCell {
    int32_t cx, cy, cz;
    std::vector<GridEntry> entries;  // in sequence order
    size_t first = 0;                // entries before it were dropped with the trace's oldest
};

struct SampleGrid {
    std::vector<GridCell> cells;
    std::vector<int32_t> table = std::vector<int32_t>(64, -1);  // cell numbers, open addressing

    size_t Home(int32_t cx, int32_t cy, int32_t cz) const {
        return HashOf(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(cz)) &
               (table.size() - 1);
    }
    size_t Slot(int32_t cx, int32_t cy, int32_t cz) const {
        size_t i = Home(cx, cy, cz);
        while (table[i] >= 0) {
            const GridCell& cell = cells[static_cast<size_t>(table[i])];
            if (cell.cx == cx && cell.cy == cy && cell.cz == cz) break;
            i = (i + 1) & (table.size() - 1);
        }
        return i;
    }
    const GridCell* Find(int32_t cx, int32_t cy, int32_t cz) const {
        const int32_t n = table[Slot(cx, cy, cz)];
        return n < 0 ? nullptr : &cells[static_cast<size_t>(n)];
    }
    GridCell& Obtain(int32_t cx, int32_t cy, int32_t cz) {
        if ((cells.size() + 1) * 2 > table.size()) Grow();
        const size_t i = Slot(cx, cy, cz);
        if (table[i] < 0) {
            table[i] = static_cast<int32_t>(cells.size());
            cells.push_back(GridCell{cx, cy, cz, {}, 0});
        }
        return cells[static_cast<size_t>(table[i])];
    }
    void Grow() {
        table.assign(table.size() * 2, -1);
        for (size_t n = 0; n < cells.size(); ++n) {
            const GridCell& cell = cells[n];
            table[Slot(cell.cx, cell.cy, cell.cz)] = static_cast<int32_t>(n);
        }
    }

    void Add(const TraceSample& s, uint32_t sequence) {
        if (!Finite(s)) return;
        Obtain(CellOf(s.x), CellOf(s.y), CellOf(s.z)).entries.push_back({s.x, s.y, s.z, sequence});
    }
    // The oldest sample of the trace leaves; it is the first live entry of its cell.
    void DropOldest(const TraceSample& s) {
        if (!Finite(s)) return;
        GridCell& cell = Obtain(CellOf(s.x), CellOf(s.y), CellOf(s.z));
        if (cell.first < cell.entries.size()) ++cell.first;
        if (cell.first >= 32 && cell.first * 2 >= cell.entries.size()) {
            cell.entries.erase(cell.entries.begin(), cell.entries.begin() + static_cast<std::ptrdiff_t>(cell.first));
            cell.first = 0;
        }
    }
    void Clear() {
        cells.clear();
        std::fill(table.begin(), table.end(), -1);
    }
};

// The nearest sample as a scan of every sample in order finds it (the first of equal
// distances), as far as it matters: only one nearer than 6 m can give a delta. A distance is
// the same float expression as in that scan. The root is taken only for a sample that may tie
// the best one: squares that differ by more than a few units in the last place never give
// equal roots.
struct Nearest {
    bool found = false;
    float distance = 0;
    float square = AcceptedSquare;  // the best square so far; a sample must come below this
    uint32_t sequence = 0;

    void Consider(const GridEntry& e, const TraceSample& car) {
        const float dx = e.x - car.x, dy = e.y - car.y, dz = e.z - car.z;
        const float square2 = dx * dx + dy * dy + dz * dz;
        if (!(square2 < AcceptedSquare)) return;
        if (found && static_cast<double>(square2) > static_cast<double>(square) * (1.0 + 0x1p-19)) return;
        const float d = std::sqrt(square2);
        if (!found || d < distance) {
            found = true;
            distance = d;
            square = square2;
            sequence = e.sequence;
        } else if (d == distance) {
            square = std::min(square, square2);
            sequence = std::min(sequence, e.sequence);
        }
    }
};

// How far a neighbouring cell's box lies from the car, squared, on one axis.
double AxisGap(float v, int32_t cell, int offset) {
    if (offset < 0) return static_cast<double>(v) - CellSize * cell;
    if (offset > 0) return CellSize * (static_cast<double>(cell) + 1) - static_cast<double>(v);
    return 0;
}

// Neighbours whose box lies beyond the best square found so far cannot hold a better or equal
// sample; the margin covers the rounding of the float squares. A car in an outermost cell
// (whose box is not a real one) looks at every neighbour.
bool Nearest3x3(const SampleGrid& grid, const TraceSample& car, Nearest& best) {
    const int32_t cx = CellOf(car.x), cy = CellOf(car.y), cz = CellOf(car.z);
    const bool boxesReal = std::max({std::abs(cx), std::abs(cy), std::abs(cz)}) < CellLimit;
    const auto visit = [&](int ox, int oy, int oz) {
        if (boxesReal && (ox || oy || oz)) {
            const double gx = AxisGap(car.x, cx, ox), gy = AxisGap(car.y, cy, oy), gz = AxisGap(car.z, cz, oz);
            const double gap = gx * gx + gy * gy + gz * gz;
            if (gap > static_cast<double>(best.square) * (1.0 + 0x1p-10) + 1e-30) return;
        }
        const GridCell* cell = grid.Find(cx + ox, cy + oy, cz + oz);
        if (!cell) return;
        for (size_t i = cell->first; i < cell->entries.size(); ++i) best.Consider(cell->entries[i], car);
    };
    visit(0, 0, 0);
    for (int ox = -1; ox <= 1; ++ox)
        for (int oy = -1; oy <= 1; ++oy)
            for (int oz = -1; oz <= 1; ++oz)
                if (ox || oy || oz) visit(ox, oy, oz);
    return best.found;
}

// ---- The trace state beside the public traces --------------------------------------------------

PositionSet lapPositions;  // every keyed position of LapTrace
SampleGrid lapGrid;        // LapTrace's finite samples
SampleGrid referenceGrid;  // ReferenceLapTrace's finite samples
uint32_t lapDropped = 0;   // samples dropped from the front of LapTrace in this lap
uint32_t referenceDropped = 0;

void EmptyLapTrace() {
    LapTrace.clear();
    lapPositions.Clear();
    lapGrid.Clear();
    lapDropped = 0;
}

void ResetTraces() {
    EmptyLapTrace();
    ReferenceLapTrace.clear();
    referenceGrid.Clear();
    referenceDropped = 0;
    ComputedLapDelta = 0;
    ReferenceLapTime = 0;
}

// The lap just ended becomes the reference when it is the first or faster than it; the trace
// then starts afresh, so it always holds the lap being driven.
void CompleteLap(float lastLapTime) {
    if (ReferenceLapTime <= 0 || ReferenceLapTime > lastLapTime) {
        ReferenceLapTime = lastLapTime;
        ReferenceLapTrace.assign(LapTrace.begin(), LapTrace.end());
        std::swap(referenceGrid, lapGrid);
        referenceDropped = lapDropped;
    }
    EmptyLapTrace();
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

bool TraceHolds(const TraceSample& sample) { return Keyed(sample) && lapPositions.Contains(KeyOf(sample)); }

void DropOldestSample() {
    const TraceSample& oldest = LapTrace.front();
    if (Keyed(oldest)) lapPositions.Remove(KeyOf(oldest));
    lapGrid.DropOldest(oldest);
    LapTrace.pop_front();
    ++lapDropped;
}

void Sample(const TelemetryRecord& t) {
    TraceSample sample{t.CurrentLapTime, t.PositionX, t.PositionY, t.PositionZ};
    if (sample.x == 0 && sample.y == 0 && sample.z == 0) return;
    if (t.CurrentLapTime == 0 || t.CurrentLapTime == TraceLapTimeSeen) return;
    if (TraceHolds(sample)) return;
    if (LapTrace.size() >= MaxLapTraceSamples) DropOldestSample();
    lapGrid.Add(sample, lapDropped + static_cast<uint32_t>(LapTrace.size()));
    if (Keyed(sample)) lapPositions.Insert(KeyOf(sample));
    LapTrace.push_back(sample);
}

void ComputeDelta(const TelemetryRecord& t) {
    if (LapTrace.empty() || ReferenceLapTrace.empty()) return;
    // A delta is taken once per lap time; later builds of the same update would find the same.
    if (t.CurrentLapTime == TraceLapTimeSeen) return;
    const TraceSample& car = LapTrace.back();
    Nearest nearest;
    if (Finite(car) && Nearest3x3(referenceGrid, car, nearest)) {
        const TraceSample& reference = ReferenceLapTrace[nearest.sequence - referenceDropped];
        const float candidate = t.CurrentLapTime - reference.lapTime;
        if (nearest.distance < LapDeltaMaxDistance && candidate > -LapDeltaLimit && candidate < LapDeltaLimit)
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

void ResetLapTraceForTests() {
    ResetTraces();
    TraceLap = 0;
    TraceSessionId = 0;
    TraceLapDistance = 0;
    TraceLapTimeSeen = 0;
}
