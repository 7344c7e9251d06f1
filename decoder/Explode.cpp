// Explode (method 6): a 4 KiB or 8 KiB sliding dictionary whose literals, match
// lengths and distances are coded with Shannon-Fano codes sent as code-length lists.
#include "DecoderState.h"
#include "HuffTables.h"
#include "WordBits.h"
#include "WordCopy.h"
#include "ZipResult.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint16_t FlagLargeWindow = 1 << 1; // 8 KiB dictionary: 7 raw low distance bits, else 4 KiB and 6
constexpr uint16_t FlagLiteralCode = 1 << 2; // literals coded (shortest match 3), else 8 raw bits (shortest 2)
constexpr uint32_t CodeSymbols = 64;         // symbols of the length code and of the distance code
constexpr uint32_t LiteralSymbols = 256;
constexpr int32_t WideDistanceLimit = 200000; // above this compressed size the distance lookup is 8 bits wide

constexpr std::array<uint16_t, CodeSymbols> MakeTable(uint16_t first, uint16_t step)
{
    std::array<uint16_t, CodeSymbols> t{};
    for (uint32_t c = 0; c < CodeSymbols; ++c)
        t[c] = static_cast<uint16_t>(first + step * c);
    return t;
}

// Symbol c of the length code is a length of c + 2 (c + 3 with a literal code);
// symbol 63 adds a raw byte. Symbol c of the distance code is the high part of a
// distance: 1 + 64c (4 KiB) or 1 + 128c (8 KiB), plus the raw low bits.
constexpr std::array<uint16_t, CodeSymbols> ExplodeLenBase2 = MakeTable(2, 1);
constexpr std::array<uint16_t, CodeSymbols> ExplodeLenBase3 = MakeTable(3, 1);
constexpr std::array<uint16_t, CodeSymbols> ExplodeDistBase4K = MakeTable(1, 64);
constexpr std::array<uint16_t, CodeSymbols> ExplodeDistBase8K = MakeTable(1, 128);
constexpr std::array<uint16_t, CodeSymbols> ExplodeExtra = [] {
    std::array<uint16_t, CodeSymbols> t{};
    t[CodeSymbols - 1] = 8; // symbol 63: a raw byte follows
    return t;
}();
static_assert(ExplodeLenBase2[63] == 65 && ExplodeLenBase3[63] == 66);
static_assert(ExplodeDistBase4K[63] == 4033 && ExplodeDistBase8K[63] == 8065);

// Reads one compressed code-length list with ReadInputByte: a count byte (bytes
// that follow, minus 1), then per byte a length - 1 (low 4 bits) for the next
// repeat + 1 (high 4 bits) symbols. ZipOk, or ZipErrData when the list does not
// cover exactly `count` symbols.
int32_t ReadCodeLengths(TDecoderState& s, uint16_t* target, uint32_t count) noexcept
{
    const uint32_t runs = s.ReadInputByte() + 1u;
    uint32_t k = 0; // symbols given a length so far
    for (uint32_t i = 0; i < runs; ++i) {
        const uint8_t b = s.ReadInputByte();
        const auto length = static_cast<uint16_t>((b & 15) + 1);
        const uint32_t repeat = (b >> 4) + 1u;
        if (k + repeat > count) [[unlikely]]
            return ZipErrData;
        std::fill_n(target + k, repeat, length);
        k += repeat;
    }
    return k == count ? ZipOk : ZipErrData;
}

// Reads a list and builds its table; ZipErrData for a list of the wrong size and
// for a code that is over-subscribed or incomplete.
int32_t ReadCode(TDecoderState& s, uint32_t count, uint32_t simpleCount, const uint16_t* baseList, THuffArea& area,
                 const THuffEntry*& table, int32_t& lookupBits, uint32_t& longest) noexcept
{
    uint16_t lengths[LiteralSymbols];
    if (int32_t rc = ReadCodeLengths(s, lengths, count); rc != ZipOk)
        return rc;
    longest = *std::max_element(lengths, lengths + count);
    const int32_t built =
        area.Build(lengths, count, simpleCount, baseList, baseList ? ExplodeExtra.data() : nullptr, table, lookupBits);
    return built == 0 ? ZipOk : ZipErrData;
}

