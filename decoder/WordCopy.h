// Moving bytes eight at a time, for the fast inflate loops (window and memory).
#pragma once
#include <algorithm>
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

// The end of a match from `distance` 2 to 7 bytes back, `length` bytes to out..end:
// bytes one by one until the pattern repeats at a multiple of the period that is 8
// or more, then 8-byte pieces from there, which may write up to 7 bytes past end.
inline void CopyShortPeriod(uint8_t* out, uint8_t* end, uint32_t length, uint32_t distance) noexcept
{
    const uint8_t* src = out - distance;
    constexpr uint8_t periods[8] = {0, 0, 8, 9, 8, 10, 12, 14}; // the first multiple of 8 or more
    const uint32_t period = periods[distance];
    const uint8_t* const head = out + std::min(length, period);
    while (out < head)
        *out++ = *src++;
    src = out - period;
    while (out < end) {
        Copy8(out, src);
        out += 8;
        src += 8;
    }
}
