// The InSim byte stream of a hostile or broken game: mostly packets of the kinds the client
// reads, with sizes at and around their own and random contents, sometimes any bytes at all,
// cut into chunks at random places as TCP delivers them. The stream is framed as the client
// frames it, and each whole packet goes to its handler in a heap block of exactly the length its
// size byte gives (at least the 4-byte header), so under AddressSanitizer a handler that reads
// beyond its packet is caught.
// A short pass with a fixed seed runs in every test run; for a long one set
// VORNELUX_FUZZ_ITERATIONS (and VORNELUX_FUZZ_SEED):
//     VORNELUX_FUZZ_ITERATIONS=1000000 build/host/tests/test_games_insim_stream_fuzz
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "games/insim_packets.h"
#include "games/insim_player_table.h"
#include "tests/games/fuzzer.h"
#include "tests/support/test_mutexes.h"

namespace {

// One packet: a type the client reads (or any), a size at or around that type's own (or any
// but 0, which breaks the stream), random contents.
std::vector<uint8_t> Packet(Fuzzer& fuzz) {
    const uint8_t types[] = {InSimTypeVersion, InSimTypeTiny, InSimTypeLap, InSimTypeSplit, InSimTypeMultiCar};
    const size_t length = fuzz.Length({InSimVersionSize, InSimTinySize, 20, 16, 4 + 28, 4 + 28 * 8}, 255);
    std::vector<uint8_t> packet = fuzz.Bytes(std::clamp<size_t>(length, 1, 255));
    packet[0] = static_cast<uint8_t>(packet.size());
    if (packet.size() < 4) return packet;
    packet[1] = fuzz.Below(8) ? types[fuzz.Below(std::size(types))] : static_cast<uint8_t>(fuzz.random());
    if (packet[1] == InSimTypeMultiCar && fuzz.Below(2)) packet[3] = static_cast<uint8_t>(fuzz.Below(10));  // cars
    return packet;
}

TEST(InSimStreamFuzz, FramingAndHandlersStayWithinEachPacket) {
    UseTestMutexes();
    InSimPlayerTable players;
    const InSimSharedState shared{&wConfMutex, &players};
    Fuzzer fuzz;
    std::vector<uint8_t> stream;
    InSimStreamBuffer buffer{};
    for (uint64_t i = 0; i < Iterations; ++i) {
        if (fuzz.Below(64) == 0) {
            std::vector<uint8_t> noise = fuzz.Bytes(fuzz.Below(300));
            stream.insert(stream.end(), noise.begin(), noise.end());
        } else {
            std::vector<uint8_t> packet = Packet(fuzz);
            stream.insert(stream.end(), packet.begin(), packet.end());
        }
        // What one receive delivers: at most the room the buffer has left.
        size_t chunk = std::min<size_t>({stream.size(), 1 + fuzz.Below(600), InSimBufferSize - buffer.Count});
        std::memcpy(buffer.Bytes + buffer.Count, stream.data(), chunk);
        buffer.Count += static_cast<uint32_t>(chunk);
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(chunk));

        InSimFrontState state;
        while ((state = InSimFrontPacket(buffer)) == InSimFrontWhole) {
            uint8_t packet[InSimBufferSize];
            InSimCopyFrontPacket(buffer, packet);
            ASSERT_EQ(std::memcmp(packet, buffer.Bytes, packet[0]), 0);
            // A heap block of the packet's length; at least the header, which the client's
            // packet buffer always holds.
            std::vector<uint8_t> exact(packet, packet + std::max<size_t>(packet[0], InSimTinySize));
            if (exact.size() >= InSimVersionSize && exact[1] == InSimTypeVersion) {
                uint8_t version[InSimVersionSize];
                std::memcpy(version, exact.data(), sizeof version);
                InSimVersionInfo info = ReadInSimVersion(version);
                ASSERT_NE(std::memchr(info.GameVersion, 0, sizeof info.GameVersion), nullptr);
            }
            IsInSimKeepAlive(exact.data());
            ASSERT_TRUE(InSimHandlePacket(shared, exact.data()));
            uint32_t before = buffer.Count;
            InSimDropFrontPacket(buffer);
            ASSERT_EQ(buffer.Count, before - packet[0]);
        }
        ASSERT_LE(buffer.Count, InSimBufferSize);
        if (state == InSimFrontBroken) {  // the client closes the connection and starts afresh
            buffer = InSimStreamBuffer{};
            stream.clear();
        } else {
            ASSERT_LT(buffer.Count, InSimBufferSize) << "a full buffer always holds a whole packet";
        }
    }
}

}  // namespace
