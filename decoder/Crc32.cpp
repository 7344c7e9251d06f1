// CRC-32 by slicing: eight tables let the loop fold eight bytes per step.
#include "Crc32.h"

#include <array>
#include <cstring>

namespace {

using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Tables[0] is the classic byte table (entry 1 = 0x77073096); Tables[k][b] is the
// register contribution of byte b followed by k zero bytes.
constexpr TCrcTables MakeCrcTables()
{
    TCrcTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b)
        for (int k = 1; k < 8; ++k)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr TCrcTables CrcTables = MakeCrcTables();
static_assert(CrcTables[0][1] == 0x77073096u);

inline uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

uint32_t CrcUpdate(uint32_t crc, const uint8_t* bytes, int32_t count) noexcept
{
    if (count <= 0)
        return crc;
    const auto& t = CrcTables;
    size_t n = static_cast<size_t>(count);
    // Entry: n bytes left. Each round folds 8 bytes: the first four meet the
    // register, the last four are independent lookups.
    while (n >= 8) {
        const uint32_t lo = LoadLe32(bytes) ^ crc;
        const uint32_t hi = LoadLe32(bytes + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        bytes += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = t[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}
