// Byte images of blocks and datagrams for the decoder tests. The bytes live in a heap block of
// exactly the image's size, so AddressSanitizer reports any read beyond its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shared/telemetry_record.h"

struct PacketBytes {
    std::vector<uint8_t> Bytes;

    explicit PacketBytes(size_t size) : Bytes(size) {}

    template <typename T>
    PacketBytes& Put(size_t offset, T value) {
        Check(offset, sizeof value);
        std::memcpy(Bytes.data() + offset, &value, sizeof value);
        return *this;
    }

    PacketBytes& PutText(size_t offset, const char* text, size_t count) {
        Check(offset, count);
        std::memset(Bytes.data() + offset, 0, count);
        std::memcpy(Bytes.data() + offset, text, strnlen(text, count));
        return *this;
    }

    const uint8_t* data() const { return Bytes.data(); }
    size_t size() const { return Bytes.size(); }

    // The first `length` bytes as an image of their own (a truncated datagram).
    PacketBytes Truncated(size_t length) const {
        PacketBytes copy(length);
        size_t kept = length < Bytes.size() ? length : Bytes.size();
        if (kept > 0) std::memcpy(copy.Bytes.data(), Bytes.data(), kept);
        return copy;
    }

private:
    void Check(size_t offset, size_t count) const {
        if (offset + count > Bytes.size()) {
            std::fprintf(stderr, "test image: %zu bytes at %zu lie beyond its %zu\n", count, offset,
                         Bytes.size());
            std::abort();
        }
    }
};

// A record whose every byte is 0x55, so that a field a decoder must not touch is seen to keep
// its value (floats read as 1.46e13, integers as 0x55555555).
// Its texts are terminated in their last byte, so they can be read as texts.
inline TelemetryRecord PrefilledRecord() {
    TelemetryRecord record;
    std::memset(&record, 0x55, sizeof record);
    for (char* text : {record.Reserved5, record.DriverName, record.TrackName, record.Reserved785,
                       record.VehicleName})
        text[TelemetryNameLength - 1] = '\0';
    return record;
}

inline bool SameBytes(const TelemetryRecord& a, const TelemetryRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
