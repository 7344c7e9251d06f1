// Inflate: the deflate decompressor of method 8, block by block through the
// 32768-byte window, and of deflate64 (method 9) through a 65536-byte one. This
// file is the plain decoder; InflateFast.cpp holds the fast loop that takes over
// while plenty of input and window room remain.
#include "Inflate.h"

#include "DecoderState.h"
#include "HuffTables.h"
#include "ZipResult.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Literal/length symbols 257..287: base lengths and extra-bit counts (the slot's
// Op). Symbols 286 and 287 never occur in valid data; Op 99 makes them invalid
// codes. Deflate64 gives symbol 285 the lengths 3..65538: base 3, 16 extra bits.
constexpr uint16_t LengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr uint16_t LengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
constexpr uint16_t Length64Base[] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19, 23, 27, 31,
                                     35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,  0,  0};
constexpr uint16_t Length64Extra[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, HuffOpLongLength, 99, 99};
// Distance symbols 0..31: base distances and extra-bit counts. Deflate has no
// distances beyond 32768: 30 and 31 are invalid. Deflate64 gives them 32769 and
// 49153 with 14 extra bits, up to its window of 65536.
constexpr uint16_t DistBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                 49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint16_t DistExtra[] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                  7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
constexpr uint16_t Dist64Extra[] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block gives the code-length code's lengths.
constexpr uint8_t CodeLengthOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Wanted root widths of a dynamic block's literal/length and distance tables.
constexpr int32_t LitLookupBits = 9;
constexpr int32_t DistLookupBits = 6;

static_assert(std::size(LengthBase) == 31 && std::size(LengthExtra) == 31);
static_assert(std::size(Length64Base) == 31 && std::size(Length64Extra) == 31);
static_assert(std::size(DistBase) == 32 && std::size(DistExtra) == 32 && std::size(Dist64Extra) == 32);
static_assert(DistBase[31] + (1u << Dist64Extra[31]) - 1 == Deflate64WindowSize);
static_assert(std::size(CodeLengthOrder) == 19);

constexpr uint32_t FixedLitBits = 7;
constexpr uint32_t FixedDistBits = 5;
constexpr uint32_t CodeLengthBits = 7;
constexpr uint32_t MaxLitCodes = 288;
constexpr uint32_t MaxDistCodes = 32;

// One member of the deflate family: its window and what its length and distance
// symbols mean. The block layouts, the codes and the fixed code lengths are the
// same. The decoder's functions take the format as a template argument: each
// format gets its own copy of the loops, with its window size as a constant.
struct TInflateFormat {
    bool Deflate64; // its window is 65536 bytes, and a length slot may be HuffOpLongLength
    uint32_t WindowSize;
    const uint16_t* LengthBase; // symbols 257..287
    const uint16_t* LengthExtra;
    const uint16_t* DistBase; // symbols 0..31
    const uint16_t* DistExtra;
};
constexpr TInflateFormat Deflate{false, InflateWindowSize<false>, LengthBase, LengthExtra, DistBase, DistExtra};
constexpr TInflateFormat Deflate64{true, InflateWindowSize<true>, Length64Base, Length64Extra, DistBase, Dist64Extra};

template <const TInflateFormat& F>
int32_t InflateCodes(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                     uint32_t distBits) noexcept;

// Decodes one symbol from a table of root width rootBits and returns its final
// slot, or null for an invalid code (the bits of that code are not dropped).
const THuffEntry* DecodeSymbol(TDecoderState& s, const THuffEntry* table, uint32_t rootBits) noexcept
{
    s.NeedBits(rootBits);
    const THuffEntry* e = &table[s.BitBuffer & BitMasks[rootBits]];
    while (e->Op > HuffOpLiteral) {
        if (e->Op > HuffOpLastLink) [[unlikely]] { // no link: an invalid code, or deflate64's long length
            if (e->Op == HuffOpInvalid)
                return nullptr;
            break;
        }
        s.DropBits(e->Bits);
        const uint32_t subBits = e->Op - 16u;
        s.NeedBits(subBits);
        e = &e->Next[s.BitBuffer & BitMasks[subBits]];
    }
    s.DropBits(e->Bits);
    return e;
}

// Stores one byte in the window, flushing a full window. False when the flush
// was not written in full.
template <const TInflateFormat& F> bool PutByte(TDecoderState& s, uint8_t b) noexcept
{
    s.Window[s.WindowIndex++] = b;
    if (s.WindowIndex < F.WindowSize)
        return true;
    s.WindowIndex = 0;
    return s.FlushWindow(F.WindowSize);
}

