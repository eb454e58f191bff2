// The whole-number terms of the output functions against the plain rules they shortcut: the
// whole part of a float taken in double precision and 64 bits, then clamped, and the time split
// and digit cut in 64-bit arithmetic. Every float near the 32-bit edges, the awkward values and
// a run of random bit patterns must give the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "hardware/output_functions.h"
#include "hardware/output_rendering.h"

namespace {

int64_t PlainWholeClamped(float value, int64_t low, int64_t high) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(static_cast<double>(value));
    if (whole <= static_cast<double>(low)) return low;
    if (whole >= static_cast<double>(high)) return high;
    return static_cast<int64_t>(whole);
}

TimeSplit PlainSplitTime(float seconds) {
    const float t = std::fabs(seconds);
    const auto s = static_cast<uint64_t>(PlainWholeClamped(t, 0, UINT32_MAX));
    const auto ms = static_cast<uint64_t>(PlainWholeClamped(t * 1000.0f, 0, INT64_MAX)) % 1000;
    return {s / 60 * 100000 + s % 60 * 1000 + ms, seconds < 0.0f};
}

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The awkward values, every float within a few hundred steps of 0, of +-2^31, +-2^32, +-2^15
// and +-2^16 on both sides, and random bit patterns.
std::vector<float> Floats() {
    std::vector<float> floats = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 INFINITY, -INFINITY, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::denorm_min(),
                                 0.0f, -0.0f, 0.5f, -0.5f, 0.9999999f, -0.9999999f, 83.7f, 1e30f, -1e30f};
    for (float edge : {0.0f, 32768.0f, 65536.0f, 2147483648.0f, 4294967296.0f, 9.2233720e18f}) {
        for (float sign : {1.0f, -1.0f}) {
            float up = sign * edge, down = sign * edge;
            for (int i = 0; i < 300; ++i) {
                floats.push_back(up);
                floats.push_back(down);
                up = std::nextafter(up, INFINITY);
                down = std::nextafter(down, -INFINITY);
            }
        }
    }
    std::mt19937 random(20240617);
    for (int i = 0; i < 200000; ++i) floats.push_back(FromBits(random()));
    for (int i = 0; i < 100000; ++i) floats.push_back(static_cast<float>(static_cast<int32_t>(random())) / 1000.0f);
    return floats;
}

TEST(OutputNumbers, WholePartsAreThoseOfTheSixtyFourBitRule) {
    struct Range {
        int64_t low, high;
    };
    // The ranges the renderings clamp to, and two that a 32-bit conversion alone would miss.
    const Range ranges[] = {{INT32_MIN, UINT32_MAX}, {0, UINT32_MAX}, {0, INT64_MAX}, {INT16_MIN, INT16_MAX},
                            {-5, 5}, {INT64_MIN, INT64_MAX}};
    for (float value : Floats()) {
        for (const Range& range : ranges) {
            ASSERT_EQ(WholeClamped(value, range.low, range.high), PlainWholeClamped(value, range.low, range.high))
                << "value " << value << " in [" << range.low << ", " << range.high << "]";
        }
        ASSERT_EQ(WholeWrapped(value), static_cast<uint32_t>(PlainWholeClamped(value, INT32_MIN, UINT32_MAX)))
            << value;
    }
}

TEST(OutputNumbers, TimeSplitsAndDigitCutsAreThoseOfSixtyFourBitArithmetic) {
    for (float value : Floats()) {
        const TimeSplit split = SplitTime(value), plain = PlainSplitTime(value);
        ASSERT_EQ(split.x, plain.x) << value;
        ASSERT_EQ(split.negative, plain.negative) << value;
    }
    std::mt19937_64 random(7);
    std::vector<uint64_t> numbers = {0, 999999999, 1000000000, UINT32_MAX, uint64_t{UINT32_MAX} + 1, UINT64_MAX};
    for (int i = 0; i < 100000; ++i) numbers.push_back(random() >> (random() % 64));
    for (uint64_t n : numbers) ASSERT_EQ(LastNineDigits(n), static_cast<uint32_t>(n % 1000000000)) << n;
}

}  // namespace
