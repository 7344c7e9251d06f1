// Reads little-endian fields from a record held in memory.
#pragma once
#include <cstddef>
#include <cstdint>

// A zip64 size or offset above this is damage (no stream is that long); clamping
// every one read to it keeps sums and products of sizes (bit counts) inside 64 bits.
constexpr uint64_t MaxZip64Value = uint64_t{1} << 56;

class TLeCursor {
public:
    explicit TLeCursor(const uint8_t* bytes) : At(bytes) {}

    uint16_t U16()
    {
        const uint16_t v = static_cast<uint16_t>(At[0] | At[1] << 8);
        At += 2;
        return v;
    }

    uint32_t U32()
    {
        const uint32_t v = static_cast<uint32_t>(At[0]) | static_cast<uint32_t>(At[1]) << 8 |
                           static_cast<uint32_t>(At[2]) << 16 | static_cast<uint32_t>(At[3]) << 24;
        At += 4;
        return v;
    }

    uint64_t U64()
    {
        const uint64_t low = U32();
        return static_cast<uint64_t>(U32()) << 32 | low;
    }

    void Skip(size_t n) { At += n; }

private:
    const uint8_t* At;
};
