// rFactor Pro host records -> staging TelemetryRecord, as byte tables. Host records are
// buffers of exactly the size the plug-in may read, so the sanitizers catch any read past them.
#include "plugins/rfpro/rfpro_conversion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tests/plugins/byte_record.h"

namespace {

// Host layouts, from the host's documentation.
constexpr size_t TelemetrySize = 1888;
constexpr size_t ScoringReadSize = 548;  // up to the vehicle pointer at +540
constexpr size_t VehicleSize = 584;
constexpr size_t WheelBase = 848;
constexpr size_t WheelStride = 260;
// Neither zero nor a value the tests expect in a field, so a byte that an update skipped or
// touched by mistake shows up in a comparison.
constexpr unsigned char Pattern = 0xA5;

TelemetryRecord PatternRecord() {
    TelemetryRecord record;
    std::memset(&record, Pattern, sizeof record);
    return record;
}

// One row drives one conversion: the double is put at hostOffset and the four bytes at
// recordOffset must then be those of expected.
struct FloatCase {
    const char* field;
    size_t hostOffset;  // a double in the host record
    double hostValue;
    size_t recordOffset;
    float expected;
};

// Byte offset of a wheel's field within the whole record; WheelField(2, x) is the start of Wheels
// plus two wheel sizes plus x.
constexpr size_t WheelField(int wheel, size_t offsetInWheel) {
    return offsetof(TelemetryRecord, Wheels) + wheel * sizeof(TelemetryWheel) + offsetInWheel;
}

// Host offsets of wheel fields are those of the first wheel plus a multiple of the stride: 872 is
// WheelBase + 24, and the last wheel's value is at 872 + 3 * 260 = 1652. Most values are only
// narrowed to float. Accelerations are divided by 9.80665, wheel rotation changes sign, and wear
// turns from a fraction into the percentage left, so 0.25 gives (1 - 0.25) * 100 = 75.
const FloatCase TelemetryFloatCases[] = {
    {"rpm", 356, 7345.5, offsetof(TelemetryRecord, Rpm), 7345.5f},
    {"water", 364, 88.25, offsetof(TelemetryRecord, WaterTemp), 88.25f},
    {"oil", 372, 101.5, offsetof(TelemetryRecord, OilTemp), 101.5f},
    {"throttle", 388, 0.75, offsetof(TelemetryRecord, Throttle), 0.75f},
    {"brake", 396, 0.5, offsetof(TelemetryRecord, Brake), 0.5f},
    {"clutch", 412, 0.125, offsetof(TelemetryRecord, Clutch), 0.125f},
    {"fuel", 524, 42.1, offsetof(TelemetryRecord, Fuel), static_cast<float>(42.1)},
    {"max rpm", 532, 9000.0, offsetof(TelemetryRecord, MaxRpm), 9000.0f},
    {"fuel capacity", 608, 110.0, offsetof(TelemetryRecord, FuelCapacity), 110.0f},
    {"lateral g", 208, 9.80665 * 2, offsetof(TelemetryRecord, LateralAccel), 2.0f},
    {"vertical g", 216, 9.80665 * -0.5, offsetof(TelemetryRecord, VerticalAccel), -0.5f},
    {"longitudinal g", 224, 9.80665 * 1.5, offsetof(TelemetryRecord, LongitudinalAccel), 1.5f},
    {"brake temp FL", 872, 450.5, WheelField(0, offsetof(TelemetryWheel, BrakeTemp)), 450.5f},
    {"brake temp RR", 872 + 3 * WheelStride, 300.0, WheelField(3, offsetof(TelemetryWheel, BrakeTemp)), 300.0f},
    {"rotation FR", 888 + WheelStride, 12.5, WheelField(1, offsetof(TelemetryWheel, WheelRotation)), -12.5f},
    {"rotation RL", 888 + 2 * WheelStride, -3.0, WheelField(2, offsetof(TelemetryWheel, WheelRotation)), 3.0f},
    {"pressure RL", 968 + 2 * WheelStride, 172.25, WheelField(2, offsetof(TelemetryWheel, TyrePressure)), 172.25f},
    {"tyre left FL", 976, 353.15, WheelField(0, offsetof(TelemetryWheel, TyreTempLeft)), static_cast<float>(353.15)},
    {"tyre centre FR", 984 + WheelStride, 360.0, WheelField(1, offsetof(TelemetryWheel, TyreTempCentre)), 360.0f},
    {"tyre right RR", 992 + 3 * WheelStride, 340.5, WheelField(3, offsetof(TelemetryWheel, TyreTempRight)), 340.5f},
    {"wear FL", 1000, 0.25, WheelField(0, offsetof(TelemetryWheel, TyreWearPercent)), 75.0f},
    {"wear RR", 1000 + 3 * WheelStride, 1.0, WheelField(3, offsetof(TelemetryWheel, TyreWearPercent)), 0.0f},
};

TEST(RfProTelemetry, EveryFloatFieldLandsConvertedAtItsOffset) {
    for (const FloatCase& c : TelemetryFloatCases) {
        ByteRecord host(TelemetrySize);
        host.Put<double>(c.hostOffset, c.hostValue);
        TelemetryRecord record{};
        ApplyTelemetryUpdate(host.data(), record);
        // Comparing bytes is stricter than comparing floats: the value must be exact, and -0.0
        // would not pass for 0.0.
        EXPECT_EQ(BytesAt(&record, c.recordOffset, 4), BytesOf(c.expected)) << c.field;
    }
}

TEST(RfProTelemetry, GearLapAndSpeed) {
    struct Case {
        int32_t hostGear;
        int32_t gearCode;
    } gears[] = {{-1, 0}, {0, 1}, {1, 2}, {6, 7}, {INT32_MAX, INT32_MIN}};
    for (const Case& c : gears) {
        ByteRecord host(TelemetrySize);
        host.Put<int32_t>(352, c.hostGear).Put<int32_t>(20, 17);
        TelemetryRecord record{};
        ApplyTelemetryUpdate(host.data(), record);
        EXPECT_EQ(record.GearCode, c.gearCode) << c.hostGear;
        EXPECT_EQ(record.Lap, 17);
    }

    struct Velocity {
        double x, y, z;
        float speed;
    } velocities[] = {{0, 0, 0, 0.25f}, {3, 4, 0, 5.25f}, {-1, 2, -2, 3.25f}, {0, 0, -30, 30.25f}};
    for (const Velocity& v : velocities) {
        ByteRecord host(TelemetrySize);
        host.Put<double>(184, v.x).Put<double>(192, v.y).Put<double>(200, v.z);
        TelemetryRecord record{};
        ApplyTelemetryUpdate(host.data(), record);
        EXPECT_EQ(record.Speed, v.speed) << v.x << " " << v.y << " " << v.z;
    }
}

// The shift light comes on at 95 percent of the maximum, the limit included: with a maximum of
// 10000, 9500 lights it and 9499.99 does not. The 8300 row takes its rpm from the same
// multiplication in doubles, so a comparison that rounds differently could miss it.
TEST(RfProTelemetry, DashLightsAreRebuiltWhole) {
    struct Case {
        const char* what;
        double rpm, maxRpm;
        size_t flagByte;  // 0: none
        uint32_t bits;
    } cases[] = {
        {"exactly 95 percent shifts", 9500.0, 10000.0, 0, DashUpshift},
        {"95 percent computed by the host", 0.95 * 8300.0, 8300.0, 0, DashUpshift},
        {"just below", 9499.99, 10000.0, 0, 0},
        {"overheating", 1000.0, 10000.0, 541, DashWarningEngine},
        {"detached part", 1000.0, 10000.0, 542, DashWarningDamage},
        {"headlights", 1000.0, 10000.0, 543, DashHeadlights},
        {"speed limiter", 1000.0, 10000.0, 604, DashPitLimiter},
        {"limiter and shift", 9800.0, 10000.0, 604, DashPitLimiter | DashUpshift},
    };
    for (const Case& c : cases) {
        ByteRecord host(TelemetrySize);
        host.Put<double>(356, c.rpm).Put<double>(532, c.maxRpm);
        // The value 7 instead of 1 checks that a flag counts as set when it is non-zero.
        if (c.flagByte) host.Put<uint8_t>(c.flagByte, 7);
        TelemetryRecord record{};
        // Starting with all bits set means a light that is off must be cleared by the update, not
        // merely left alone.
        record.DashLightBits = 0xFFFFFFFFu;
        ApplyTelemetryUpdate(host.data(), record);
        EXPECT_EQ(record.DashLightBits, c.bits) << c.what;
    }
}

TEST(RfProTelemetry, NamesAreCutToTheHostFieldAndLeaveNoTrace) {
    ByteRecord host(TelemetrySize);
    std::string longName(64, 'V');  // fills the host field, no terminator
    host.PutText(32, longName).PutText(96, "Long Track Name Grand Prix Circuit");
    TelemetryRecord record = PatternRecord();
    // The update writes just the 64 bytes of each host field, so the terminator after the
    // 64-character name has to be in the record already; the pattern bytes would not supply one.
    std::memset(record.VehicleName, 0, sizeof record.VehicleName);
    std::memset(record.TrackName, 0, sizeof record.TrackName);
    ApplyTelemetryUpdate(host.data(), record);
    EXPECT_EQ(std::string(record.VehicleName), longName);
    EXPECT_EQ(std::string(record.TrackName), "Long Track Name Grand Prix Circuit");

    // The second update goes into the same record. Each short name must be followed by zeros up to
    // 64 bytes, four letters and 60 zeros here, or the tail of the longer name would remain.
    ByteRecord shorter(TelemetrySize);
    shorter.PutText(32, "Kart").PutText(96, "Oval");
    ApplyTelemetryUpdate(shorter.data(), record);
    EXPECT_EQ(BytesAt(record.VehicleName, 0, 64), BytesAt(std::string("Kart").append(60, '\0').data(), 0, 64));
    EXPECT_EQ(BytesAt(record.TrackName, 0, 64), BytesAt(std::string("Oval").append(60, '\0').data(), 0, 64));
}

// The ranges of the record that a telemetry update may write; every other byte keeps what it had.
std::vector<std::pair<size_t, size_t>> TelemetryWrites() {
    std::vector<std::pair<size_t, size_t>> writes = {
        {offsetof(TelemetryRecord, Lap), 4},          {offsetof(TelemetryRecord, VehicleName), 64},
        {offsetof(TelemetryRecord, TrackName), 64},   {offsetof(TelemetryRecord, Speed), 4},
        {offsetof(TelemetryRecord, LateralAccel), 12}, {offsetof(TelemetryRecord, GearCode), 4},
        {offsetof(TelemetryRecord, Rpm), 8},          {offsetof(TelemetryRecord, WaterTemp), 4},
        {offsetof(TelemetryRecord, OilTemp), 4},      {offsetof(TelemetryRecord, Throttle), 12},
        {offsetof(TelemetryRecord, Fuel), 8},         {offsetof(TelemetryRecord, DashLightBits), 4},
    };
    for (int w = 0; w < 4; ++w) {
        writes.push_back({WheelField(w, offsetof(TelemetryWheel, WheelRotation)), 4});
        writes.push_back({WheelField(w, offsetof(TelemetryWheel, TyrePressure)), 4});
        writes.push_back({WheelField(w, offsetof(TelemetryWheel, TyreTempLeft)), 20});  // to the wear
    }
    return writes;
}

// Collects the offsets that may change and checks that each remaining byte still holds the
// pattern. It does not check that the listed bytes did change; the value tests above cover the
// fields.
TEST(RfProTelemetry, WritesNothingElse) {
    ByteRecord host(TelemetrySize, 0x41);  // every host byte set, so every read field is non-zero
    TelemetryRecord record = PatternRecord();
    ApplyTelemetryUpdate(host.data(), record);
    std::set<size_t> written;
    for (auto [offset, size] : TelemetryWrites())
        for (size_t i = 0; i < size; ++i) written.insert(offset + i);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) {
        if (!written.count(i)) {
            EXPECT_EQ(bytes[i], Pattern) << "byte " << i;
        }
    }
}

