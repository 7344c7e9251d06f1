// Unshrink (method 1): LZW with codes growing from 9 to 13 bits, an escape code
// that widens the codes or frees the table's leaves, and a 767-byte output buffer.
#include "DecoderState.h"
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
constexpr int32_t MarkBit = 0x8000;          // bit 15: a leaf candidate during a partial clear
constexpr int32_t FreeOrMarkedBits = 0xC000; // bits 14 and 15: set in marked leaves and in free links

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
};

// Frees every leaf among codes 257..FreeHead-1 (codes no other code extends) and
// puts them, in ascending order, at the head of the free list.
void TUnshrink::UnshrinkPartialClear() noexcept
{
    const uint32_t last = FreeHead - 1 < LastTableCode ? FreeHead - 1 : LastTableCode; // last code examined
    for (uint32_t c = FirstTableCode; c <= last; ++c)
        Prefix(c) |= MarkBit;
    // a code that is the prefix of an examined code is no leaf: unmark it
    for (uint32_t c = FirstTableCode; c <= last; ++c) {
        const int32_t p = Prefix(c) & ~MarkBit;
        if (p > static_cast<int32_t>(EscapeCode))
            Prefix(static_cast<uint32_t>(p)) &= ~MarkBit;
    }
    // marked leaves and codes free already become the new head of the list, which
    // then goes on with the old FreeHead
    uint32_t previous = 0; // the last code linked so far; 0 before the first
    for (uint32_t c = FirstTableCode; c <= last; ++c) {
        if ((Prefix(c) & FreeOrMarkedBits) == 0)
            continue;
        if (previous == 0)
            FreeHead = c;
        else
            Prefix(previous) = -static_cast<int32_t>(c);
        previous = c;
    }
    if (previous != 0)
        Prefix(previous) = -static_cast<int32_t>(last + 1);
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

    uint32_t size = FirstCodeSize;
    uint32_t mask = BitMasks[size];
    S.NeedBits(size);
    uint32_t previous = S.BitBuffer & mask; // the code read last
    S.DropBits(size);
    auto first = static_cast<uint8_t>(previous); // first byte of the string output last
    if (!UnshrinkPutByte(first))
        return ZipErrWrite;

    // Entry: table empty, one code read. Exit: 0 once fewer bits than a code remain,
    // -2 on a short write, -3 when the input is exhausted, -4 on a bad escape or a
    // string longer than DecodeStack.
    while (budget >= size) {
        // Past the end of the stream only filler remains: stop rather than spin
        // through a compressed size that a damaged header may put near 2 GiB.
        if (S.EndOfInput) [[unlikely]]
            return UnshrinkFlush() ? ZipErrInput : ZipErrWrite;
        S.NeedBits(size);
        uint32_t c = S.BitBuffer & mask;
        S.DropBits(size);
        budget -= size;

        if (c == EscapeCode) {
            S.NeedBits(size);
            const uint32_t sub = S.BitBuffer & mask;
            S.DropBits(size);
            budget -= size;
            if (sub == EscapeWiden) {
                if (++size > LastCodeSize) [[unlikely]]
                    return ZipErrData;
                mask = BitMasks[size];
            } else if (sub == EscapePartialClear) {
                UnshrinkPartialClear();
            } else [[unlikely]] {
                return ZipErrData;
            }
            continue; // the previous code and its first byte stay as they were
        }

        const uint32_t code = c; // becomes the previous code
        if (c < EscapeCode) {
            first = static_cast<uint8_t>(c);
            if (!UnshrinkPutByte(first))
                return ZipErrWrite;
        } else {
            // Walk the prefix links, stacking the suffixes; the string is then its
            // first byte followed by the stack. A code not yet defined is the one
            // being defined by this occurrence: the previous string plus its first byte.
            uint32_t top = StackTop + 1; // first stacked byte; StackTop + 1 when empty
            auto walk = static_cast<int32_t>(c);
            if (Prefix(c) < 0) {
                DecodeStack[--top] = first;
                walk = static_cast<int32_t>(previous);
            }
            while (walk > static_cast<int32_t>(EscapeCode)) {
                if (top == 0) [[unlikely]]
                    return ZipErrData; // prefix links that loop, or a string over 8193 bytes
                DecodeStack[--top] = Suffix(static_cast<uint32_t>(walk));
                walk = Prefix(static_cast<uint32_t>(walk));
            }
            first = static_cast<uint8_t>(walk);
            if (!UnshrinkPutByte(first) || !PutStacked(top))
                return ZipErrWrite;
        }

        // The previous string plus this string's first byte becomes a new code.
        if (FreeHead <= LastTableCode) {
            const uint32_t f = FreeHead;
            FreeHead = static_cast<uint32_t>(-Prefix(f));
            Prefix(f) = static_cast<int32_t>(previous);
            Suffix(f) = first;
        }
        previous = code;
    }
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