// One symbol through the linked tables; the codes are stored bit-inverted, so
// every probe uses the complement of the stream bits. Null for an invalid code.
[[gnu::always_inline]] inline const THuffEntry* DecodeLinked(TWordBits& bits, const THuffEntry* root,
                                                             uint32_t width) noexcept
{
    bits.Need(width);
    const THuffEntry* e = root + (~bits.Peek(16) & BitMasks[width]);
    while (e->Op > HuffOpLiteral) {
        if (e->Op == HuffOpInvalid) [[unlikely]]
            return nullptr;
        bits.Drop(e->Bits);
        const uint32_t extra = e->Op - HuffOpLiteral; // index bits of the sub-table
        bits.Need(extra);
        e = e->Next + (~bits.Peek(16) & BitMasks[extra]);
    }
    bits.Drop(e->Bits);
    return e;
}

// The linked tables flattened into one table of 2^Bits slots indexed by the next
// Bits (inverted) stream bits. A slot holds a whole code, its value and length,
// when the linked tables look no further than Bits bits ahead for it; it is used
// only while the reader holds Bits bits, so the reader asks the input for the same
// bytes as with the linked tables alone and meets the end of the input at the same
// code. Other codes (longer ones, length symbol 63 with its raw byte) have Len 0
// and go through the linked tables.
struct TFlatSlot {
    uint16_t Value;
    uint16_t Len;
};

constexpr uint32_t FlatBitsLimit = 12;

struct TFlatCode {
    const THuffEntry* Root = nullptr;
    uint32_t RootBits = 0;      // index width of Root
    uint32_t Bits = 0;          // index width of Slots; 0: no flat table
    TFlatSlot* Slots = nullptr; // 2^Bits slots
    uint8_t PlainOp = 0;        // the Op of a symbol that needs nothing more: literal, or no raw byte
};

// Flattens a code's linked tables into `slots` (room for 2^FlatBitsLimit), as
// wide as its longest code but at most FlatBitsLimit bits and never narrower than
// the root.
void Flatten(TFlatCode& code, uint32_t longest, TFlatSlot* slots) noexcept
{
    const uint32_t bits = std::max(code.RootBits, std::min(longest, FlatBitsLimit));
    if (!slots || bits > FlatBitsLimit)
        return; // no flat table: every code goes through the linked tables
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        const THuffEntry* e = code.Root + (i & BitMasks[code.RootBits]);
        uint32_t resolved = 0; // bits consumed by the levels above e
        bool flat = true;
        while (flat && e->Op > HuffOpLiteral && e->Op != HuffOpInvalid) {
            resolved += e->Bits;
            const uint32_t extra = e->Op - HuffOpLiteral;
            flat = resolved + extra <= bits; // how far the linked tables look ahead
            if (flat)
                e = e->Next + ((i >> resolved) & BitMasks[extra]);
        }
        flat = flat && e->Op == code.PlainOp && resolved + e->Bits <= bits;
        slots[i] = flat ? TFlatSlot{e->Value, static_cast<uint16_t>(resolved + e->Bits)} : TFlatSlot{0, 0};
    }
    code.Bits = bits;
    code.Slots = slots;
}

// One symbol: through the flat table when the reader holds its width, else (near
// the end of an input block, for long codes, for length symbol 63) through the
// linked tables. False for an invalid code.
struct TSymbol {
    uint32_t Value;
    bool Plain; // no raw byte follows (always, but for length symbol 63)
};

[[gnu::always_inline]] inline bool DecodeSymbol(TWordBits& bits, const TFlatCode& code, TSymbol& symbol) noexcept
{
    bits.Need(code.RootBits);
    if (bits.Held() >= code.Bits && code.Bits != 0) [[likely]] {
        const TFlatSlot slot = code.Slots[~bits.Peek(16) & BitMasks[code.Bits]];
        if (slot.Len != 0) [[likely]] {
            bits.Drop(slot.Len);
            symbol = {slot.Value, true};
            return true;
        }
    }
    const THuffEntry* e = DecodeLinked(bits, code.Root, code.RootBits);
    if (!e) [[unlikely]]
        return false;
    symbol = {e->Value, e->Op == code.PlainOp};
    return true;
}

// The write position in Window, and whether the first full window is still to be
// flushed (until then a source at or after the write position lies before the
// entry's first byte and reads as zeros).
struct TExplodeOutput {
    uint32_t P = 0;
    bool FirstPass = true;

    bool Advance(TDecoderState& s, uint32_t n) noexcept
    {
        P += n;
        if (P < WindowSize)
            return true;
        P = 0;
        FirstPass = false;
        return s.FlushWindow(WindowSize);
    }
};

