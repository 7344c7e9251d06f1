// The fast loops of inflate: symbols decoded with a 64-bit bit buffer refilled
// eight bytes at a time, and stored bytes moved in one piece. They run only where
// the plain decoder would neither refill its input nor flush its window, and they
// leave the decoder state exactly as the plain decoder would have.
#include "Inflate.h"

#include "WordCopy.h"
#include "ZipResult.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

inline void Store8(uint8_t* dst, uint64_t v) noexcept
{
    std::memcpy(dst, &v, sizeof v);
}

// Copies `length` bytes upwards, one byte after the other as far as the result
// shows: where the source overlaps the destination from behind, the pattern
// repeats. The source may also lie ahead of the destination. Writes nothing
// outside the destination.
inline void CopyUpwards(uint8_t* dst, const uint8_t* src, uint32_t length) noexcept
{
    if (src > dst || dst - src >= 8) {
        // Each 8-byte piece is read before it is written, and no piece reads a
        // byte that an earlier piece of this copy wrote.
        for (; length >= 8; length -= 8, dst += 8, src += 8)
            Copy8(dst, src);
    }
    for (; length > 0; --length)
        *dst++ = *src++;
}

// Copies a match of `length` bytes from `distance` bytes back, both within the
// window, in 8-byte pieces that may write up to 7 bytes past the end; the caller
// saves and restores those. Same result as a byte-by-byte copy.
inline void CopyMatchOvershooting(uint8_t* out, uint32_t length, uint32_t distance) noexcept
{
    uint8_t* const end = out + length;
    const uint8_t* src = out - distance;
    if (distance >= 8) {
        // A piece reads only bytes at least 8 before the ones it writes: all final.
        do {
            Copy8(out, src);
            out += 8;
            src += 8;
        } while (out < end);
    } else if (distance == 1) {
        const uint64_t run = 0x0101010101010101ull * *src;
        do {
            Store8(out, run);
            out += 8;
        } while (out < end);
    } else {
        CopyShortPeriod(out, end, distance);
    }
}

// The stream bits from bit `at` of the buffer up to bit `pulled` (a multiple of 8,
// at most 63 bits after `at`), the first in bit 0.
uint64_t BitsFrom(const uint8_t* buffer, int64_t at, int64_t pulled) noexcept
{
    uint64_t bits = 0;
    for (int64_t byte = at / 8, shift = 0; byte < pulled / 8; ++byte, shift += 8)
        bits |= static_cast<uint64_t>(buffer[byte]) << shift;
    return bits >> (at % 8);
}

} // namespace