// Copies a match of `length` bytes (up to 65538 in deflate64: more than the
// window) from window position `from` (16-bit arithmetic already applied) in
// rounds that stop at the window end.
// Entry: WindowIndex < F.WindowSize. Exit: true, or false when a flush failed.
template <const TInflateFormat& F> bool CopyMatch(TDecoderState& s, uint32_t length, uint32_t from) noexcept
{
    uint8_t* window = s.Window;
    while (length > 0) {
        from &= F.WindowSize - 1;
        uint32_t run = F.WindowSize - std::max(from, s.WindowIndex); // bytes before either end
        if (run > length)
            run = length;
        length -= run;
        if (from > s.WindowIndex || s.WindowIndex - from >= run) {
            // No earlier byte of this run is read after it was written: a block move.
            std::memmove(window + s.WindowIndex, window + from, run);
        } else {
            // The source overlaps the destination from behind: copy upwards so
            // that the pattern repeats, as byte-by-byte semantics require.
            for (uint32_t i = 0; i < run; ++i)
                window[s.WindowIndex + i] = window[from + i];
        }
        s.WindowIndex += run;
        from += run;
        if (s.WindowIndex == F.WindowSize) {
            s.WindowIndex = 0;
            if (!s.FlushWindow(F.WindowSize))
                return false;
        }
    }
    return true;
}

// A block of type 0: a 16-bit length, its one's complement, then that many bytes.
template <const TInflateFormat& F> int32_t InflateStored(TDecoderState& s) noexcept
{
    s.DropBits(s.BitCount & 7); // to a byte boundary
    s.NeedBits(16);
    uint32_t length = s.BitBuffer & 0xFFFF;
    s.DropBits(16);
    s.NeedBits(16);
    if (length != (~s.BitBuffer & 0xFFFF)) [[unlikely]]
        return ZipErrData;
    s.DropBits(16);
    while (length > 0 && !s.EndOfInput) {
        if (s.Options.FastLoops && s.BitCount == 0) {
            length -= CopyStoredBytesFast(s, length, F.WindowSize);
            if (length == 0)
                break;
        }
        --length;
        s.NeedBits(8);
        if (!PutByte<F>(s, static_cast<uint8_t>(s.BitBuffer)))
            return ZipErrWrite;
        s.DropBits(8);
    }
    return s.EndOfInput ? ZipErrInput : ZipOk;
}

// The fixed codes' tables of one format, built once per process (the first
// fixed block of any thread builds them; the others wait for that) and kept
// until it ends.
struct TFixedTables {
    static constexpr uint32_t LitSlots = 392; // the root of 128, 76 sub-tables of 2 and 28 of 4
    static constexpr uint32_t DistSlots = 32;
    THuffEntry Lit[LitSlots];
    THuffEntry Dist[DistSlots];
    int32_t LitBits = FixedLitBits;
    int32_t DistBits = FixedDistBits;
    bool Built = false;
};

TFixedTables BuildFixedTables(const TInflateFormat& f) noexcept
{
    TFixedTables t;
    uint16_t lengths[MaxLitCodes];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    uint32_t used = 0;
    // Both codes are complete. Deflate's distance symbols 30 and 31 get invalid
    // slots from their extra-bit count.
    const int32_t lit = BuildHuffTables(lengths, MaxLitCodes, 257, f.LengthBase, f.LengthExtra, t.Lit,
                                        TFixedTables::LitSlots, used, t.LitBits);
    std::fill(lengths, lengths + MaxDistCodes, 5);
    const int32_t dist = BuildHuffTables(lengths, MaxDistCodes, 0, f.DistBase, f.DistExtra, t.Dist,
                                         TFixedTables::DistSlots, used, t.DistBits);
    t.Built = lit == 0 && dist == 0;
    return t;
}

template <const TInflateFormat& F> const TFixedTables& FixedTables() noexcept
{
    static const TFixedTables tables = BuildFixedTables(F);
    return tables;
}

// A block of type 1: the fixed codes.
template <const TInflateFormat& F> int32_t InflateFixed(TDecoderState& s) noexcept
{
    const TFixedTables& t = FixedTables<F>();
    if (!t.Built) [[unlikely]]
        return ZipErrData; // cannot happen: the slot counts above are exact
    return InflateCodes<F>(s, t.Lit, t.Dist, static_cast<uint32_t>(t.LitBits), static_cast<uint32_t>(t.DistBits));
}

