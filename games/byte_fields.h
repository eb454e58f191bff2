// Reading little-endian fields out of telemetry that another process wrote: a shared-memory
// block copied into a fixed local image, or a datagram of whatever length arrived. Nothing
// here ever reads outside the bytes it was given.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "app/log.h"

static_assert(std::endian::native == std::endian::little,
              "telemetry fields are little-endian and copied as they are");

// A debug line for a block or datagram too short for the layout it claims to have; such input
// can arrive many times a second, so it is logged only at the debug level.
inline void LogTooShort(const char* what, size_t size) {
    LogLine(6, "DEBUG: %s of %u bytes is too short, not read", what, static_cast<unsigned>(size));
}

// A fixed-size local image of a block; its fields are read at offsets checked when compiling.
template <size_t Size>
using BlockImage = std::array<uint8_t, Size>;

// Copies the first Size bytes of a block into the image; false (image untouched) when the
// block is shorter.
template <size_t Size>
bool CopyBlockImage(const uint8_t* bytes, size_t size, BlockImage<Size>& image) {
    if (bytes == nullptr || size < Size) return false;
    std::memcpy(image.data(), bytes, Size);
    return true;
}

template <typename T, size_t Offset, size_t Size>
T BlockField(const BlockImage<Size>& image) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(Offset + sizeof(T) <= Size, "field lies beyond the block");
    T value;
    std::memcpy(&value, image.data() + Offset, sizeof value);
    return value;
}

// For fields picked from a table at run time: a field beyond the image reads as zero.
template <typename T, size_t Size>
T BlockFieldAt(const BlockImage<Size>& image, size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    if (offset <= Size && sizeof(T) <= Size - offset)
        std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

// A datagram (or a part of one) whose length is known only when it arrives: every read is
// checked against that length and yields nothing when the field does not lie within it.
struct ByteFields {
    const uint8_t* Bytes = nullptr;
    size_t Length = 0;

    bool Holds(size_t offset, size_t count) const {
        return Bytes != nullptr && offset <= Length && count <= Length - offset;
    }

    // The count bytes from offset as a view of their own; empty when they do not all lie
    // within this one.
    ByteFields Slice(size_t offset, size_t count) const {
        if (!Holds(offset, count)) return {};
        return {Bytes + offset, count};
    }

    template <typename T>
    std::optional<T> Get(size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Holds(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, Bytes + offset, sizeof value);
        return value;
    }

    std::optional<float> F32(size_t offset) const { return Get<float>(offset); }
    std::optional<uint8_t> U8(size_t offset) const { return Get<uint8_t>(offset); }
    std::optional<int8_t> S8(size_t offset) const { return Get<int8_t>(offset); }
    std::optional<uint16_t> U16(size_t offset) const { return Get<uint16_t>(offset); }
    std::optional<uint32_t> U32(size_t offset) const { return Get<uint32_t>(offset); }
    std::optional<int32_t> S32(size_t offset) const { return Get<int32_t>(offset); }
    std::optional<uint64_t> U64(size_t offset) const { return Get<uint64_t>(offset); }
};

// Copies a name of at most Count bytes (it ends at its first zero byte) into the start of a
// text field, fills the rest of those Count bytes with zeros and puts a terminator right after
// them, so that a name filling all Count bytes is still a terminated text. Bytes of the field
// beyond that keep what they held.
template <size_t Count, size_t FieldSize>
void CopyNameIntoField(char (&field)[FieldSize], const uint8_t* name) {
    static_assert(Count < FieldSize, "the terminator must fit behind the name");
    const void* end = std::memchr(name, 0, Count);
    size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - name) : Count;
    std::memcpy(field, name, length);
    std::memset(field + length, 0, Count + 1 - length);
}

// The name of at most Count bytes at Offset of a block image, copied as above.
template <size_t Offset, size_t Count, size_t Size, size_t FieldSize>
void CopyBlockName(const BlockImage<Size>& image, char (&field)[FieldSize]) {
    static_assert(Offset + Count <= Size, "name lies beyond the block");
    CopyNameIntoField<Count>(field, image.data() + Offset);
}

// Game counts such as "gear + 1" taken from outside bytes: wraps instead of overflowing.
inline int32_t AddWrapping(int32_t value, int32_t add) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(add));
}

// Float to integer without undefined behaviour: NaN gives 0, values beyond the type's range
// give its nearest end, everything else truncates towards zero.
inline int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}

inline uint32_t TruncateToUInt32(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}