// A scoring record whose vehicle pointer leads to `vehicles`.
struct Scoring {
    // The pointer takes the eight bytes from 540 to the end of the 548-byte record. It is stored
    // as null for a count of zero, so an empty list also has no address.
    explicit Scoring(int count) : record(ScoringReadSize), vehicles(VehicleSize * count) {
        record.Put<int32_t>(104, count).Put<const unsigned char*>(540, count ? vehicles.data() : nullptr);
    }
    size_t At(int vehicle, size_t offset) const { return vehicle * VehicleSize + offset; }
    ByteRecord record;
    ByteRecord vehicles;
};

// Only phase 6 gives the bit. The word starts as pattern bytes, so a result of 0 shows that it was
// overwritten and not just masked. Putting the old word back then lets one memcmp check the rest
// of the record.
TEST(RfProScoring, SafetyCarBitReplacesTheWholeWordEvenWithoutAPlayer) {
    struct Case {
        uint8_t phase;
        uint32_t bits;
    } cases[] = {{6, ExtraSafetyCar}, {5, 0}, {0, 0}, {7, 0}};
    for (const Case& c : cases) {
        Scoring scoring(2);
        scoring.record.Put<uint8_t>(108, c.phase);
        TelemetryRecord record = PatternRecord();
        TelemetryRecord before = record;
        ApplyScoringUpdate(scoring.record.data(), record);
        EXPECT_EQ(record.ExtraLightBits, c.bits) << int(c.phase);
        record.ExtraLightBits = before.ExtraLightBits;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "no player entry changes nothing else";
    }
}

