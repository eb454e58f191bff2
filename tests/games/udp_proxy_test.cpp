#include "games/udp_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/games/packet_bytes.h"

namespace {

// Every motion byte distinct, and the fields around the block set too, so a copy that starts
// or ends one float off is seen.
TelemetryRecord RecordWithMotion() {
    TelemetryRecord record = PrefilledRecord();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
    for (size_t i = 0; i < TelemetryMotionSize; ++i) bytes[TelemetryMotionOffset + i] = static_cast<uint8_t>(0xA0 + i);
    return record;
}

TEST(UdpProxyPacket, IsTheMarkerThenTheRecordsMotionBytes) {
    TelemetryRecord record = RecordWithMotion();
    UdpProxyPacket packet = MakeUdpProxyPacket(record);
    uint8_t bytes[UdpProxyPacketSize];
    std::memcpy(bytes, &packet, sizeof bytes);

    const uint8_t marker[4] = {0x04, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes, marker, sizeof marker), 0);
    EXPECT_EQ(std::memcmp(bytes + 4, reinterpret_cast<const uint8_t*>(&record) + 1652, 40), 0);
}

TEST(UdpProxyPacket, FieldsLandInTheirPlaces) {
    TelemetryRecord record{};
    record.LateralAccel = 1.5f;
    record.VerticalAccel = -2.25f;
    record.LongitudinalAccel = 9.81f;
    for (int wheel = 0; wheel < TelemetryWheelCount; ++wheel) record.WheelSlip[wheel] = 0.1f * static_cast<float>(wheel + 1);
    record.Yaw = 3.0f;
    record.Pitch = -0.5f;
    record.Roll = 0.25f;
    UdpProxyPacket packet = MakeUdpProxyPacket(record);
    EXPECT_EQ(packet.Marker, 260u);
    EXPECT_EQ(packet.LateralAccel, 1.5f);
    EXPECT_EQ(packet.VerticalAccel, -2.25f);
    EXPECT_EQ(packet.LongitudinalAccel, 9.81f);
    EXPECT_EQ(packet.WheelSlip[0], 0.1f);
    EXPECT_EQ(packet.WheelSlip[3], 0.4f);
    EXPECT_EQ(packet.Yaw, 3.0f);
    EXPECT_EQ(packet.Pitch, -0.5f);
    EXPECT_EQ(packet.Roll, 0.25f);
}

TEST(UdpProxyPacket, NonFiniteValuesTravelAsTheyAre) {
    TelemetryRecord record{};
    const uint32_t signallingNan = 0x7FA00001;
    std::memcpy(&record.Yaw, &signallingNan, sizeof signallingNan);
    record.Roll = INFINITY;
    UdpProxyPacket packet = MakeUdpProxyPacket(record);
    uint32_t yawBits;
    std::memcpy(&yawBits, &packet.Yaw, sizeof yawBits);
    EXPECT_EQ(yawBits, signallingNan);
    EXPECT_TRUE(std::isinf(packet.Roll));
}

}  // namespace
