// Random input for the decoder fuzz passes: random bytes of lengths at and around the ones the
// decoders tell apart, with floats that are hard to convert. Under AddressSanitizer and UBSan
// each input lies in a heap block of exactly its length. A short pass with a fixed seed runs in
// every test run; VORNELUX_FUZZ_ITERATIONS sets a longer one, VORNELUX_FUZZ_SEED another
// sequence.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "shared/telemetry_record.h"

inline uint64_t Setting(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

inline const uint64_t Iterations = Setting("VORNELUX_FUZZ_ITERATIONS", 3000);

// Inputs that cost far more than a datagram (pages of tens of kilobytes, whole settings files)
// take a part of the short pass; a long pass runs Iterations of them too.
inline uint64_t CostlyIterations(uint64_t share) {
    return std::getenv("VORNELUX_FUZZ_ITERATIONS") ? Iterations : Iterations / share + 1;
}

struct Fuzzer {
    std::mt19937_64 random{Setting("VORNELUX_FUZZ_SEED", 20211115)};

    size_t Below(size_t bound) { return static_cast<size_t>(random() % bound); }

    // Mostly lengths at and around the ones the decoders tell apart, sometimes any.
    size_t Length(const std::vector<size_t>& interesting, size_t maximum) {
        if (Below(4) == 0 || interesting.empty()) return Below(maximum + 1);
        size_t base = interesting[Below(interesting.size())];
        size_t length = base + Below(5);
        return length < 2 ? length : length - 2;
    }

    // Random bytes with some aligned floats that are hard to convert.
    std::vector<uint8_t> Bytes(size_t length) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        const float awkward[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 4294967296.0f,
                                 2147483648.0f, -2147483904.0f, 0.0f, 1.0f, 2.0f, 10.0f};
        for (size_t x = 0; x + 4 <= length; x += 4)
            if (Below(3) == 0) std::memcpy(bytes.data() + x, &awkward[Below(std::size(awkward))], 4);
        return bytes;
    }
};

inline bool NamesTerminated(const TelemetryRecord& r) {
    return memchr(r.DriverName, 0, TelemetryNameLength) && memchr(r.TrackName, 0, TelemetryNameLength) &&
           memchr(r.VehicleName, 0, TelemetryNameLength);
}