TEST(RfProScoring, PlayerEntryFillsItsFields) {
    // The player is the middle one of three entries, so the update has to search the list and step
    // by the vehicle size: entry 1 starts at byte 584.
    Scoring scoring(3);
    scoring.record.Put<double>(68, 125.5).Put<int32_t>(84, 12).Put<double>(88, 5148.25);
    size_t v = scoring.At(1, 0);
    scoring.vehicles.PutText(v + 4, "Ada Driver")
        .Put<int8_t>(v + 102, 2)
        .Put<double>(v + 104, 1234.5)
        .Put<double>(v + 160, 31.0)
        .Put<double>(v + 168, 90.25)
        .Put<double>(v + 176, 62.5)
        .Put<double>(v + 184, 28.75)
        .Put<uint8_t>(v + 196, 1)
        .Put<uint8_t>(v + 199, 200)
        .Put<double>(v + 256, 100.0)
        .Put<double>(v + 264, -10.5)
        .Put<double>(v + 272, 2.25)
        .Put<double>(v + 280, 1e6);
    TelemetryRecord record = PatternRecord();
    ApplyScoringUpdate(scoring.record.data(), record);

    EXPECT_EQ(std::string(record.DriverName), "Ada Driver");
    // A signed byte would come out as 200 - 256 = -56.
    EXPECT_EQ(record.Position, 200);  // the byte zero-extended
    EXPECT_EQ(record.LastSectorTime, 62.5f);
    EXPECT_EQ(record.PositionX, -10.5f);
    EXPECT_EQ(record.PositionY, 2.25f);
    EXPECT_EQ(record.PositionZ, 1e6f);
    // The session time at 68 less the lap's start time at 256: 125.5 - 100.0 = 25.5.
    EXPECT_EQ(record.CurrentLapTime, 25.5f);
    EXPECT_EQ(record.LastLapTime, 90.25f);
    EXPECT_EQ(record.LapDistance, 1234.5f);
    EXPECT_EQ(record.TrackLength, 5148.25f);
    EXPECT_EQ(record.TotalLaps, 12);
    EXPECT_EQ(record.ExtraLightBits, 0u);
}

