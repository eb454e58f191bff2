// A host record as the game lays it out: a buffer of exactly the given size, filled field by
// field at byte offsets written in the test from the host's published layout (never through
// the plug-in's own declarations, which the test is meant to check).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ByteRecord {
    explicit ByteRecord(size_t size, unsigned char fill = 0) : bytes(size, fill) {}

    template <typename T>
    ByteRecord& Put(size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    ByteRecord& PutBytes(size_t offset, const void* source, size_t count) {
        std::memcpy(bytes.data() + offset, source, count);
        return *this;
    }
    ByteRecord& PutText(size_t offset, const std::string& text) {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
        return *this;
    }
    template <typename T>
    T Get(size_t offset) const {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    unsigned char* data() { return bytes.data(); }
    const unsigned char* data() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }

    std::vector<unsigned char> bytes;
};

// The bytes a value has in a block, for comparing a block's bytes at an offset.
template <typename T>
std::vector<unsigned char> BytesOf(T value) {
    std::vector<unsigned char> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline std::vector<unsigned char> BytesAt(const void* block, size_t offset, size_t count) {
    const auto* start = static_cast<const unsigned char*>(block) + offset;
    return std::vector<unsigned char>(start, start + count);
}
