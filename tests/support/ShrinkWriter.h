// Test-only shrink writer (method 1): LZW with codes of 9 to 13 bits, the escape
// code 256 followed by 1 (codes one bit wider) or 2 (free the table's leaves).
#pragma once
#include <cstdint>
#include <vector>

namespace ziptest {

struct TShrinkOptions {
    // Free the leaves after every this many codes as well (0: only when the table is full).
    uint32_t ClearEvery = 0;
    // Free the leaves once every code up to LastCode is defined. When false the
    // table stays full and later strings are sent with the codes it holds.
    bool ClearWhenFull = true;
    // The last code the table may define: 8191, the largest a 13-bit code can
    // name, or 8192, which a reader defines but can never be sent.
    uint32_t LastCode = 8191;
    // Widen the codes to 13 bits right after the first code.
    bool StartWide = false;
};

// Shrinks `plain`. An empty input gives no bytes at all.
std::vector<uint8_t> Shrink(const std::vector<uint8_t>& plain, const TShrinkOptions& options = {});

} // namespace ziptest
