#include "games/outgauge_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/games/packet_bytes.h"

namespace {

PacketBytes OutGaugePacket(size_t length = OutGaugePacketSize) {
    PacketBytes p(length);
    p.Put<uint32_t>(0, 123456).PutText(4, "XRT", 4);
    p.Put<uint8_t>(10, 3).Put<uint8_t>(11, 17);
    p.Put<float>(12, 40.0f).Put<float>(16, 6500.0f).Put<float>(20, 1.2f).Put<float>(24, 95.0f);
    p.Put<float>(28, 0.5f).Put<float>(32, 3.25f).Put<float>(36, 110.0f);
    p.Put<uint32_t>(40, 0x7FF).Put<uint32_t>(44, 0x1);
    p.Put<float>(48, 0.9f).Put<float>(52, 0.1f).Put<float>(56, 0.3f);
    return p;
}

TEST(OutGaugePacket, DecodesEveryFieldItCarries) {
    for (size_t length : {OutGaugePacketSize, OutGaugePacketWithIdSize}) {
        SCOPED_TRACE(length);
        PacketBytes packet = OutGaugePacket(length);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(DecodeOutGaugePacket(packet.data(), packet.size(), record), OutGaugeDecoded);
        EXPECT_STREQ(record.VehicleName, "XRT");
        EXPECT_EQ(record.GearCode, 3) << "the game counts 0 reverse, 1 neutral already";
        EXPECT_EQ(record.PlayerId, 17u);
        EXPECT_FLOAT_EQ(record.Speed, 40.15f);
        EXPECT_FLOAT_EQ(record.Rpm, 6500.0f);
        EXPECT_FLOAT_EQ(record.EngineTemp, 95.0f);
        EXPECT_FLOAT_EQ(record.Fuel, 50.0f);
        EXPECT_FLOAT_EQ(record.OilPressure, 3.25f);
        EXPECT_FLOAT_EQ(record.OilTemp, 110.0f);
        EXPECT_EQ(record.DashLightBits, DashUpshift);
        EXPECT_FLOAT_EQ(record.Throttle, 0.9f);
        EXPECT_FLOAT_EQ(record.Brake, 0.1f);
        EXPECT_FLOAT_EQ(record.Clutch, 0.3f);
        EXPECT_EQ(record.DataValid, 1);
        EXPECT_EQ(record.InSimPlayerData, 1);
    }
}

TEST(OutGaugePacket, StandingCarShowsItsSpeedOffset) {
    PacketBytes packet = OutGaugePacket();
    packet.Put<float>(12, 0.0f);
    TelemetryRecord record{};
    ASSERT_EQ(DecodeOutGaugePacket(packet.data(), packet.size(), record), OutGaugeDecoded);
    EXPECT_FLOAT_EQ(record.Speed, 0.15f);
}

TEST(OutGaugePacket, OnlyDatagramsOf92Or96BytesAreDecoded) {
    const struct {
        size_t Length;
        int Result;
    } rows[] = {
        {0, OutGaugeEmpty}, {1, OutGaugeUnknownSize}, {60, OutGaugeUnknownSize},
        {91, OutGaugeUnknownSize}, {93, OutGaugeUnknownSize}, {95, OutGaugeUnknownSize},
        {97, OutGaugeUnknownSize}, {100, OutGaugeUnknownSize}, {OutGaugeReceiveSize, OutGaugeUnknownSize},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Length);
        PacketBytes packet = OutGaugePacket(OutGaugePacketWithIdSize).Truncated(row.Length);
        TelemetryRecord record = PrefilledRecord();
        TelemetryRecord before = record;
        EXPECT_EQ(DecodeOutGaugePacket(packet.data(), packet.size(), record), row.Result);
        EXPECT_TRUE(SameBytes(record, before)) << "the record stays as it was";
    }
    TelemetryRecord record{};
    EXPECT_EQ(DecodeOutGaugePacket(nullptr, 0, record), OutGaugeEmpty);
}

TEST(OutGaugePacket, FourCharacterCarCodeIsTerminated) {
    PacketBytes packet = OutGaugePacket();
    packet.PutText(4, "beam", 4);
    TelemetryRecord record{};
    std::memset(record.VehicleName, 'x', 20);
    ASSERT_EQ(DecodeOutGaugePacket(packet.data(), packet.size(), record), OutGaugeDecoded);
    EXPECT_STREQ(record.VehicleName, "beam");
    EXPECT_EQ(record.VehicleName[5], 'x') << "bytes beyond the code keep their content";
}

TEST(OutGaugePacket, DashLightsAreRemappedAndReplaceTheWord) {
    const struct {
        uint32_t Shown;
        uint32_t Bits;
    } rows[] = {
        {0x1, DashUpshift},
        {0x2, DashHeadlights},
        {0x4, DashHandbrake},
        {0x8, DashPitLimiter},
        {0x10, DashWarningTractionControl},
        {0x20, DashSignalLeft},
        {0x40, DashSignalRight},
        {0x80, DashSignalLeft | DashSignalRight},
        {0x100, DashWarningOil},
        {0x200, DashWarningBattery},
        {0x400, DashWarningAbs},
        {0x0, 0},
        {0xFFFFF800, 0},  // no other light is known
        {0x7FF, 0x1 | 0x20 | 0x10 | 0x2 | 0x100 | 0x600 | 0x40 | 0x800 | 0x8},
    };
    for (const auto& row : rows) {
        PacketBytes packet = OutGaugePacket();
        packet.Put<uint32_t>(44, row.Shown);
        TelemetryRecord record = PrefilledRecord();
        ASSERT_EQ(DecodeOutGaugePacket(packet.data(), packet.size(), record), OutGaugeDecoded);
        EXPECT_EQ(record.DashLightBits, row.Bits) << std::hex << row.Shown;
    }
}

}  // namespace
