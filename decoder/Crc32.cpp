// CRC-32 of the ZIP format. Where the processor multiplies without carries
// (x86 PCLMULQDQ, checked at run time) long buffers are folded 64 bytes at a
// time, or 256 bytes at a time where it multiplies four pairs in one instruction
// (VPCLMULQDQ on 512-bit registers); everywhere else eight tables fold eight
// bytes per step.
#include "Crc32.h"

#include <array>
#include <cstddef>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QUILLON_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t ReflectedPoly = 0xEDB88320u; // x^32 + x^26 + ... + 1, lowest degree in bit 31
constexpr uint32_t NormalPoly = 0x04C11DB7u;    // the same without x^32, highest degree in bit 31

using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Tables[0] is the classic byte table (entry 1 = 0x77073096); Tables[k][b] is the
// register contribution of byte b followed by k zero bytes.
constexpr TCrcTables MakeCrcTables()
{
    TCrcTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ ReflectedPoly : c >> 1;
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

#ifdef QUILLON_CRC_CLMUL

// ---- Folding with carry-less multiplication
//
// The message is a polynomial whose first bit (bit 0 of the first byte) has the
// highest degree; the raw CRC (register started at 0) is M * x^32 mod P. Starting
// the register at `crc` instead is the same as XORing it into the first 4 bytes.
// A 16-byte block loaded little-endian holds degrees 127 (bit 0) down to 0 (bit
// 127) of its place: its low half A is the top 64 degrees, its high half B the
// bottom 64. Moved D bits further on, A * x^64 + B is congruent mod P to
// A * (x^(D+64) mod P) + B * (x^D mod P), a polynomial of degree 94 at most, which
// is XORed into the block that lies D bits further on. What is left at the end is
// one block congruent to the whole message; its raw CRC, taken with the table,
// is the message's.

// x^n mod P, highest degree in bit 31.
constexpr uint32_t PowerModP(uint32_t n)
{
    uint32_t r = 1; // x^0
    for (uint32_t i = 0; i < n; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ NormalPoly : r << 1;
    return r;
}

// The factor for x^n mod P, placed for PCLMULQDQ: a half A holds degree 63 - i in
// bit i, and the 128-bit product of bits i and j lands in bit m = i + j, which the
// block frame reads as degree 127 - m. Putting degree d of c = x^(n-1) mod P in bit
// 63 - d makes bit j stand for degree 64 - j of c * x, so the product is A * c * x,
// congruent to A * x^n.
constexpr uint64_t FoldFactor(uint32_t n)
{
    const uint32_t c = PowerModP(n - 1);
    uint64_t k = 0;
    for (uint32_t d = 0; d < 32; ++d)
        if (c & (1u << d))
            k |= uint64_t{1} << (63 - d);
    return k;
}

// Factors for moving a block 2048 bits (sixteen blocks), 512 bits (four blocks)
// and 128 bits (one block) on.
constexpr uint64_t Fold2048Top = FoldFactor(2048 + 64);
constexpr uint64_t Fold2048Bottom = FoldFactor(2048);
constexpr uint64_t Fold512Top = FoldFactor(512 + 64);
constexpr uint64_t Fold512Bottom = FoldFactor(512);
constexpr uint64_t Fold128Top = FoldFactor(128 + 64);
constexpr uint64_t Fold128Bottom = FoldFactor(128);

__attribute__((target("pclmul,sse2"))) inline __m128i FoldBlock(__m128i block, __m128i factors, __m128i next)
{
    const __m128i top = _mm_clmulepi64_si128(block, factors, 0x00);    // the block's low half * top factor
    const __m128i bottom = _mm_clmulepi64_si128(block, factors, 0x11); // its high half * bottom factor
    return _mm_xor_si128(_mm_xor_si128(top, bottom), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load128(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Entry: count >= 64. Folds the whole blocks and returns the register after the
// bytes consumed; *used tells how many (a multiple of 16).
__attribute__((target("pclmul,sse2"))) uint32_t CrcFoldBlocks(uint32_t crc, const uint8_t* bytes, size_t count,
                                                              size_t* used)
{
    const __m128i by4 = _mm_set_epi64x(static_cast<long long>(Fold512Bottom), static_cast<long long>(Fold512Top));
    const __m128i by1 = _mm_set_epi64x(static_cast<long long>(Fold128Bottom), static_cast<long long>(Fold128Top));

    __m128i x0 = _mm_xor_si128(Load128(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load128(bytes + 16);
    __m128i x2 = Load128(bytes + 32);
    __m128i x3 = Load128(bytes + 48);
    size_t pos = 64;
    // Four blocks in flight: each folds into the block 64 bytes further on.
    for (; count - pos >= 64; pos += 64) {
        x0 = FoldBlock(x0, by4, Load128(bytes + pos));
        x1 = FoldBlock(x1, by4, Load128(bytes + pos + 16));
        x2 = FoldBlock(x2, by4, Load128(bytes + pos + 32));
        x3 = FoldBlock(x3, by4, Load128(bytes + pos + 48));
    }
    // Down to one block, then one block at a time.
    x1 = FoldBlock(x0, by1, x1);
    x2 = FoldBlock(x1, by1, x2);
    x3 = FoldBlock(x2, by1, x3);
    for (; count - pos >= 16; pos += 16)
        x3 = FoldBlock(x3, by1, Load128(bytes + pos));

    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x3);
    *used = pos;
    return CrcUpdateTable(0, last, 16);
}

bool HasClmul() noexcept
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return has;
}

#define QUILLON_CRC_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse2")))

// Four blocks side by side in a 512-bit register, each folded as FoldBlock does.
QUILLON_CRC_WIDE_TARGET inline __m512i FoldWide(__m512i blocks, __m512i factors, __m512i next)
{
    const __m512i top = _mm512_clmulepi64_epi128(blocks, factors, 0x00);
    const __m512i bottom = _mm512_clmulepi64_epi128(blocks, factors, 0x11);
    return _mm512_ternarylogic_epi64(top, bottom, next, 0x96); // top ^ bottom ^ next
}

QUILLON_CRC_WIDE_TARGET inline __m512i FactorsWide(uint64_t top, uint64_t bottom)
{
    const auto t = static_cast<long long>(top);
    const auto b = static_cast<long long>(bottom);
    return _mm512_set_epi64(b, t, b, t, b, t, b, t);
}

// Entry: count >= 256. The same as CrcFoldBlocks with four registers of four
// blocks in flight, each folding into the one 256 bytes further on; the last
// register's blocks are then folded one into the next, and what is left goes
// on sixteen bytes at a time.
QUILLON_CRC_WIDE_TARGET uint32_t CrcFoldWide(uint32_t crc, const uint8_t* bytes, size_t count, size_t* used)
{
    const __m512i by16 = FactorsWide(Fold2048Top, Fold2048Bottom);
    const __m512i by4 = FactorsWide(Fold512Top, Fold512Bottom);
    const __m128i by1 = _mm_set_epi64x(static_cast<long long>(Fold128Bottom), static_cast<long long>(Fold128Top));

    __m512i x0 =
        _mm512_xor_si512(_mm512_loadu_si512(bytes), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x1 = _mm512_loadu_si512(bytes + 64);
    __m512i x2 = _mm512_loadu_si512(bytes + 128);
    __m512i x3 = _mm512_loadu_si512(bytes + 192);
    size_t pos = 256;
    for (; count - pos >= 256; pos += 256) {
        x0 = FoldWide(x0, by16, _mm512_loadu_si512(bytes + pos));
        x1 = FoldWide(x1, by16, _mm512_loadu_si512(bytes + pos + 64));
        x2 = FoldWide(x2, by16, _mm512_loadu_si512(bytes + pos + 128));
        x3 = FoldWide(x3, by16, _mm512_loadu_si512(bytes + pos + 192));
    }
    x1 = FoldWide(x0, by4, x1);
    x2 = FoldWide(x1, by4, x2);
    x3 = FoldWide(x2, by4, x3);
    for (; count - pos >= 64; pos += 64)
        x3 = FoldWide(x3, by4, _mm512_loadu_si512(bytes + pos));

    uint8_t lanes[64];
    _mm512_storeu_si512(lanes, x3);
    __m128i x = Load128(lanes);
    x = FoldBlock(x, by1, Load128(lanes + 16));
    x = FoldBlock(x, by1, Load128(lanes + 32));
    x = FoldBlock(x, by1, Load128(lanes + 48));
    for (; count - pos >= 16; pos += 16)
        x = FoldBlock(x, by1, Load128(bytes + pos));

    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
    *used = pos;
    return CrcUpdateTable(0, last, 16);
}

bool HasWideClmul() noexcept
{
    static const bool has = HasClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}

#endif

} // namespace

uint32_t CrcUpdateTable(uint32_t crc, const uint8_t* bytes, int32_t count) noexcept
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
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        bytes += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = t[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t CrcUpdate(uint32_t crc, const uint8_t* bytes, int32_t count) noexcept
{
#ifdef QUILLON_CRC_CLMUL
    if (count >= 256 && HasWideClmul()) {
        size_t used = 0;
        crc = CrcFoldWide(crc, bytes, static_cast<size_t>(count), &used);
        return CrcUpdateTable(crc, bytes + used, count - static_cast<int32_t>(used));
    }
    if (count >= 64 && HasClmul()) {
        size_t used = 0;
        crc = CrcFoldBlocks(crc, bytes, static_cast<size_t>(count), &used);
        return CrcUpdateTable(crc, bytes + used, count - static_cast<int32_t>(used));
    }
#endif
    return CrcUpdateTable(crc, bytes, count);
}