// The sector number selects the source: sector 0 takes the value at 184, sector 1 the difference
// 90.25 - 31.0 = 59.25 of those at 168 and 160, and sector 2 the value at 176. Other numbers must
// write 0, which the pattern in the record makes visible.
TEST(RfProScoring, LastSectorTimeBySector) {
    struct Case {
        int8_t sector;
        float expected;
    } cases[] = {{0, 28.75f}, {1, 59.25f}, {2, 62.5f}, {3, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases) {
        Scoring scoring(1);
        scoring.vehicles.Put<uint8_t>(196, 1)
            .Put<int8_t>(102, c.sector)
            .Put<double>(160, 31.0)
            .Put<double>(168, 90.25)
            .Put<double>(176, 62.5)
            .Put<double>(184, 28.75);
        TelemetryRecord record = PatternRecord();
        ApplyScoringUpdate(scoring.record.data(), record);
        EXPECT_EQ(record.LastSectorTime, c.expected) << int(c.sector);
    }
}

// Entries 0 and 2 both carry the player flag, so the search must run to the end of the list and
// let the later entry overwrite the earlier one.
TEST(RfProScoring, LaterPlayerEntryWins) {
    Scoring scoring(3);
    scoring.vehicles.Put<uint8_t>(scoring.At(0, 196), 1).PutText(scoring.At(0, 4), "First").Put<uint8_t>(scoring.At(0, 199), 1);
    scoring.vehicles.Put<uint8_t>(scoring.At(2, 196), 1).PutText(scoring.At(2, 4), "Last").Put<uint8_t>(scoring.At(2, 199), 3);
    TelemetryRecord record{};
    ApplyScoringUpdate(scoring.record.data(), record);
    EXPECT_EQ(std::string(record.DriverName), "Last");
    EXPECT_EQ(record.Position, 3);
}

TEST(RfProScoring, ShorterDriverNameLeavesNoTraceAndNamesStayInTheirField) {
    Scoring scoring(1);
    // The name takes host bytes 4 to 35, so a copy that runs one byte too far would end in the X
    // at 36. The record starts as pattern bytes, so the terminator must come from the update
    // itself.
    scoring.vehicles.Put<uint8_t>(196, 1).PutText(4, std::string(32, 'L'));  // fills the field, no terminator
    scoring.vehicles.Put<int8_t>(36, 'X');                                     // next host byte after the field
    TelemetryRecord record = PatternRecord();
    ApplyScoringUpdate(scoring.record.data(), record);
    EXPECT_EQ(std::string(record.DriverName), std::string(32, 'L'));

    Scoring shorter(1);
    shorter.vehicles.Put<uint8_t>(196, 1).PutText(4, "Bo");
    ApplyScoringUpdate(shorter.record.data(), record);
    // Compares the whole field of the record, so the zeros must reach its end and not just the
    // length of the host's field.
    std::vector<unsigned char> expected(sizeof record.DriverName, 0);
    expected[0] = 'B';
    expected[1] = 'o';
    EXPECT_EQ(BytesAt(record.DriverName, 0, sizeof record.DriverName), expected);
}

TEST(RfProScoring, NoEntriesOrNoPointerChangeNoVehicleField) {
    for (int variant = 0; variant < 2; ++variant) {
        Scoring scoring(variant == 0 ? 0 : 1);
        // A count of 5 with a null pointer must be treated like an empty list; going by the count
        // alone would read through null. The light word is still rewritten in both variants, which
        // is why it is put back before the comparison.
        if (variant == 1) scoring.record.Put<int32_t>(104, 5).Put<const unsigned char*>(540, nullptr);
        TelemetryRecord record = PatternRecord();
        TelemetryRecord before = record;
        ApplyScoringUpdate(scoring.record.data(), record);
        record.ExtraLightBits = before.ExtraLightBits;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << variant;
    }
}

}  // namespace
