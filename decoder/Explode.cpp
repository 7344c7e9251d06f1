// Explode (method 6): a 4 KiB or 8 KiB sliding dictionary whose literals, match
// lengths and distances are coded with Shannon-Fano codes sent as code-length lists.
#include "DecoderState.h"
#include "HuffTables.h"
#include "ZipResult.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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
                 const THuffEntry*& table, int32_t& lookupBits) noexcept
{
    uint16_t lengths[LiteralSymbols];
    if (int32_t rc = ReadCodeLengths(s, lengths, count); rc != ZipOk)
        return rc;
    const int32_t built =
        area.Build(lengths, count, simpleCount, baseList, baseList ? ExplodeExtra.data() : nullptr, table, lookupBits);
    return built == 0 ? ZipOk : ZipErrData;
}

// One symbol through a table; the codes are stored bit-inverted, so every probe
// uses the complement of the stream bits. Null for an invalid code.
inline const THuffEntry* DecodeInverted(TDecoderState& s, const THuffEntry* root, uint32_t width) noexcept
{
    s.NeedBits(width);
    const THuffEntry* e = root + (~s.BitBuffer & BitMasks[width]);
    while (e->Op > HuffOpLiteral) {
        if (e->Op == HuffOpInvalid) [[unlikely]]
            return nullptr;
        s.DropBits(e->Bits);
        const uint32_t extra = e->Op - HuffOpLiteral; // index bits of the sub-table
        s.NeedBits(extra);
        e = e->Next + (~s.BitBuffer & BitMasks[extra]);
    }
    s.DropBits(e->Bits);
    return e;
}

struct TExplodeCodes {
    const THuffEntry* LitTable;
    const THuffEntry* LenTable;
    const THuffEntry* DistTable;
    uint32_t LitBits;
    uint32_t LenBits;
    uint32_t DistBits;
};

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

// Copies a match of n bytes whose source is at d (16-bit arithmetic, taken modulo
// the window) in rounds that end where the source or the destination reaches the
// window's end. 0 or ZipErrWrite.
int32_t CopyMatch(TDecoderState& s, TExplodeOutput& out, uint32_t d, uint32_t n) noexcept
{
    uint8_t* const window = s.Window;
    while (n > 0) {
        d &= WindowSize - 1;
        const uint32_t e = std::min(WindowSize - std::max(d, out.P), n); // bytes this round
        n -= e;
        if (out.FirstPass && out.P <= d)
            std::memset(window + out.P, 0, e);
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

// The decode loop shared by the four variants: LiteralCode chooses a coded or a
// raw literal, LowBits the raw low distance bits (7 for 8 KiB, 6 for 4 KiB).
// Entry: tables built, the code lists read bytewise, so the bits start at the next
// byte. Exit: 0 once UncompressedSize bytes (or up to 320 more, for a final match
// that runs over) are out, -2 on a short write, -3 once the input is exhausted,
// -4 on an invalid code.
template <bool LiteralCode, uint32_t LowBits> int32_t ExplodeRun(TDecoderState& s, const TExplodeCodes& codes) noexcept
{
    s.BitBuffer = 0;
    s.BitCount = 0;
    TExplodeOutput out;
    int64_t remaining = s.UncompressedSize; // may go below 0 after the last match
    while (remaining > 0 && !s.EndOfInput) {
        s.NeedBits(1);
        const bool literal = s.BitBuffer & 1;
        s.DropBits(1);
        if (literal) {
            --remaining;
            if constexpr (LiteralCode) {
                const THuffEntry* e = DecodeInverted(s, codes.LitTable, codes.LitBits);
                if (!e) [[unlikely]]
                    return ZipErrData;
                s.Window[out.P] = static_cast<uint8_t>(e->Value);
            } else {
                s.NeedBits(8);
                s.Window[out.P] = static_cast<uint8_t>(s.BitBuffer);
                s.DropBits(8);
            }
            if (!out.Advance(s, 1))
                return ZipErrWrite;
            continue;
        }

        s.NeedBits(LowBits);
        const uint32_t low = s.BitBuffer & BitMasks[LowBits];
        s.DropBits(LowBits);
        const THuffEntry* e = DecodeInverted(s, codes.DistTable, codes.DistBits);
        if (!e) [[unlikely]]
            return ZipErrData;
        const uint32_t d = (out.P - low - e->Value) & 0xFFFF; // source position, 16-bit
        e = DecodeInverted(s, codes.LenTable, codes.LenBits);
        if (!e) [[unlikely]]
            return ZipErrData;
        uint32_t n = e->Value;
        if (e->Op != 0) { // symbol 63: a raw byte adds to the length
            s.NeedBits(8);
            n += s.BitBuffer & 255;
            s.DropBits(8);
        }
        remaining -= static_cast<int32_t>(n);
        if (int32_t rc = CopyMatch(s, out, d, n); rc != ZipOk)
            return rc;
    }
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
    if (literalCode && ReadCode(s, LiteralSymbols, LiteralSymbols, nullptr, area, litTable, litBits) != ZipOk)
        return ZipErrData;
    const uint16_t* lenBase = literalCode ? ExplodeLenBase3.data() : ExplodeLenBase2.data();
    if (ReadCode(s, CodeSymbols, 0, lenBase, area, lenTable, lenBits) != ZipOk)
        return ZipErrData;
    const uint16_t* distBase = largeWindow ? ExplodeDistBase8K.data() : ExplodeDistBase4K.data();
    if (ReadCode(s, CodeSymbols, 0, distBase, area, distTable, distBits) != ZipOk)
        return ZipErrData;

    const TExplodeCodes codes{litTable,
                              lenTable,
                              distTable,
                              static_cast<uint32_t>(litBits),
                              static_cast<uint32_t>(lenBits),
                              static_cast<uint32_t>(distBits)};
    if (literalCode)
        return largeWindow ? ExplodeLit8(s, codes) : ExplodeLit4(s, codes);
    return largeWindow ? ExplodeNoLit8(s, codes) : ExplodeNoLit4(s, codes);
}
