// Unshrink (method 1): LZW with codes growing from 9 to 13 bits, an escape code
// that widens the codes or frees the table's leaves, and a 767-byte output buffer.
#include "DecoderState.h"
#include "WordBits.h"
#include "WordCopy.h"
#include "ZipResult.h"

#include <algorithm>
#include <new>

namespace {

// Work area layout, offsets from its start (48640 bytes in all).
//   PrefixTable  0      31744  int32 per code 257..8192: prefix code when defined,
//                              minus the next free code when free
//   SuffixTable  31744  7936   last byte of each code's string
//   DecodeStack  39680  8193   a string's bytes, filled downwards from index 8192
//   UnshrinkOut  47873  767    output buffer
constexpr uint32_t FirstTableCode = 257;
constexpr uint32_t LastTableCode = 8192;
constexpr uint32_t TableCodes = LastTableCode - FirstTableCode + 1; // 7936
constexpr uint32_t PrefixOffset = 0;
constexpr uint32_t SuffixOffset = PrefixOffset + TableCodes * sizeof(int32_t);
constexpr uint32_t StackOffset = SuffixOffset + TableCodes;
constexpr uint32_t StackTop = 8192; // index of the stack's first (deepest) byte
constexpr uint32_t OutOffset = StackOffset + StackTop + 1;
constexpr uint32_t UnshrinkOutSize = 767;
static_assert(OutOffset + UnshrinkOutSize == UnshrinkWorkAreaSize);
static_assert(SuffixOffset == 31744 && StackOffset == 39680 && OutOffset == 47873);

constexpr uint32_t EscapeCode = 256;
constexpr uint32_t EscapeWiden = 1;        // sub-code: codes become one bit wider
constexpr uint32_t EscapePartialClear = 2; // sub-code: free the leaf codes
constexpr uint32_t FirstCodeSize = 9;
constexpr uint32_t LastCodeSize = 13;
constexpr int32_t MarkBit = 0x8000; // bit 15 of a link: a free code named as a prefix loses it in a partial clear

struct TUnshrink {
    TDecoderState& S;
    int32_t* PrefixTable; // index code - 257
    uint8_t* SuffixTable; // index code - 257
    uint8_t* DecodeStack; // indices 0..8192
    uint8_t* UnshrinkOut;
    uint32_t OutFill = 0;
    uint32_t FreeHead = FirstTableCode; // first free code; above 8192 when the table is full

    explicit TUnshrink(TDecoderState& s) noexcept
        // the prefix entries are int32 objects living in the byte work area
        : S(s), PrefixTable(new (s.Window + PrefixOffset) int32_t[TableCodes]), SuffixTable(s.Window + SuffixOffset),
          DecodeStack(s.Window + StackOffset), UnshrinkOut(s.Window + OutOffset)
    {
    }

    int32_t& Prefix(uint32_t code) noexcept { return PrefixTable[code - FirstTableCode]; }
    uint8_t& Suffix(uint32_t code) noexcept { return SuffixTable[code - FirstTableCode]; }

    // Writes the buffered bytes and folds them into Crc whatever the write did.
    bool UnshrinkFlush() noexcept
    {
        const auto n = static_cast<uint32_t>(OutFill);
        OutFill = 0;
        return S.PutOutput(UnshrinkOut, n);
    }

    bool UnshrinkPutByte(uint8_t b) noexcept
    {
        UnshrinkOut[OutFill++] = b;
        return OutFill < UnshrinkOutSize || UnshrinkFlush();
    }

    // Appends DecodeStack[from..8192] (the order in which the string reads).
    bool PutStacked(uint32_t from) noexcept
    {
        // a short string with room to spare: two words (the second may read past
        // the stack into the buffer and write past the string, never past the buffer)
        if (StackTop + 1 - from <= 16 && OutFill + 16 <= UnshrinkOutSize) [[likely]] {
            Copy8(UnshrinkOut + OutFill, DecodeStack + from);
            Copy8(UnshrinkOut + OutFill + 8, DecodeStack + from + 8);
            OutFill += StackTop + 1 - from;
            return OutFill < UnshrinkOutSize || UnshrinkFlush();
        }
        while (from <= StackTop) {
            uint32_t n = UnshrinkOutSize - OutFill; // room left in the buffer
            if (n > StackTop + 1 - from)
                n = StackTop + 1 - from;
            std::copy(DecodeStack + from, DecodeStack + from + n, UnshrinkOut + OutFill);
            OutFill += n;
            from += n;
            if (OutFill == UnshrinkOutSize && !UnshrinkFlush())
                return false;
        }
        return true;
    }

