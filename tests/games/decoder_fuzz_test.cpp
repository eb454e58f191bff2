// Every decoder fed random input of random length: under AddressSanitizer and UBSan no read
// may leave the bytes given (each input lies in a heap block of exactly its length) and nothing
// undefined may happen, and what each decoder promises about rejected input and names holds.
// A short pass with a fixed seed runs in every test run; for a long one set
// VORNELUX_FUZZ_ITERATIONS (and VORNELUX_FUZZ_SEED for another sequence):
//     VORNELUX_FUZZ_ITERATIONS=2000000 build/host/tests/test_games_decoder_fuzz
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "games/f1_packets.h"
#include "games/game_table.h"
#include "games/game_udp_decoder.h"
#include "games/outgauge_decoder.h"
#include "games/shared_memory_decoders.h"
#include "shared/kart_block.h"
#include "tests/games/fuzzer.h"
#include "tests/games/packet_bytes.h"

namespace {

TEST(DecoderFuzz, SharedMemoryBlocks) {
    BuildGameTable();
    std::vector<uint32_t> ids;
    for (const GameRecord* game : GameTable)
        if (game->Kind == GameKindSharedMemory) ids.push_back(game->Id);
    FreeGameTable();
    const std::vector<size_t> sizes = {16, 92, 136, 180, 256, 624, TelemetryPublishedSize,
                                       sizeof(TelemetryRecord), sizeof(KartProxyBlock)};
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    for (uint64_t i = 0; i < Iterations; ++i) {
        uint32_t id = ids[fuzz.Below(ids.size())];
        std::vector<uint8_t> block = fuzz.Bytes(fuzz.Length(sizes, 4096));
        if (id == GameIdKartRacingPro && block.size() >= 8 && fuzz.Below(2)) {
            int32_t live = KartStateTelemetry;  // else the state is random and mostly not live
            std::memcpy(block.data() + 4, &live, sizeof live);
        }
        TelemetryRecord before = record;
        bool decoded = DecodeSharedMemoryBlock(id, block.data(), block.size(), record);
        if (!decoded) {
            ASSERT_TRUE(SameBytes(record, before)) << "id " << id << ", " << block.size();
        }
        ASSERT_TRUE(NamesTerminated(record)) << "id " << id;
    }
}

TEST(DecoderFuzz, OutGaugeDatagrams) {
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    for (uint64_t i = 0; i < Iterations; ++i) {
        std::vector<uint8_t> datagram =
            fuzz.Bytes(fuzz.Length({OutGaugePacketSize, OutGaugePacketWithIdSize}, OutGaugeReceiveSize));
        TelemetryRecord before = record;
        int result = DecodeOutGaugePacket(datagram.data(), datagram.size(), record);
        ASSERT_TRUE(result == OutGaugeDecoded || result == OutGaugeEmpty || result == OutGaugeUnknownSize);
        if (result != OutGaugeDecoded) {
            ASSERT_TRUE(SameBytes(record, before));
        }
        ASSERT_TRUE(NamesTerminated(record));
    }
}

TEST(DecoderFuzz, ForzaAndCodemastersDatagrams) {
    const uint32_t ids[] = {GameIdForzaHorizon4, GameIdForzaMotorsport7, 16, 21, 27, 35};
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    record.ErsPercent = 0.0f;
    for (uint64_t i = 0; i < Iterations; ++i) {
        uint32_t id = ids[fuzz.Below(std::size(ids))];
        std::vector<uint8_t> datagram = fuzz.Bytes(
            fuzz.Length({148, 152, 232, 252, 264, 280, 292, 311, 324, 1289}, GameUdpReceiveSize));
        TelemetryRecord before = record;
        int result = DecodeGameUdpPacket(id, datagram.data(), datagram.size(), record);
        ASSERT_TRUE(result == GameUdpDecoded || result == GameUdpRejected);
        if (result == GameUdpRejected) {
            ASSERT_TRUE(SameBytes(record, before));
        }
        ASSERT_TRUE(std::isfinite(record.ErsPercent)) << datagram.size();
        ASSERT_TRUE(NamesTerminated(record));
    }
}

TEST(DecoderFuzz, F1Datagrams) {
    const uint32_t ids[] = {GameIdF12019, GameIdF12020, GameIdF12021};
    Fuzzer fuzz;
    TelemetryRecord record = PrefilledRecord();
    LastF1Frame = 0;
    for (uint64_t i = 0; i < Iterations; ++i) {
        uint32_t id = ids[fuzz.Below(std::size(ids))];
        const std::vector<size_t> packetLengths = {23,  24,   149,  251,  625,  843,
                                                   1015, 1085, 1102, 1190, 1347, 1464};
        std::vector<uint8_t> datagram = fuzz.Bytes(fuzz.Length(packetLengths, GameUdpReceiveSize));
        // Most datagrams look like F1 packets: a known kind, a plausible car, frames in order.
        if (datagram.size() >= 24 && fuzz.Below(4) != 0) {
            datagram[5] = static_cast<uint8_t>(fuzz.Below(12));
            datagram[22] = fuzz.Below(8) == 0 ? 255 : static_cast<uint8_t>(fuzz.Below(24));
            uint32_t frame = static_cast<uint32_t>(i);
            std::memcpy(datagram.data() + 18, &frame, sizeof frame);
            std::memcpy(datagram.data() + 6, &record.SessionId, sizeof record.SessionId);
        }
        TelemetryRecord before = record;
        uint32_t lastFrame = LastF1Frame;
        int result = DecodeGameUdpPacket(id, datagram.data(), datagram.size(), record);
        ASSERT_TRUE(result == F1PacketAccepted || result == F1PacketRejected);
        if (result == F1PacketRejected) {
            ASSERT_TRUE(SameBytes(record, before));
            ASSERT_EQ(LastF1Frame, lastFrame);
        }
        ASSERT_TRUE(NamesTerminated(record));
    }
}

}  // namespace
