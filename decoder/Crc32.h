// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
#pragma once
#include <cstdint>

// Folds `count` bytes into the register `crc` (not pre- or post-complemented);
// a count of 0 or less leaves it unchanged.
uint32_t CrcUpdate(uint32_t crc, const uint8_t* bytes, int32_t count) noexcept;

// The same with tables only, the way every processor computes it; CrcUpdate uses
// carry-less multiplication instead where the processor has it.
uint32_t CrcUpdateTable(uint32_t crc, const uint8_t* bytes, int32_t count) noexcept;

// The standard CRC-32 of a whole buffer (register starts all ones, result complemented).
inline uint32_t Crc32(const uint8_t* bytes, int32_t count) noexcept
{
    return ~CrcUpdate(0xFFFFFFFFu, bytes, count);
}
