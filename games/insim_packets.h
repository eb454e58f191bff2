// The InSim packets this program speaks with Live for Speed (protocol version 5) and the framing
// of the TCP byte stream into them. Every packet starts with a u8 size (its whole length in
// bytes) and a u8 type; multi-byte values are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t InSimBufferSize = 512;
constexpr uint16_t InSimSupportedVersion = 5;

enum InSimPacketType : uint8_t {
    InSimTypeInit = 1,
    InSimTypeVersion = 2,
    InSimTypeTiny = 3,  // keep-alive, its reply and the close, by the byte at 3
    InSimTypeLap = 24,
    InSimTypeSplit = 25,
    InSimTypeMultiCar = 38,
};

constexpr size_t InSimInitSize = 44;
constexpr size_t InSimTinySize = 4;
constexpr size_t InSimVersionSize = 20;
constexpr size_t InSimPasswordSize = 16;  // at most 15 characters, zero-padded
constexpr size_t InSimProgramNameSize = 16;
constexpr const char* InSimProgramName = "Vornelux 2.6g";

using InSimInitPacket = std::array<uint8_t, InSimInitSize>;
using InSimTinyPacket = std::array<uint8_t, InSimTinySize>;

// Asks for a version packet in reply, multi-car packets every 250 ms and local mode.
InSimInitPacket BuildInSimInitPacket(const char (&password)[InSimPasswordSize]);

constexpr InSimTinyPacket InSimKeepAliveReply{4, InSimTypeTiny, 0, 0};
constexpr InSimTinyPacket InSimClosePacket{4, InSimTypeTiny, 0, 2};

// The game's keep-alive: a tiny packet whose byte 3 is 0. `packet` holds at least its size.
bool IsInSimKeepAlive(const uint8_t* packet);

// What a version packet tells: the game's version text (at most 8 characters) and the InSim
// version it speaks.
struct InSimVersionInfo {
    char GameVersion[9];
    uint16_t InSimVersion;
};
InSimVersionInfo ReadInSimVersion(const uint8_t (&packet)[InSimVersionSize]);

// Bytes received and not yet consumed; packets lie back to back from the start.
struct InSimStreamBuffer {
    uint8_t Bytes[InSimBufferSize];
    uint32_t Count;
};

enum InSimFrontState {
    InSimFrontWhole,    // the front packet has arrived whole
    InSimFrontPartial,  // more bytes are needed (also: the buffer is empty)
    InSimFrontBroken,   // its size byte is 0: the stream can't be cut any further
};

InSimFrontState InSimFrontPacket(const InSimStreamBuffer& buffer);
// Removes a whole front packet: the rest moves to the front and the freed tail is zeroed.
void InSimDropFrontPacket(InSimStreamBuffer& buffer);
// Copies the whole front packet into `packet`; the bytes beyond its size read as zero.
void InSimCopyFrontPacket(const InSimStreamBuffer& buffer, uint8_t (&packet)[InSimBufferSize]);