    void UnshrinkPartialClear() noexcept;
    int32_t Run() noexcept;
    int32_t Decode(int64_t budget) noexcept;
};

// Frees every leaf among codes 257..FreeHead-1 (codes no other code among them
// extends) and puts them, in ascending order, at the head of the free list.
void TUnshrink::UnshrinkPartialClear() noexcept
{
    const uint32_t last = FreeHead - 1 < LastTableCode ? FreeHead - 1 : LastTableCode; // last code examined
    // A code that is the prefix of an examined code is no leaf. A free code named as
    // a prefix (only damaged data define one on a free code) loses its bit 15 as
    // the marking of every examined code would have it: past `last` that changes
    // the link it holds.
    uint8_t* const extended = DecodeStack; // per code: extended by an examined code; the stack is idle here
    std::fill(extended, extended + StackTop + 1, uint8_t{0});
    for (uint32_t c = FirstTableCode; c <= last; ++c) {
        const int32_t p = Prefix(c);
        extended[p > static_cast<int32_t>(EscapeCode) ? p : 0] = 1; // 0: a byte or a free link, never read
    }
    for (uint32_t c = last + 1; c <= LastTableCode; ++c) // below `last + 1` every free code is relinked
        if (Prefix(c) < 0 && extended[c]) [[unlikely]]
            Prefix(c) &= ~MarkBit;
    // leaves and codes free already become the new head of the list, which then
    // goes on with the old FreeHead
    uint16_t freed[TableCodes];
    uint32_t n = 0;
    for (uint32_t c = FirstTableCode; c <= last; ++c) {
        freed[n] = static_cast<uint16_t>(c);
        n += Prefix(c) < 0 || !extended[c];
    }
    if (n == 0)
        return;
    FreeHead = freed[0];
    for (uint32_t i = 0; i + 1 < n; ++i)
        Prefix(freed[i]) = -static_cast<int32_t>(freed[i + 1]);
    Prefix(freed[n - 1]) = -static_cast<int32_t>(last + 1);
}

int32_t TUnshrink::Run() noexcept
{
    // A free code links to the next one; code 8192 links to 8193, "table full".
    for (uint32_t c = FirstTableCode; c <= LastTableCode; ++c)
        Prefix(c) = -static_cast<int32_t>(c + 1);

    // The data hold no whole code (an empty entry): nothing to output.
    // 64-bit: CompressedLimit * 8 does not fit 32 bits for large entries (every
    // zip64 size is read clamped below 2^56, so it fits 64 bits).
    int64_t budget = S.CompressedLimit * 8 - FirstCodeSize; // input bits not yet read
    if (budget < 0)
        return ZipOk;

    return Decode(budget);
}

int32_t TUnshrink::Decode(int64_t budget) noexcept
{
    TWordBits bits(S);
    uint32_t size = FirstCodeSize;
    bits.Need(size);
    uint32_t previous = bits.Peek(size); // the code read last
    bits.Drop(size);
    auto first = static_cast<uint8_t>(previous); // first byte of the string output last
    if (!UnshrinkPutByte(first)) {
        bits.Release();
        return ZipErrWrite;
    }

    // The tables in locals: the loop stores bytes, which the compiler must otherwise
    // assume may change any member.
    int32_t* const prefix = PrefixTable; // index code - 257
    uint8_t* const suffix = SuffixTable; // index code - 257
    uint8_t* const stack = DecodeStack;
    uint8_t* const out = UnshrinkOut;
    uint32_t fill = OutFill;
    uint32_t freeHead = FreeHead;

    // Entry: table empty, one code read. Exit: 0 once fewer bits than a code remain,
    // -2 on a short write, -3 when the input is exhausted, -4 on a bad escape or a
    // string longer than DecodeStack.
    int32_t rc = ZipOk;
    while (budget >= size) {
        // Past the end of the stream only filler remains: stop rather than spin
        // through a compressed size that a damaged header may put near 2 GiB.
        if (S.EndOfInput) [[unlikely]] {
            OutFill = fill;
            rc = UnshrinkFlush() ? ZipErrInput : ZipErrWrite;
            break;
        }
        bits.Need(size);
        const uint32_t c = bits.Peek(size);
        bits.Drop(size);
        budget -= size;

        if (c == EscapeCode) [[unlikely]] {
            bits.Need(size);
            const uint32_t sub = bits.Peek(size);
            bits.Drop(size);
            budget -= size;
            if (sub == EscapeWiden && size < LastCodeSize) {
                ++size;
            } else if (sub == EscapePartialClear) {
                FreeHead = freeHead;
                UnshrinkPartialClear();
                freeHead = FreeHead;
            } else [[unlikely]] {
                rc = ZipErrData; // a fifth widening, or no known sub-code
                break;
            }
            continue; // the previous code and its first byte stay as they were
        }

        if (c < EscapeCode) {
            first = static_cast<uint8_t>(c);
            out[fill++] = first;
        } else {
            // Walk the prefix links, stacking the suffixes; the string is then its
            // first byte followed by the stack. A code not yet defined is the one
            // being defined by this occurrence: the previous string plus its first byte.
            uint32_t top = StackTop + 1; // first stacked byte; StackTop + 1 when empty
            auto walk = static_cast<int32_t>(c);
            if (prefix[c - FirstTableCode] < 0) {
                stack[--top] = first;
                walk = static_cast<int32_t>(previous);
            }
            while (walk > static_cast<int32_t>(EscapeCode)) {
                if (top == 0) [[unlikely]]
                    break;
                stack[--top] = suffix[walk - FirstTableCode];
                walk = prefix[walk - FirstTableCode];
            }
            if (walk > static_cast<int32_t>(EscapeCode)) [[unlikely]] {
                rc = ZipErrData; // prefix links that loop, or a string over 8193 bytes
                break;
            }
            first = static_cast<uint8_t>(walk);
            const uint32_t length = StackTop + 1 - top;
            if (length < 16 && fill + 17 <= UnshrinkOutSize) [[likely]] {
                // a short string with room to spare: the first byte and two words
                // (the second may read past the stack into the buffer and write past
                // the string, never past the buffer)
                out[fill] = first;
                Copy8(out + fill + 1, stack + top);
                Copy8(out + fill + 9, stack + top + 8);
                fill += length + 1;
            } else {
                OutFill = fill;
                const bool written = top > 0 ? (stack[--top] = first, PutStacked(top))
                                             : UnshrinkPutByte(first) && PutStacked(top); // a full stack
                fill = OutFill;
                if (!written) {
                    rc = ZipErrWrite;
                    break;
                }
            }
        }
        if (fill >= UnshrinkOutSize) [[unlikely]] {
            OutFill = fill;
            const bool written = UnshrinkFlush();
            fill = OutFill;
            if (!written) {
                rc = ZipErrWrite;
                break;
            }
        }

        // The previous string plus this string's first byte becomes a new code.
        if (freeHead <= LastTableCode) {
            const uint32_t f = freeHead;
            freeHead = static_cast<uint32_t>(-prefix[f - FirstTableCode]);
            prefix[f - FirstTableCode] = static_cast<int32_t>(previous);
            suffix[f - FirstTableCode] = first;
        }
        previous = c;
    }
    bits.Release();
    FreeHead = freeHead;
    if (rc != ZipOk)
        return rc;
    OutFill = fill;
    return UnshrinkFlush() ? ZipOk : ZipErrWrite;
}

} // namespace

int32_t Unshrink(TDecoderState& s) noexcept
{
    if (s.CompressedLimit == SizeUnknown)
        return ZipErrMethod; // sizes after the data: the bit budget needs the compressed size
    s.StartInput();
    s.WindowIndex = 0;
    TUnshrink u(s);
    return u.Run();
}
