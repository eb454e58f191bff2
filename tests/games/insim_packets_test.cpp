// The InSim bytes: the init packet as Live for Speed expects it, the keep-alive, the version
// packet, and the framing of a byte stream in the 512-byte receive buffer.
#include "games/insim_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(InSimInitPacket, HasTheFortyFourBytesTheGameExpects) {
    char password[InSimPasswordSize] = "pit-wall";
    const uint8_t expected[44] = {
        44, 1, 1, 0,  0, 0,  0x24, 0,  0, 0,  250, 0,                      // header, flags, interval
        'p', 'i', 't', '-', 'w', 'a', 'l', 'l', 0, 0, 0, 0, 0, 0, 0, 0,  // admin password
        'V', 'o', 'r', 'n', 'e', 'l', 'u', 'x', ' ', '2', '.', '6', 'g', 0, 0, 0,  // program name
    };
    InSimInitPacket packet = BuildInSimInitPacket(password);
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), Bytes(std::begin(expected), std::end(expected)));
}

TEST(InSimInitPacket, AFifteenCharacterPasswordKeepsItsTerminator) {
    char password[InSimPasswordSize];
    std::memset(password, 'x', sizeof password);  // no terminator at all
    InSimInitPacket packet = BuildInSimInitPacket(password);
    EXPECT_EQ(Bytes(packet.begin() + 12, packet.begin() + 27), Bytes(15, 'x'));
    EXPECT_EQ(packet[27], 0);
    EXPECT_EQ(packet[28], 'V');
}

TEST(InSimKeepAlive, IsATinyPacketWithSubtypeZero) {
    const struct {
        Bytes Packet;
        bool KeepAlive;
    } rows[] = {
        {{4, 3, 0, 0}, true},  {{4, 3, 7, 0}, true},   {{4, 3, 0, 2}, false},
        {{4, 2, 0, 0}, false}, {{3, 3, 0, 0}, false},  // too short to have a subtype
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsInSimKeepAlive(row.Packet.data()), row.KeepAlive) << int(row.Packet[0]) << " " << int(row.Packet[3]);
}

TEST(InSimVersion, ReadsTheGameVersionAndTheInSimVersion) {
    uint8_t packet[InSimVersionSize] = {20, 2, 1, 0, '0', '.', '7', 'F', 'X', 'Y', 'Z', 'W', 'S', '3'};
    packet[18] = 5;
    packet[19] = 1;
    InSimVersionInfo info = ReadInSimVersion(packet);
    EXPECT_STREQ(info.GameVersion, "0.7FXYZW") << "at most 8 characters";
    EXPECT_EQ(info.InSimVersion, 0x105);
}

// A stream buffer filled with the bytes as they arrived.
struct Stream {
    InSimStreamBuffer buffer{};

    Stream& Arrive(const Bytes& bytes) {
        std::memcpy(buffer.Bytes + buffer.Count, bytes.data(), bytes.size());
        buffer.Count += static_cast<uint32_t>(bytes.size());
        return *this;
    }
    Bytes Front() {
        uint8_t packet[InSimBufferSize];
        std::memset(packet, 0xAA, sizeof packet);
        InSimCopyFrontPacket(buffer, packet);
        Bytes front(packet, packet + packet[0]);
        for (size_t i = packet[0]; i < InSimBufferSize; ++i)
            if (packet[i] != 0) ADD_FAILURE() << "byte " << i << " beyond the packet is not zero";
        return front;
    }
};

Bytes Packet(uint8_t size, uint8_t type, uint8_t fill) {
    Bytes packet(size, fill);
    packet[0] = size;
    packet[1] = type;
    return packet;
}

TEST(InSimFraming, TwoPacketsInOneSegmentAreTakenOneAfterTheOther) {
    Bytes lap = Packet(20, InSimTypeLap, 0x11);
    Bytes split = Packet(16, InSimTypeSplit, 0x22);
    Bytes both = lap;
    both.insert(both.end(), split.begin(), split.end());
    Stream stream;
    stream.Arrive(both);
    ASSERT_EQ(InSimFrontPacket(stream.buffer), InSimFrontWhole);
    EXPECT_EQ(stream.Front(), lap);
    InSimDropFrontPacket(stream.buffer);
    ASSERT_EQ(InSimFrontPacket(stream.buffer), InSimFrontWhole);
    EXPECT_EQ(stream.Front(), split);
    InSimDropFrontPacket(stream.buffer);
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontPartial);
    EXPECT_EQ(stream.buffer.Count, 0u);
    for (uint8_t byte : stream.buffer.Bytes) ASSERT_EQ(byte, 0) << "the freed tail is zeroed";
}

TEST(InSimFraming, APacketSplitOverTwoSegmentsIsWholeOnceBothAreIn) {
    Bytes multiCar = Packet(4 + 2 * 28, InSimTypeMultiCar, 0x33);
    Stream stream;
    stream.Arrive(Bytes(multiCar.begin(), multiCar.begin() + 1));
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontPartial);
    stream.Arrive(Bytes(multiCar.begin() + 1, multiCar.begin() + 30));
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontPartial);
    InSimDropFrontPacket(stream.buffer);
    EXPECT_EQ(stream.buffer.Count, 30u) << "a partial packet is never dropped";
    stream.Arrive(Bytes(multiCar.begin() + 30, multiCar.end()));
    ASSERT_EQ(InSimFrontPacket(stream.buffer), InSimFrontWhole);
    EXPECT_EQ(stream.Front(), multiCar);
}

TEST(InSimFraming, ASizeByteOfZeroIsABrokenStreamThatStaysPut) {
    Stream stream;
    stream.Arrive({0, 3, 0, 0, 4, 3, 0, 0});
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontBroken);
    InSimDropFrontPacket(stream.buffer);
    EXPECT_EQ(stream.buffer.Count, 8u);
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontBroken);
}

TEST(InSimFraming, TheLargestPacketFillsFromAFullBuffer) {
    Stream stream;
    Bytes big = Packet(255, 99, 0x44);
    stream.Arrive(big).Arrive(big).Arrive(Bytes(2, 0x55));  // all 512 bytes in use
    ASSERT_EQ(stream.buffer.Count, InSimBufferSize);
    EXPECT_EQ(stream.Front(), big);
    InSimDropFrontPacket(stream.buffer);
    InSimDropFrontPacket(stream.buffer);
    EXPECT_EQ(stream.buffer.Count, 2u);
    EXPECT_EQ(InSimFrontPacket(stream.buffer), InSimFrontPartial) << "0x55: 85 bytes, 2 arrived";
}

}  // namespace