// Copies e bytes from window + d to window + p, where d is before p (a forward
// run that repeats its pattern when it overlaps) or at least 8 bytes after it.
// Word-wise, and never a byte outside either run: the window ahead of p may still
// hold bytes that a later match reaches back for.
inline void CopyRun(uint8_t* window, uint32_t p, uint32_t d, uint32_t e) noexcept
{
    uint8_t* out = window + p;
    uint8_t* const end = out + e;
    const uint32_t distance = p - d; // a large number when the source is after p
    if (e < 8) {
        for (uint32_t i = 0; i < e; ++i)
            out[i] = window[d + i];
    } else if (distance >= 8) {
        // every piece reads bytes at least 8 back, final already; the last piece ends
        // at `end` and rewrites some bytes with the values they have
        const uint8_t* in = window + d;
        for (; end - out > 8; out += 8, in += 8)
            Copy8(out, in);
        Copy8(end - 8, in + (end - out) - 8);
    } else if (distance == 1) {
        std::memset(out, out[-1], e);
    } else {
        // a period of 2..7 bytes, repeated in a register
        const uint32_t periodBits = 8 * distance;
        uint64_t pattern = 0; // the period, its first byte lowest
        for (uint32_t i = 0; i < distance; ++i)
            pattern |= static_cast<uint64_t>((out - distance)[i]) << (8 * i);
        for (uint32_t shift = periodBits; shift < 64; shift *= 2)
            pattern |= pattern << shift;
        const uint32_t stepBits = 8 * (8 % distance);
        for (; end - out >= 8; out += 8) {
            StoreLe64(out, pattern);
            pattern = pattern >> stepBits | pattern << (periodBits - stepBits);
        }
        uint8_t tail[8];
        StoreLe64(tail, pattern);
        std::memcpy(out, tail, static_cast<size_t>(end - out));
    }
}

// Copies a match of n bytes whose source is at d (16-bit arithmetic, taken modulo
// the window) in rounds that end where the source or the destination reaches the
// window's end. 0 or ZipErrWrite.
[[gnu::always_inline]] inline int32_t CopyMatch(TDecoderState& s, TExplodeOutput& out, uint32_t d, uint32_t n) noexcept
{
    uint8_t* const window = s.Window;
    while (n > 0) {
        d &= WindowSize - 1;
        const uint32_t e = std::min(WindowSize - std::max(d, out.P), n); // bytes this round
        n -= e;
        if (out.FirstPass && out.P <= d)
            std::memset(window + out.P, 0, e);
        else if (d < out.P || d - out.P >= 8) [[likely]]
            CopyRun(window, out.P, d, e);
        else if (d > out.P || out.P - d >= e)
            std::memmove(window + out.P, window + d, e);
        else
            for (uint32_t i = 0; i < e; ++i) // overlapping forward run: repeats its pattern
                window[out.P + i] = window[d + i];
        d += e;
        if (!out.Advance(s, e))
            return ZipErrWrite;
    }
    return ZipOk;
}

struct TExplodeCodes {
    TFlatCode Lit;
    TFlatCode Len;
    TFlatCode Dist;
};

// The decode loop shared by the four variants: LiteralCode chooses a coded or a
// raw literal, LowBits the raw low distance bits (7 for 8 KiB, 6 for 4 KiB).
// Entry: tables built, the code lists read bytewise, so the bits start at the next
// byte. Exit: 0 once UncompressedSize bytes (or up to 320 more, for a final match
// that runs over) are out, -2 on a short write, -3 once the input is exhausted,
// -4 on an invalid code. The reader and the output position stay local (every
// function that takes them is inlined), so that they live in registers.
template <bool LiteralCode, uint32_t LowBits> int32_t ExplodeRun(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    s.BitBuffer = 0;
    s.BitCount = 0;
    TWordBits bits(s);
    TExplodeOutput out;
    uint8_t* const window = s.Window;
    int64_t remaining = s.UncompressedSize; // may go below 0 after the last match
    int32_t rc = ZipOk;
    while (remaining > 0 && !s.EndOfInput) {
        bits.Need(1);
        const bool literal = bits.Peek(1);
        bits.Drop(1);
        if (literal) {
            --remaining;
            if constexpr (LiteralCode) {
                TSymbol symbol;
                if (!DecodeSymbol(bits, codes.Lit, symbol)) [[unlikely]] {
                    rc = ZipErrData;
                    break;
                }
                window[out.P] = static_cast<uint8_t>(symbol.Value);
            } else {
                bits.Need(8);
                window[out.P] = static_cast<uint8_t>(bits.Peek(8));
                bits.Drop(8);
            }
            if (++out.P == WindowSize) [[unlikely]] {
                out.P = 0;
                out.FirstPass = false;
                if (!s.FlushWindow(WindowSize)) {
                    rc = ZipErrWrite;
                    break;
                }
            }
            continue;
        }

        bits.Need(LowBits);
        const uint32_t low = bits.Peek(LowBits);
        bits.Drop(LowBits);
        TSymbol symbol;
        if (!DecodeSymbol(bits, codes.Dist, symbol)) [[unlikely]] {
            rc = ZipErrData;
            break;
        }
        const uint32_t d = (out.P - low - symbol.Value) & 0xFFFF; // source position, 16-bit
        if (!DecodeSymbol(bits, codes.Len, symbol)) [[unlikely]] {
            rc = ZipErrData;
            break;
        }
        uint32_t n = symbol.Value;
        if (!symbol.Plain) { // symbol 63: a raw byte adds to the length
            bits.Need(8);
            n += bits.Peek(8);
            bits.Drop(8);
        }
        remaining -= static_cast<int32_t>(n);
        rc = CopyMatch(s, out, d, n);
        if (rc != ZipOk)
            break;
    }
    bits.Release();
    if (rc != ZipOk)
        return rc;
    if (!s.FlushWindow(out.P))
        return ZipErrWrite;
    return s.EndOfInput ? ZipErrInput : ZipOk;
}

