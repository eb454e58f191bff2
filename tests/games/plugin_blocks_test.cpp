#include "games/plugin_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/scs_block.h"
#include "tests/games/packet_bytes.h"

namespace {

// SCS ------------------------------------------------------------------------------------------

ScsTelemetryBlock ScsBlock() {
    ScsTelemetryBlock block{};
    block.PlacementValid = 1;
    block.Speed = 22.5f;
    block.Rpm = 1450.0f;
    block.Gear = 7;
    block.Fuel = 380.0f;
    block.Throttle = 0.6f;
    block.Brake = 0.1f;
    block.Clutch = 0.2f;
    block.OilTemp = 91.0f;
    block.OilPressure = 5.5f;
    block.WaterTemp = 84.0f;
    block.RpmLimit = 2500.0f;
    block.FuelCapacity = 800.0f;
    std::snprintf(block.TruckName, sizeof block.TruckName, "%s", "default");
    return block;
}

// The plug-in's 256-byte mapping, or only the 136 bytes it rewrites.
PacketBytes ScsBytes(const ScsTelemetryBlock& block, size_t size = sizeof(ScsTelemetryBlock)) {
    PacketBytes bytes(size);
    std::memcpy(bytes.Bytes.data(), &block, size);
    return bytes;
}

TEST(ScsBlock, FillsEveryFieldItCarries) {
    for (size_t size : {sizeof(ScsTelemetryBlock), ScsPublishedSize}) {
        SCOPED_TRACE(size);
        PacketBytes bytes = ScsBytes(ScsBlock(), size);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.DataValid, 1);
        EXPECT_FLOAT_EQ(record.Speed, 22.5f);
        EXPECT_FLOAT_EQ(record.Rpm, 1450.0f);
        EXPECT_EQ(record.GearCode, 8);
        EXPECT_FLOAT_EQ(record.Fuel, 380.0f);
        EXPECT_FLOAT_EQ(record.Throttle, 0.6f);
        EXPECT_FLOAT_EQ(record.Brake, 0.1f);
        EXPECT_FLOAT_EQ(record.Clutch, 0.2f);
        EXPECT_FLOAT_EQ(record.OilTemp, 91.0f);
        EXPECT_FLOAT_EQ(record.OilPressure, 5.5f);
        EXPECT_FLOAT_EQ(record.WaterTemp, 84.0f);
        EXPECT_FLOAT_EQ(record.MaxRpm, 2500.0f);
        EXPECT_FLOAT_EQ(record.FuelCapacity, 800.0f);
        EXPECT_STREQ(record.VehicleName, "default");
        EXPECT_EQ(record.DashLightBits, 0u);
    }
}

TEST(ScsBlock, GearsCountFromReverseAsZero) {
    const struct {
        int32_t Gear, GearCode;
    } rows[] = {{-2, -1}, {-1, 0}, {0, 1}, {3, 4}, {12, 13}};
    for (const auto& row : rows) {
        ScsTelemetryBlock block = ScsBlock();
        block.Gear = row.Gear;
        PacketBytes bytes = ScsBytes(block);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.GearCode, row.GearCode) << row.Gear;
    }
}

TEST(ScsBlock, EachSwitchLightsItsDashBitAndTheWordIsRebuilt) {
    const struct {
        uint8_t ScsTelemetryBlock::*Switch;
        uint32_t Bit;
    } rows[] = {
        {&ScsTelemetryBlock::BlinkerLeft, DashSignalLeft},
        {&ScsTelemetryBlock::BlinkerRight, DashSignalRight},
        {&ScsTelemetryBlock::LowBeam, DashHeadlights},
        {&ScsTelemetryBlock::HighBeam, DashHighBeam},
        {&ScsTelemetryBlock::CruiseControl, DashCruiseControl},
        {&ScsTelemetryBlock::ParkingBrake, DashHandbrake},
    };
    ScsTelemetryBlock all = ScsBlock();
    uint32_t allBits = 0;
    for (const auto& row : rows) {
        ScsTelemetryBlock block = ScsBlock();
        block.*row.Switch = 2;  // any non-zero byte is on
        all.*row.Switch = 1;
        allBits |= row.Bit;
        PacketBytes bytes = ScsBytes(block);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.DashLightBits, row.Bit);
    }
    PacketBytes bytes = ScsBytes(all);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
    EXPECT_EQ(record.DashLightBits, allBits);
}

TEST(ScsBlock, TruckNameOfThirtyTwoCharactersIsTerminated) {
    ScsTelemetryBlock block = ScsBlock();
    std::memset(block.TruckName, 'T', sizeof block.TruckName);
    PacketBytes bytes = ScsBytes(block);
    TelemetryRecord record = PrefilledRecord();
    std::memset(record.VehicleName, 'o', 100);
    ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
    EXPECT_EQ(std::string(record.VehicleName), std::string(32, 'T'));
    EXPECT_EQ(record.VehicleName[33], 'o') << "bytes beyond the name keep their content";

    block = ScsBlock();
    bytes = ScsBytes(block);
    ASSERT_TRUE(DecodeScsBlock(bytes.data(), bytes.size(), record));
    EXPECT_STREQ(record.VehicleName, "default");
    for (int i = 7; i <= 32; ++i) EXPECT_EQ(record.VehicleName[i], '\0') << i;
}

// Kart Racing Pro ------------------------------------------------------------------------------