// Reads the literal/length and distance code lengths of a dynamic block through
// its code-length code. Entry: the table is one level deep.
int32_t ReadCodeLengths(TDecoderState& s, const THuffEntry* table, uint32_t tableBits, uint16_t* lengths,
                        uint32_t total) noexcept
{
    uint32_t i = 0;
    uint16_t last = 0; // the previous length; a repeat before any length repeats 0
    while (i < total) {
        s.NeedBits(tableBits);
        const THuffEntry& e = table[s.BitBuffer & BitMasks[tableBits]];
        if (e.Op == HuffOpInvalid) [[unlikely]]
            return ZipErrData; // the unused twin of a lone one-bit code
        s.DropBits(e.Bits);
        uint32_t repeat;
        uint16_t value;
        switch (e.Value) {
        case 16: // 3..6 copies of the previous length
            s.NeedBits(2);
            repeat = 3 + (s.BitBuffer & 3);
            s.DropBits(2);
            value = last;
            break;
        case 17: // 3..10 zeros
            s.NeedBits(3);
            repeat = 3 + (s.BitBuffer & 7);
            s.DropBits(3);
            value = last = 0;
            break;
        case 18: // 11..138 zeros
            s.NeedBits(7);
            repeat = 11 + (s.BitBuffer & 127);
            s.DropBits(7);
            value = last = 0;
            break;
        default: // a length of 0..15
            lengths[i++] = last = e.Value;
            continue;
        }
        if (i + repeat > total) [[unlikely]]
            return ZipErrData;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    return ZipOk;
}

// A block of type 2: its own codes, described by a code-length code. Its tables
// go to `area`, which the previous block's tables leave.
template <const TInflateFormat& F> int32_t InflateDynamic(TDecoderState& s, THuffArea& area) noexcept
{
    s.NeedBits(5);
    const uint32_t litCount = (s.BitBuffer & 31) + 257;
    s.DropBits(5);
    s.NeedBits(5);
    const uint32_t distCount = (s.BitBuffer & 31) + 1;
    s.DropBits(5);
    s.NeedBits(4);
    const uint32_t lengthCodes = (s.BitBuffer & 15) + 4; // lengths given for the code-length code
    s.DropBits(4);
    if (litCount > MaxLitCodes || distCount > MaxDistCodes) [[unlikely]]
        return ZipErrData;

    // The code-length code's lengths first, then the literal/length and distance codes'.
    uint16_t lengths[MaxLitCodes + MaxDistCodes] = {};
    for (uint32_t i = 0; i < lengthCodes; ++i) {
        s.NeedBits(3);
        lengths[CodeLengthOrder[i]] = static_cast<uint16_t>(s.BitBuffer & 7);
        s.DropBits(3);
    }
    area.Reset();
    const THuffEntry* table = nullptr;
    int32_t tableBits = CodeLengthBits;
    const int32_t built = area.Build(lengths, 19, 19, nullptr, nullptr, table, tableBits);
    if (built != 0 || !table) [[unlikely]]
        return ZipErrData;

    if (int32_t rc = ReadCodeLengths(s, table, static_cast<uint32_t>(tableBits), lengths, litCount + distCount);
        rc != ZipOk)
        return rc;

    // The literal/length code must be complete.
    const THuffEntry* litTable = nullptr;
    int32_t litBits = LitLookupBits;
    const int32_t litBuilt = area.Build(lengths, litCount, 257, F.LengthBase, F.LengthExtra, litTable, litBits);
    if (litBuilt != 0 || !litTable) [[unlikely]]
        return ZipErrData;
    // An incomplete distance code is accepted, and so is none at all (literals only).
    const THuffEntry* distTable = nullptr;
    int32_t distBits = DistLookupBits;
    if (area.Build(lengths + litCount, distCount, 0, F.DistBase, F.DistExtra, distTable, distBits) > 1) [[unlikely]]
        return ZipErrData;

    return InflateCodes<F>(s, litTable, distTable, static_cast<uint32_t>(litBits), static_cast<uint32_t>(distBits));
}

// Reads a block header and decodes the block; lastBlock tells whether it was the final one.
template <const TInflateFormat& F> int32_t InflateBlock(TDecoderState& s, int32_t& lastBlock, THuffArea& area) noexcept
{
    s.NeedBits(1);
    lastBlock = static_cast<int32_t>(s.BitBuffer & 1);
    s.DropBits(1);
    s.NeedBits(2);
    const uint32_t type = s.BitBuffer & 3;
    s.DropBits(2);
    switch (type) {
    case 0:
        return InflateStored<F>(s);
    case 1:
        return InflateFixed<F>(s);
    case 2:
        return InflateDynamic<F>(s, area);
    default:
        return ZipErrData; // the reserved type 3
    }
}

// Decodes the symbols of one block until its end-of-block code.
// Entry: both tables built (distTable may be null: a block of literals only),
// WindowIndex < F.WindowSize. Exit: 0 at the end of the block, else -2, -3 or -4.
template <const TInflateFormat& F>
int32_t InflateCodes(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                     uint32_t distBits) noexcept
{
    const bool fast = s.Options.FastLoops;
    for (;;) {
        if (s.EndOfInput)
            return ZipErrInput;
        if (fast && InflateFastReady<F.Deflate64>(s)) {
            const int32_t rc = InflateCodesFast<F.Deflate64>(s, litTable, distTable, litBits, distBits);
            if (rc != InflateFastPaused)
                return rc;
        }

        const THuffEntry* e = DecodeSymbol(s, litTable, litBits);
        if (!e) [[unlikely]]
            return ZipErrData;
        if (e->Op == HuffOpLiteral) {
            if (!PutByte<F>(s, static_cast<uint8_t>(e->Value)))
                return ZipErrWrite;
            continue;
        }
        if (e->Op == HuffOpEndOfBlock)
            return ZipOk;

        // A length: its base plus Op extra bits (16 for a long one), then a distance the same way.
        const uint32_t lengthBits = F.Deflate64 && e->Op == HuffOpLongLength ? LongLengthExtraBits : e->Op;
        s.NeedBits(lengthBits);
        const uint32_t length = e->Value + (s.BitBuffer & BitMasks[lengthBits]);
        s.DropBits(lengthBits);
        if (!distTable) [[unlikely]]
            return ZipErrData; // a block without distance codes
        e = DecodeSymbol(s, distTable, distBits);
        if (!e) [[unlikely]]
            return ZipErrData;
        s.NeedBits(e->Op);
        // The source position, in 16 bits; CopyMatch masks it to the window. A
        // distance beyond the bytes produced so far reads the zeroed window.
        const uint32_t from = (s.WindowIndex - e->Value - (s.BitBuffer & BitMasks[e->Op])) & 0xFFFF;
        s.DropBits(e->Op);
        if (!CopyMatch<F>(s, length, from))
            return ZipErrWrite;
    }
}

// A whole stream: deflate straight into memory where InflateIntoMemory takes it
// on (it knows deflate alone), else block by block through the window.
template <const TInflateFormat& F> int32_t InflateStream(TDecoderState& s) noexcept
{
    if constexpr (&F == &Deflate)
        if (s.Options.FastLoops && InflateIntoMemory(s))
            return ZipOk;
    // The window, unless the caller lent one: zeroed, as a distance beyond the
    // bytes produced so far reads zeros.
    std::unique_ptr<uint8_t[]> window;
    if (!s.Window) {
        window.reset(new (std::nothrow) uint8_t[F.WindowSize]());
        if (!window) [[unlikely]]
            return ZipErrMemory;
        s.Window = window.get();
    }
    struct TLentWindow {
        TDecoderState& S;
        bool Own;
        ~TLentWindow()
        {
            if (Own)
                S.Window = nullptr;
        }
    } const lent{s, window != nullptr};

    s.StartInput();
    s.WindowIndex = 0;
    THuffArea own; // every dynamic block's tables, one after the other
    THuffArea& area = s.Huff ? *s.Huff : own;
    int32_t lastBlock = 0;
    do {
        if (int32_t rc = InflateBlock<F>(s, lastBlock, area); rc != ZipOk)
            return rc;
    } while (!lastBlock);
    // Bits after the last block stay in the bit reader: a data descriptor may follow.
    return s.FlushWindow(s.WindowIndex) ? ZipOk : ZipErrWrite;
}

} // namespace

int32_t Inflate(TDecoderState& s) noexcept
{
    return InflateStream<Deflate>(s);
}

int32_t Inflate64(TDecoderState& s) noexcept
{
    return InflateStream<Deflate64>(s);
}