int32_t ExplodeLit8(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    return ExplodeRun<true, 7>(s, codes);
}

int32_t ExplodeLit4(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    return ExplodeRun<true, 6>(s, codes);
}

int32_t ExplodeNoLit8(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    return ExplodeRun<false, 7>(s, codes);
}

int32_t ExplodeNoLit4(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    return ExplodeRun<false, 6>(s, codes);
}

} // namespace

int32_t Explode(TDecoderState& s) noexcept
{
    s.InputIndex = 0;
    s.InputLast = -1; // the first read refills
    const bool literalCode = s.EntryFlags & FlagLiteralCode;
    const bool largeWindow = s.EntryFlags & FlagLargeWindow;

    THuffArea area; // the three codes' tables
    const THuffEntry* litTable = nullptr;
    const THuffEntry* lenTable = nullptr;
    const THuffEntry* distTable = nullptr;
    int32_t litBits = 9;
    int32_t lenBits = 7;
    int32_t distBits = s.CompressedLimit > WideDistanceLimit ? 8 : 7;
    uint32_t litLongest = 0;
    uint32_t lenLongest = 0;
    uint32_t distLongest = 0;
    if (literalCode &&
        ReadCode(s, LiteralSymbols, LiteralSymbols, nullptr, area, litTable, litBits, litLongest) != ZipOk)
        return ZipErrData;
    const uint16_t* lenBase = literalCode ? ExplodeLenBase3.data() : ExplodeLenBase2.data();
    if (ReadCode(s, CodeSymbols, 0, lenBase, area, lenTable, lenBits, lenLongest) != ZipOk)
        return ZipErrData;
    const uint16_t* distBase = largeWindow ? ExplodeDistBase8K.data() : ExplodeDistBase4K.data();
    if (ReadCode(s, CodeSymbols, 0, distBase, area, distTable, distBits, distLongest) != ZipOk)
        return ZipErrData;

    // Flat tables where memory allows; without them every code takes the linked tables.
    constexpr uint32_t flatSlots = 1u << FlatBitsLimit;
    const std::unique_ptr<TFlatSlot[]> flat(new (std::nothrow) TFlatSlot[3 * flatSlots]);
    TExplodeCodes codes;
    codes.Lit = {litTable, static_cast<uint32_t>(litBits), 0, nullptr, HuffOpLiteral};
    codes.Len = {lenTable, static_cast<uint32_t>(lenBits), 0, nullptr, 0};
    codes.Dist = {distTable, static_cast<uint32_t>(distBits), 0, nullptr, 0};
    if (literalCode)
        Flatten(codes.Lit, litLongest, flat ? flat.get() : nullptr);
    Flatten(codes.Len, lenLongest, flat ? flat.get() + flatSlots : nullptr);
    Flatten(codes.Dist, distLongest, flat ? flat.get() + 2 * flatSlots : nullptr);
    if (literalCode)
        return largeWindow ? ExplodeLit8(s, codes) : ExplodeLit4(s, codes);
    return largeWindow ? ExplodeNoLit8(s, codes) : ExplodeNoLit4(s, codes);
}
