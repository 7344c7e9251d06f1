// Moving bytes eight at a time, for the fast inflate loops (window and memory).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// Eight bytes at p as a little-endian number.
inline uint64_t LoadLe64(const uint8_t* p) noexcept
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

inline void Copy8(uint8_t* dst, const uint8_t* src) noexcept
{
    uint64_t v;
    std::memcpy(&v, src, sizeof v);
    std::memcpy(dst, &v, sizeof v);
}

// Eight bytes at p from a little-endian number.
inline void StoreLe64(uint8_t* p, uint64_t v) noexcept
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// A match from `distance` 2 to 7 bytes back, out..end, in 8-byte pieces that may
// write up to 7 bytes past end. The repeating pattern is built in a register
// from the `distance` bytes before out (the load also reads up to 7 bytes from
// out on, which the first piece writes, and ignores them); each next piece is
// the same pattern moved on by 8 mod distance bytes. No piece waits for the
// bytes that the piece before it stored.
inline void CopyShortPeriod(uint8_t* out, uint8_t* end, uint32_t distance) noexcept
{
    const uint32_t periodBits = 8 * distance;
    uint64_t pattern = LoadLe64(out - distance) & ((uint64_t{1} << periodBits) - 1);
    for (uint32_t shift = periodBits; shift < 64; shift *= 2)
        pattern |= pattern << shift;
    const uint32_t stepBits = 8 * (8 % distance);
    do {
        StoreLe64(out, pattern);
        out += 8;
        pattern = pattern >> stepBits | pattern << (periodBits - stepBits);
    } while (out < end);
}
