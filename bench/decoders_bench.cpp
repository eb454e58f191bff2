// Time of one decode per telemetry source, on a typical block or datagram. A decoder runs once
// per sample on the reader's thread, before the engine; it should stay far below a microsecond.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "games/f1_packets.h"
#include "games/game_table.h"
#include "games/game_udp_decoder.h"
#include "games/outgauge_decoder.h"
#include "games/shared_memory_decoders.h"
#include "shared/kart_block.h"

namespace {

TelemetryRecord Sink;

template <typename Decode>
void Time(const char* name, Decode decode) {
    constexpr int rounds = 200000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) decode();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-34s %8.1f ns\n", name, elapsed.count() / rounds);
}

std::vector<uint8_t> Block(size_t size) {
    std::vector<uint8_t> block(size, 0);
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(i * 7);
    return block;
}

void TimeSharedMemory(const char* name, uint32_t id, size_t size) {
    std::vector<uint8_t> block = Block(size);
    Time(name, [&] { DecodeSharedMemoryBlock(id, block.data(), block.size(), Sink); });
}

void TimeUdp(const char* name, uint32_t id, std::vector<uint8_t> datagram) {
    Time(name, [&] { DecodeGameUdpPacket(id, datagram.data(), datagram.size(), Sink); });
}

// An F1 packet of the given kind whose frame is 0, so every round is accepted.
std::vector<uint8_t> F1Packet(uint8_t id, size_t length) {
    std::vector<uint8_t> datagram = Block(length);
    std::memset(datagram.data(), 0, 24);
    datagram[5] = id;
    datagram[22] = 3;
    return datagram;
}

}  // namespace

int main() {
    TimeSharedMemory("rFactor block", GameIdRFactorPro, 4096);
    TimeSharedMemory("SimBin block", 13, 4096);
    TimeSharedMemory("X-Motor Racing block", 47, 4096);
    TimeSharedMemory("SCS block", GameIdEuroTruck2, 4096);
    std::vector<uint8_t> kart = Block(4096);
    int32_t live = KartStateTelemetry;
    std::memcpy(kart.data() + 4, &live, sizeof live);
    Time("Kart Racing Pro block",
         [&] { DecodeSharedMemoryBlock(GameIdKartRacingPro, kart.data(), kart.size(), Sink); });
    std::vector<uint8_t> outGauge = Block(OutGaugePacketWithIdSize);
    Time("OutGauge datagram", [&] { DecodeOutGaugePacket(outGauge.data(), outGauge.size(), Sink); });
    TimeUdp("Forza Horizon 4 datagram", GameIdForzaHorizon4, Block(324));
    TimeUdp("Codemasters 264-byte datagram", 21, Block(264));
    TimeUdp("Codemasters 1289-byte datagram", 35, Block(1289));
    TimeUdp("F1 2021 car telemetry packet", GameIdF12021, F1Packet(6, 1347));
    TimeUdp("F1 2021 car status packet", GameIdF12021, F1Packet(7, 1058));
    TimeUdp("F1 2019 lap data packet", GameIdF12019, F1Packet(2, 843));
    return 0;
}