// The bit buffer: `bits` holds `count` unread bits, the next in bit 0; the bits
// above them are the stream's following bits or zeros, so ORing in a fresh
// 8-byte load at bit `count` is always right. A refill tops `count` up to 56..63,
// enough for a whole symbol (at most 15 + 5 length bits and 15 + 14 distance
// bits; deflate64's long lengths, with 16 extra bits, are left to the plain
// decoder), or for three literals (at most 15 bits each).
//
// Handing the state back: the plain decoder takes a byte only when a lookup asks
// for bits it does not hold, so the bytes it has taken are those up to the
// furthest bit any of its lookups asked for. Lookups ask for the root width of
// a table, or for a sub-table's width after the bits of the levels above.
// Positions below count bits from the start of InputBuffer; the bits loaded so
// far end at 8 * (in - buffer) and the next unread one is `count` bits before
// that. Root lookups of the literal/length table move forward with every symbol,
// so only the last decoded symbol's one counts (from countAtSymbol); the others
// are kept in `furthest`.
template <bool Deflate64>
int32_t InflateCodesFast(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                         uint32_t distBits) noexcept
{
    constexpr uint32_t WindowBytes = InflateWindowSize<Deflate64>;
    const uint8_t* const buffer = s.InputBuffer;
    const uint8_t* in = buffer + s.InputIndex;
    // The last position from which 8 bytes of this block can be loaded.
    const uint8_t* const inLimit = buffer + s.InputLast + 1 - FastInputMargin;
    uint8_t* const window = s.Window;
    uint8_t* out = window + s.WindowIndex;
    uint8_t* const outLimit = window + WindowBytes - FastWindowRoom;
    uint64_t bits = s.BitBuffer;
    uint32_t count = s.BitCount;
    const uint64_t litMask = BitMasks[litBits];
    const uint64_t distMask = BitMasks[distBits];
    int64_t furthest = 8 * static_cast<int64_t>(s.InputIndex); // the plain decoder holds these bytes already
    uint32_t countAtSymbol = litBits; // count at the last decoded symbol's root lookup; before any, it adds nothing

    // Entry: InflateFastReady. Each round: refill, then up to three literals or one
    // other symbol. Exit: at the end of the block (0), at corrupt data (-4), or
    // paused before a symbol for which the input or the window room may not suffice.
    int32_t rc = InflateFastPaused;
    bool longLength = false; // paused before a long length, whose code is consumed already
    while (in <= inLimit && out < outLimit) {
        bits |= LoadLe64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        // ---- Literals: the common case, up to three per refill
        const THuffEntry* e = &litTable[bits & litMask];
        if (e->Op == HuffOpLiteral) {
            countAtSymbol = count;
            bits >>= e->Bits;
            count -= e->Bits;
            *out++ = static_cast<uint8_t>(e->Value);
            e = &litTable[bits & litMask];
            if (e->Op != HuffOpLiteral)
                continue; // looked at again after the next refill
            countAtSymbol = count;
            bits >>= e->Bits;
            count -= e->Bits;
            *out++ = static_cast<uint8_t>(e->Value);
            e = &litTable[bits & litMask];
            if (e->Op != HuffOpLiteral)
                continue;
            countAtSymbol = count;
            bits >>= e->Bits;
            count -= e->Bits;
            *out++ = static_cast<uint8_t>(e->Value);
            continue;
        }

        // ---- Any other literal/length symbol
        countAtSymbol = count;
        const int64_t pulled = 8 * (in - buffer); // fixed until the next refill
        while (e->Op > HuffOpLiteral) {
            if (e->Op > HuffOpLastLink) [[unlikely]]
                break;
            bits >>= e->Bits;
            count -= e->Bits;
            const uint32_t subBits = e->Op - 16u;
            furthest = std::max(furthest, pulled - count + subBits);
            e = &e->Next[bits & BitMasks[subBits]];
        }
        if (e->Op > HuffOpLastLink) [[unlikely]] {
            if (!Deflate64 || e->Op == HuffOpInvalid) {
                rc = ZipErrData;
                break;
            }
            longLength = true;
            break;
        }
        bits >>= e->Bits;
        count -= e->Bits;
        if (e->Op == HuffOpLiteral) {
            *out++ = static_cast<uint8_t>(e->Value);
            continue;
        }
        if (e->Op == HuffOpEndOfBlock) {
            rc = 0;
            break;
        }

        // ---- Length, then distance
        const uint32_t length = e->Value + static_cast<uint32_t>(bits & BitMasks[e->Op]);
        bits >>= e->Op;
        count -= e->Op;
        if (!distTable) [[unlikely]] {
            rc = ZipErrData;
            break;
        }
        furthest = std::max(furthest, pulled - count + distBits);
        e = &distTable[bits & distMask];
        while (e->Op > HuffOpLiteral) {
            if (e->Op == HuffOpInvalid) [[unlikely]]
                break;
            bits >>= e->Bits;
            count -= e->Bits;
            const uint32_t subBits = e->Op - 16u;
            furthest = std::max(furthest, pulled - count + subBits);
            e = &e->Next[bits & BitMasks[subBits]];
        }
        if (e->Op == HuffOpInvalid) [[unlikely]] {
            rc = ZipErrData;
            break;
        }
        bits >>= e->Bits;
        count -= e->Bits;
        const uint32_t distance = e->Value + static_cast<uint32_t>(bits & BitMasks[e->Op]); // 1..WindowBytes
        bits >>= e->Op;
        count -= e->Op;

        // ---- Copy: the match and 8 bytes after it lie before the window end
        if (distance <= static_cast<uint32_t>(out - window)) {
            // The 8 bytes after the match are older output that later matches may
            // still read (up to a window back): keep them across the overshoot.
            uint8_t saved[8];
            std::memcpy(saved, out + length, 8);
            CopyMatchOvershooting(out, length, distance);
            std::memcpy(out + length, saved, 8);
        } else if (distance < WindowBytes) {
            // The source starts behind the window's start, at the far end of the
            // window (bytes of the previous round, or zeros), and may wrap to its start.
            const uint32_t from = static_cast<uint32_t>(out - window) + WindowBytes - distance;
            const uint32_t first = std::min(length, WindowBytes - from);
            CopyUpwards(out, window + from, first);
            CopyUpwards(out + first, window, length - first);
        }
        // A distance of a whole window reads each byte from its own place: nothing moves.
        out += length;
    }

    // Hand the state back as the plain decoder would have left it.
    const int64_t pulled = 8 * (in - buffer);
    if (longLength) {
        // Before deflate64's long length: back to the symbol's first bit, for the plain decoder.
        count = countAtSymbol;
        bits = BitsFrom(buffer, pulled - count, pulled);
    }
    const int64_t consumed = pulled - count;
    furthest = std::max({furthest, pulled - countAtSymbol + litBits, consumed});
    const int64_t taken = (furthest + 7) / 8;
    s.InputIndex = static_cast<int32_t>(taken);
    s.BitCount = static_cast<uint32_t>(8 * taken - consumed);
    s.BitBuffer = static_cast<uint32_t>(bits & ((uint64_t{1} << s.BitCount) - 1));
    s.WindowIndex = static_cast<uint32_t>(out - window);
    return rc;
}

template int32_t InflateCodesFast<false>(TDecoderState&, const THuffEntry*, const THuffEntry*, uint32_t,
                                         uint32_t) noexcept;
template int32_t InflateCodesFast<true>(TDecoderState&, const THuffEntry*, const THuffEntry*, uint32_t,
                                        uint32_t) noexcept;

uint32_t CopyStoredBytesFast(TDecoderState& s, uint32_t length, uint32_t windowBytes) noexcept
{
    const auto available = static_cast<uint32_t>(std::max(s.InputLast - s.InputIndex + 1, 0));
    const uint32_t n = std::min({length, available, windowBytes - 1 - s.WindowIndex});
    std::memcpy(s.Window + s.WindowIndex, s.InputBuffer + s.InputIndex, n);
    s.InputIndex += static_cast<int32_t>(n);
    s.WindowIndex += n;
    return n;
}