// The block's bytes at the offsets its plug-in writes them to, written out here rather than
// taken from the decoder's constants, so that a constant gone wrong is caught.
PacketBytes KartBlock(int32_t state) {
    PacketBytes b(1052);
    b.Put<int32_t>(0, 1).Put<int32_t>(4, state);
    b.PutText(8, "Kart Driver", 100).PutText(208, "KZ2", 100).PutText(644, "Lonato", 100);
    b.Put<int32_t>(312, 6).Put<float>(316, 16000.0f).Put<float>(324, 15500.0f);
    b.Put<float>(340, 9.0f).Put<float>(744, 1010.0f);
    b.Put<int32_t>(864, 48250).Put<int32_t>(868, 47900).Put<int32_t>(872, 5);
    b.Put<float>(892, 15499.0f).Put<float>(896, 80.0f).Put<float>(900, 55.0f);
    b.Put<int32_t>(904, 2).Put<float>(908, 6.5f).Put<float>(912, 27.0f);
    b.Put<float>(916, 10.0f).Put<float>(920, 20.0f).Put<float>(924, 30.0f);
    for (int w = 0; w < 4; ++w) b.Put<float>(1032 + 4 * w, 26.0f + static_cast<float>(w));
    return b;
}

// States 2 (telemetry flowing) and above are decoded as live.
TEST(KartBlock, TelemetryStatesFillEveryFieldTheyCarry) {
    for (int32_t state : {2, 3}) {
        SCOPED_TRACE(state);
        PacketBytes bytes = KartBlock(state);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_TRUE(DecodeKartBlock(bytes.data(), bytes.size(), record));
        EXPECT_EQ(record.DataValid, 1);
        EXPECT_FLOAT_EQ(record.Fuel, 6.5f);
        EXPECT_FLOAT_EQ(record.FuelCapacity, 9.0f);
        EXPECT_FLOAT_EQ(record.TrackLength, 1010.0f);
        EXPECT_FLOAT_EQ(record.Rpm, 15499.0f);
        EXPECT_FLOAT_EQ(record.MaxRpm, 16000.0f);
        EXPECT_FLOAT_EQ(record.Speed, 27.0f);
        EXPECT_FLOAT_EQ(record.WaterTemp, 55.0f);
        EXPECT_FLOAT_EQ(record.OilTemp, 80.0f);
        EXPECT_EQ(record.GearCount, 6);
        EXPECT_EQ(record.GearCode, 3);
        EXPECT_EQ(record.Lap, 5);
        EXPECT_FLOAT_EQ(record.CurrentLapTime, 48250.0f) << "the lap record's value, not scaled";
        EXPECT_FLOAT_EQ(record.BestLapTime, 47900.0f);
        EXPECT_STREQ(record.DriverName, "Kart Driver");
        EXPECT_STREQ(record.VehicleName, "KZ2");
        EXPECT_STREQ(record.TrackName, "Lonato");
        EXPECT_EQ(record.DashLightBits, 0u) << "rpm below the shift rpm";
        for (int w = 0; w < 4; ++w)
            EXPECT_FLOAT_EQ(record.Wheels[w].WheelSpeed, 26.0f + static_cast<float>(w)) << w;
        EXPECT_FLOAT_EQ(record.PositionX, 10.0f);
        EXPECT_FLOAT_EQ(record.PositionY, 20.0f);
        EXPECT_FLOAT_EQ(record.PositionZ, 30.0f);
    }
}

TEST(KartBlock, ShiftLightComesOnAtTheShiftRpm) {
    PacketBytes bytes = KartBlock(2);
    bytes.Put<float>(892, 15500.0f);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeKartBlock(bytes.data(), bytes.size(), record));
    EXPECT_EQ(record.DashLightBits, DashUpshift);
}

TEST(KartBlock, StatesBelowTelemetryAreNotLive) {
    for (int32_t state : {-1, 0, 1}) {
        SCOPED_TRACE(state);
        PacketBytes bytes = KartBlock(state);
        TelemetryRecord record = PrefilledRecord();
        record.DataValid = 1;
        TelemetryRecord expected = record;
        expected.DataValid = 0;
        ASSERT_TRUE(DecodeKartBlock(bytes.data(), bytes.size(), record));
        EXPECT_TRUE(SameBytes(record, expected)) << "the last values stay in the record";
    }
}

TEST(KartBlock, ABlockShorterThanItsLayoutIsNotRead) {
    PacketBytes bytes = KartBlock(2).Truncated(1051);
    TelemetryRecord record = PrefilledRecord();
    TelemetryRecord before = record;
    EXPECT_FALSE(DecodeKartBlock(bytes.data(), bytes.size(), record));
    EXPECT_TRUE(SameBytes(record, before));
}

TEST(KartBlock, NamesOfAHundredCharactersAreTerminated) {
    PacketBytes bytes = KartBlock(2);
    std::memset(bytes.Bytes.data() + 8, 'D', 100);
    std::memset(bytes.Bytes.data() + 208, 'K', 100);
    std::memset(bytes.Bytes.data() + 644, 'T', 100);
    TelemetryRecord record = PrefilledRecord();
    ASSERT_TRUE(DecodeKartBlock(bytes.data(), bytes.size(), record));
    EXPECT_EQ(std::string(record.DriverName), std::string(100, 'D'));
    EXPECT_EQ(std::string(record.VehicleName), std::string(100, 'K'));
    EXPECT_EQ(std::string(record.TrackName), std::string(100, 'T'));
}

}  // namespace
