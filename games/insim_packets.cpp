#include "games/insim_packets.h"

#include <cstring>

namespace {

constexpr uint16_t InitFlags = 0x24;  // local mode, multi-car packets
constexpr uint16_t MultiCarIntervalMs = 250;
constexpr size_t PasswordOffset = 12;
constexpr size_t ProgramNameOffset = 28;
constexpr size_t VersionTextOffset = 4;
constexpr size_t VersionTextLength = 8;
constexpr size_t InSimVersionOffset = 18;

void PutU16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

InSimInitPacket BuildInSimInitPacket(const char (&password)[InSimPasswordSize]) {
    InSimInitPacket packet{};
    packet[0] = InSimInitSize;
    packet[1] = InSimTypeInit;
    packet[2] = 1;  // a version packet is wanted in reply
    PutU16(&packet[6], InitFlags);
    PutU16(&packet[10], MultiCarIntervalMs);
    std::memcpy(&packet[PasswordOffset], password, InSimPasswordSize - 1);  // the last byte stays 0
    std::memcpy(&packet[ProgramNameOffset], InSimProgramName, std::strlen(InSimProgramName));
    static_assert(ProgramNameOffset + InSimProgramNameSize == InSimInitSize);
    return packet;
}

bool IsInSimKeepAlive(const uint8_t* packet) {
    return packet[0] >= InSimTinySize && packet[1] == InSimTypeTiny && packet[3] == 0;
}

InSimVersionInfo ReadInSimVersion(const uint8_t (&packet)[InSimVersionSize]) {
    InSimVersionInfo info{};
    std::memcpy(info.GameVersion, &packet[VersionTextOffset], VersionTextLength);
    info.InSimVersion = static_cast<uint16_t>(packet[InSimVersionOffset] | packet[InSimVersionOffset + 1] << 8);
    return info;
}

InSimFrontState InSimFrontPacket(const InSimStreamBuffer& buffer) {
    if (buffer.Count == 0) return InSimFrontPartial;
    uint8_t size = buffer.Bytes[0];
    if (size == 0) return InSimFrontBroken;
    return buffer.Count >= size ? InSimFrontWhole : InSimFrontPartial;
}

void InSimDropFrontPacket(InSimStreamBuffer& buffer) {
    if (InSimFrontPacket(buffer) != InSimFrontWhole) return;
    uint32_t size = buffer.Bytes[0];
    uint32_t rest = buffer.Count - size;
    std::memmove(buffer.Bytes, buffer.Bytes + size, rest);
    std::memset(buffer.Bytes + rest, 0, size);
    buffer.Count = rest;
}

void InSimCopyFrontPacket(const InSimStreamBuffer& buffer, uint8_t (&packet)[InSimBufferSize]) {
    size_t size = InSimFrontPacket(buffer) == InSimFrontWhole ? buffer.Bytes[0] : 0;
    std::memcpy(packet, buffer.Bytes, size);
    std::memset(packet + size, 0, InSimBufferSize - size);
}
