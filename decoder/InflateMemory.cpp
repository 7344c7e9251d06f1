// Inflate straight from memory into memory: when the caller extracts an entry of
// known size from an archive in memory into a vector (ZipExtractEntryInMemory),
// the whole entry is decoded in one pass into the vector's own bytes, without the
// window, the input blocks or the flushes, and its CRC is taken once at the end.
//
// This path is an optimistic shortcut, never a second definition of the format:
// it completes only where the block-by-block decoder would have given the same
// bytes and success (every code complete or valid, every distance within the
// output, the output within the declared size, and every bit that the
// block-by-block decoder could ask for lying in bytes it reads before its input
// runs out). Anything else (damage, an unusual code, an entry larger than
// declared, data that ends too close to the end of the stream) leaves the streams
// as they were and returns false, and the entry is decoded the ordinary way.
#include "Inflate.h"

#include "Crc32.h"
#include "WordCopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLON_INFLATE_BMI2 1
#endif

namespace {

// ---- Tables
//
// One 32-bit entry per slot. Bits 0..7: the bits this slot consumes in all (the
// code, plus the extra bits of a length or distance; for a link, the root width);
// bits 8..15: the code's own length (for a link, the sub-table's width; for a
// literal, the root width: bits 0..15 say where the next symbol's lookup lies);
// bits 16..: the value (literal byte, base length or distance, or sub-table
// offset). Literal/length flags in the top bits, distance flags likewise.
constexpr uint32_t LitFlag = 1u << 31;       // a literal: the byte is bits 16..23
constexpr uint32_t OtherFlag = 1u << 30;     // a link, the end of block or an invalid code
constexpr uint32_t LinkFlag = 1u << 29;      // with OtherFlag: a sub-table
constexpr uint32_t EndFlag = 1u << 28;       // with OtherFlag: the end of the block
constexpr uint32_t DistOtherFlag = 1u << 31; // a link (sub-table offset > 0) or an invalid code (offset 0)

constexpr uint32_t LitRootBits = 11;
constexpr uint32_t DistRootBits = 8;
constexpr uint32_t MaxCodeLength = 15;
// Worst cases. A sub-table is at most 2^(15 - root) slots wide. A distance code
// may be incomplete, but each of its sub-tables holds at least one of the 32
// codes. The literal/length code is complete here, so a sub-table of width w is a
// complete code of its own whose longest codes are w bits: it holds at least
// w + 1 of the 288 codes, which allows at most 288 / 5 tables of 16 slots.
constexpr uint32_t LitTableSize = (1u << LitRootBits) + 288 / 5 * (1u << (MaxCodeLength - LitRootBits));
constexpr uint32_t DistTableSize = (1u << DistRootBits) + 32 * (1u << (MaxCodeLength - DistRootBits));
static_assert(LitTableSize < 1u << 12, "sub-table offsets of literal/length slots have 12 bits");
constexpr uint32_t CodeLengthBits = 7;
// Bytes of output one byte of deflate data can give at most: a match of 258 bytes
// whose length and distance codes are one bit each, four of them to the byte.
constexpr int64_t MaxInflateRatio = 4 * 258;

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr std::array<uint8_t, 256> MakeReversedBytes()
{
    std::array<uint8_t, 256> r{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t i = 0; i < 8; ++i)
            if (b & (1u << i))
                r[b] |= static_cast<uint8_t>(0x80u >> i);
    return r;
}
constexpr std::array<uint8_t, 256> ReversedBytes = MakeReversedBytes();

// The low `length` bits of `code`, reversed: the table index of a canonical code.
inline uint32_t Reverse(uint32_t code, uint32_t length) noexcept
{
    const uint32_t r = static_cast<uint32_t>(ReversedBytes[code & 0xFF]) << 8 | ReversedBytes[code >> 8 & 0xFF];
    return r >> (16 - length);
}

enum class TCodeKind { LitLen, Dist, CodeLength };

// The slot of each symbol without its code length: the slot of symbol v whose
// code is n bits long is Parts[v] + (n << 8 | n).
struct TSlotParts {
    uint32_t LitLen[288];
    uint32_t Dist[32];
    uint32_t CodeLength[19];
};

constexpr TSlotParts MakeSlotParts()
{
    TSlotParts p{};
    for (uint32_t v = 0; v < 256; ++v)
        p.LitLen[v] = LitFlag | v << 16;
    p.LitLen[256] = OtherFlag | EndFlag;
    for (uint32_t v = 257; v < 286; ++v)
        p.LitLen[v] = static_cast<uint32_t>(LengthBase[v - 257]) << 16 | LengthExtra[v - 257];
    p.LitLen[286] = p.LitLen[287] = OtherFlag; // invalid
    for (uint32_t v = 0; v < 30; ++v)
        p.Dist[v] = static_cast<uint32_t>(DistBase[v]) << 16 | DistExtra[v];
    p.Dist[30] = p.Dist[31] = DistOtherFlag; // invalid: a "link" to offset 0
    for (uint32_t v = 0; v < 19; ++v)
        p.CodeLength[v] = v << 16;
    return p;
}
constexpr TSlotParts SlotParts = MakeSlotParts();

// Fills `table` (root width rootBits, sub-tables after the root) for the code
// lengths; slots of unused codes are invalid. False when the code cannot serve
// here: over-subscribed, incomplete where `complete` is asked, or without codes.
bool BuildTable(const uint8_t* lengths, uint32_t count, TCodeKind kind, uint32_t rootBits, bool complete,
                uint32_t* table, uint32_t tableSize) noexcept
{
    const uint32_t* const parts = kind == TCodeKind::LitLen ? SlotParts.LitLen
                                  : kind == TCodeKind::Dist ? SlotParts.Dist
                                                            : SlotParts.CodeLength;
    // Counting and sorting go through four quarters of the symbols side by side:
    // in a single pass, a count bumped by a run of equal lengths waits for its
    // own store every time.
    constexpr uint32_t Lanes = 4;
    const uint32_t quarter = count / Lanes;
    const uint8_t* const quarters[Lanes] = {lengths, lengths + quarter, lengths + 2 * quarter, lengths + 3 * quarter};
    uint32_t laneCount[Lanes][MaxCodeLength + 1] = {};
    for (uint32_t i = 0; i < quarter; ++i) {
        ++laneCount[0][quarters[0][i]];
        ++laneCount[1][quarters[1][i]];
        ++laneCount[2][quarters[2][i]];
        ++laneCount[3][quarters[3][i]];
    }
    for (uint32_t v = Lanes * quarter; v < count; ++v) // the last quarter's tail
        ++laneCount[Lanes - 1][lengths[v]];
    uint32_t lengthCount[MaxCodeLength + 1];
    for (uint32_t n = 0; n <= MaxCodeLength; ++n)
        lengthCount[n] = laneCount[0][n] + laneCount[1][n] + laneCount[2][n] + laneCount[3][n];

    int32_t left = 1;
    uint32_t longest = 0;
    for (uint32_t n = 1; n <= MaxCodeLength; ++n) {
        left = 2 * left - static_cast<int32_t>(lengthCount[n]);
        if (left < 0)
            return false; // over-subscribed
        if (lengthCount[n])
            longest = n;
    }
    if (longest == 0 || (complete && left != 0))
        return false;

    // Slot parts in code order: by length, then by symbol, each quarter after the
    // ones before it. Unused symbols (length 0) go after all the others.
    uint32_t ordered[288];
    uint32_t next[Lanes][MaxCodeLength + 1];
    uint32_t position = 0;
    for (uint32_t n = 1; n <= MaxCodeLength; ++n)
        for (uint32_t k = 0; k < Lanes; ++k) {
            next[k][n] = position;
            position += laneCount[k][n];
        }
    for (uint32_t k = 0; k < Lanes; ++k) {
        next[k][0] = position;
        position += laneCount[k][0];
    }
    for (uint32_t i = 0; i < quarter; ++i) {
        ordered[next[0][quarters[0][i]]++] = parts[i];
        ordered[next[1][quarters[1][i]]++] = parts[quarter + i];
        ordered[next[2][quarters[2][i]]++] = parts[2 * quarter + i];
        ordered[next[3][quarters[3][i]]++] = parts[3 * quarter + i];
    }
    for (uint32_t v = Lanes * quarter; v < count; ++v)
        ordered[next[Lanes - 1][lengths[v]]++] = parts[v];

    const uint32_t invalid = kind == TCodeKind::Dist ? DistOtherFlag : OtherFlag;
    // A literal's slot holds the root width where other codes hold their own length.
    const auto withLength = [kind](uint32_t part, uint32_t length) {
        const bool literal = kind == TCodeKind::LitLen && (part & LitFlag);
        return part + ((literal ? LitRootBits : length) << 8 | length);
    };
    const uint32_t rootSize = 1u << rootBits;

    // The root is filled length by length: before the codes of length n go in,
    // the slots of the shorter codes are doubled from 2^(n-1) to 2^n, which
    // repeats each shorter code's slot every 2^length slots as a lookup of more
    // bits needs. Slots that no code reaches stay invalid.
    table[0] = invalid;
    uint32_t filled = 1;
    uint32_t code = 0; // canonical code of the current symbol, first bit highest
    uint32_t p = 0;
    const uint32_t rootLongest = std::min(longest, rootBits);
    for (uint32_t length = 1; length <= rootLongest; ++length) {
        std::memcpy(table + filled, table, filled * sizeof(uint32_t));
        filled *= 2;
        for (uint32_t k = lengthCount[length]; k > 0; --k, ++p, ++code)
            table[Reverse(code, length)] = withLength(ordered[p], length);
        code <<= 1;
    }
    for (; filled < rootSize; filled *= 2)
        std::memcpy(table + filled, table, filled * sizeof(uint32_t));

    // Longer codes: sub-tables linked from the root slot of their first rootBits bits.
    uint32_t used = rootSize; // slots taken by the root and the sub-tables so far
    uint32_t subStart = 0;    // current sub-table
    uint32_t subBits = 0;
    uint32_t subPrefix = ~0u; // root index that the current sub-table hangs from
    for (uint32_t length = rootBits + 1; length <= longest; ++length) {
        for (uint32_t k = lengthCount[length]; k > 0; --k, ++p, ++code) {
            const uint32_t index = Reverse(code, length);
            const uint32_t prefix = index & (rootSize - 1);
            if (prefix != subPrefix) {
                // A new sub-table: wide enough for the codes of this prefix that
                // follow, as long as they fill it.
                subBits = length - rootBits;
                int32_t room = 1 << subBits;
                for (uint32_t n = length; n < longest; ++n) {
                    room -= static_cast<int32_t>(n == length ? k : lengthCount[n]);
                    if (room <= 0)
                        break;
                    ++subBits;
                    room *= 2;
                }
                subStart = used;
                used += 1u << subBits;
                if (used > tableSize)
                    return false;
                std::fill(table + subStart, table + used, invalid);
                subPrefix = prefix;
                const uint32_t flags = kind == TCodeKind::Dist ? DistOtherFlag : OtherFlag | LinkFlag;
                table[prefix] = flags | subStart << 16 | subBits << 8 | rootBits;
            }
            const uint32_t subLength = length - rootBits;
            const uint32_t subSlot = withLength(ordered[p], subLength);
            for (uint32_t i = index >> rootBits; i < (1u << subBits); i += 1u << subLength)
                table[subStart + i] = subSlot;
        }
        code <<= 1;
    }
    return true;
}

struct TTables {
    uint32_t Lit[LitTableSize];
    uint32_t Dist[DistTableSize];
};

// The fixed codes' tables, built once per process.
const TTables& FixedTables() noexcept
{
    static const TTables* const tables = [] {
        static TTables t;
        uint8_t lengths[288 + 32];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        std::fill(lengths + 288, lengths + 320, 5);
        BuildTable(lengths, 288, TCodeKind::LitLen, LitRootBits, true, t.Lit, LitTableSize);
        BuildTable(lengths + 288, 32, TCodeKind::Dist, DistRootBits, false, t.Dist, DistTableSize);
        return &t;
    }();
    return *tables;
}

// ---- Bits

// The reader: `bits` holds `count` unread bits, the next in bit 0; above them
// lie zeros or the stream's following bits, so a fresh load ORed in at `count`
// is always right.
struct TReader {
    const uint8_t* In;
    const uint8_t* End; // bytes from here on are never read
    uint64_t Bits = 0;
    uint32_t Count = 0;

    // Loads bytes until 56 bits or more are held, or the input runs out: eight
    // at once while eight are left, which leaves stream bits above `count` too.
    void Fill() noexcept
    {
        if (End - In >= 8) {
            Bits |= LoadLe64(In) << Count;
            In += (63 - Count) >> 3;
            Count |= 56;
            return;
        }
        while (Count < 56 && In < End) {
            Bits |= static_cast<uint64_t>(*In++) << Count;
            Count += 8;
        }
    }
    // False when fewer than n bits (n <= 56) are left in the input.
    bool Ensure(uint32_t n) noexcept
    {
        if (Count < n)
            Fill();
        return Count >= n;
    }
    uint32_t Take(uint32_t n) noexcept
    {
        const auto v = static_cast<uint32_t>(Bits & ((uint64_t{1} << n) - 1));
        Bits >>= n;
        Count -= n;
        return v;
    }
};

// Copies a match of `length` bytes from `distance` back (within the output) in
// 8-byte pieces; writes up to 7 bytes past its end, and at least 32 bytes.
inline void CopyMatch(uint8_t* out, uint32_t length, uint32_t distance) noexcept
{
    uint8_t* const end = out + length;
    const uint8_t* src = out - distance;
    if (distance >= 8) {
        // A piece reads only bytes at least 8 before the ones it writes: all final.
        // Most matches are short: four pieces without a test first.
        Copy8(out, src);
        Copy8(out + 8, src + 8);
        Copy8(out + 16, src + 16);
        Copy8(out + 24, src + 24);
        out += 32;
        src += 32;
        while (out < end) {
            Copy8(out, src);
            out += 8;
            src += 8;
        }
    } else if (distance == 1) {
        const uint64_t run = 0x0101010101010101ull * *src;
        do {
            std::memcpy(out, &run, 8);
            out += 8;
        } while (out < end);
    } else {
        CopyShortPeriod(out, end, distance);
    }
}

// The extra bits of a length or distance slot: the bits after its code, out of
// the bits it consumes in all.
inline uint32_t ExtraBits(uint64_t saved, uint32_t e) noexcept
{
    return static_cast<uint32_t>((saved & ~(~uint64_t{0} << (e & 63))) >> (e >> 8 & 63));
}

// The slot index of the symbol after a literal, from the buffer as it was before
// the literal's bits (`before`) or after them (`after`). With BEXTR the processor
// takes the field that the literal's slot describes in its low 16 bits (start:
// the bits it consumes, width: the root's) in one step where a shift and a mask
// take two, and the lookups of a run of literals wait on each other that much
// less.
template <bool Bextr>
[[gnu::always_inline]] inline uint64_t AfterLiteral(uint64_t before, uint64_t after, uint32_t e) noexcept
{
#ifdef QUILLON_INFLATE_BMI2
    if constexpr (Bextr) {
        uint64_t index;
        asm("bextrq %2, %1, %0" : "=r"(index) : "r"(before), "r"(static_cast<uint64_t>(e)));
        return index;
    }
#endif
    (void)before;
    (void)e;
    return after & ((1u << LitRootBits) - 1);
}

// The output room a round of the fast loop needs: three literals. A match is
// copied in pieces where the room allows it (CopyMatch writes up to 7 bytes
// past its end, and at least 32 bytes), else byte by byte.
constexpr std::ptrdiff_t RoundRoom = 3;
constexpr std::ptrdiff_t PieceCopyRoom = 32;

class TMemoryInflater {
public:
    // bmi2: the loop may use BMI/BMI2 where the processor has them.
    TMemoryInflater(const uint8_t* in, const uint8_t* inEnd, uint8_t* out, uint8_t* outEnd, uint32_t crc, bool bmi2)
        : R{in, inEnd}, OutStart(out), Out(out), OutEnd(outEnd), CrcDone(out), Register(crc), Bmi2Allowed(bmi2)
    {
    }

    // True when the whole stream decoded without anything the shortcut leaves alone.
    bool Run() noexcept
    {
        for (;;) {
            if (!R.Ensure(3))
                return false;
            const uint32_t last = R.Take(1);
            const uint32_t type = R.Take(2);
            bool ok;
            if (type == 0)
                ok = Stored();
            else if (type == 1)
                ok = Codes(FixedTables().Lit, FixedTables().Dist);
            else if (type == 2)
                ok = Dynamic();
            else
                ok = false;
            if (!ok)
                return false;
            // the CRC takes the output while it is still in the processor's cache
            if (last || Out - CrcDone >= CrcPiece)
                FoldCrc();
            if (last)
                return true;
        }
    }

    // The CRC register after the bytes produced, from `crc` before them.
    uint32_t Crc() const noexcept { return Register; }

    size_t Produced() const noexcept { return static_cast<size_t>(Out - OutStart); }
    // Bits consumed from the start of the input.
    uint64_t Consumed(const uint8_t* in) const noexcept { return 8 * static_cast<uint64_t>(R.In - in) - R.Count; }

private:
    TReader R;
    uint8_t* const OutStart;
    uint8_t* Out;
    uint8_t* const OutEnd;  // the declared size: nothing is written from here on
    const uint8_t* CrcDone; // the bytes before it are in Register
    uint32_t Register;
    [[maybe_unused]] const bool Bmi2Allowed; // read only where the BMI2 loop is built
    TTables Tables;
    static constexpr std::ptrdiff_t CrcPiece = 64 << 10;

    // Folds the bytes produced into the CRC, in pieces that CrcUpdate's count
    // holds (an entry may be larger than 2 GiB).
    void FoldCrc() noexcept
    {
        constexpr std::ptrdiff_t piece = 1 << 30;
        for (std::ptrdiff_t left = Out - CrcDone; left > 0; left -= piece) {
            const auto n = static_cast<int32_t>(std::min(left, piece));
            Register = CrcUpdate(Register, CrcDone, n);
            CrcDone += n;
        }
    }

    bool Stored() noexcept
    {
        R.Take(R.Count & 7);
        if (!R.Ensure(32))
            return false;
        const uint32_t length = R.Take(16);
        if (R.Take(16) != (~length & 0xFFFF))
            return false;
        // whole bytes left in the bit buffer come first
        uint32_t n = length;
        while (n > 0 && R.Count >= 8) {
            if (Out == OutEnd)
                return false;
            *Out++ = static_cast<uint8_t>(R.Take(8));
            --n;
        }
        if (n == 0)
            return true;
        R.Bits = 0; // all its bits were taken: what lies above them is read directly now
        if (n > static_cast<size_t>(R.End - R.In) || n > static_cast<size_t>(OutEnd - Out))
            return false;
        std::memcpy(Out, R.In, n);
        Out += n;
        R.In += n;
        return true;
    }

    bool Dynamic() noexcept
    {
        TReader r = R; // in registers while the code lengths are read
        if (!r.Ensure(14))
            return false;
        const uint32_t litCount = r.Take(5) + 257;
        const uint32_t distCount = r.Take(5) + 1;
        const uint32_t lengthCodes = r.Take(4) + 4;
        if (litCount > 286 || distCount > 30)
            return false; // symbols that are invalid anyway; the ordinary path decides
        uint8_t lengths[288 + 32] = {};
        for (uint32_t i = 0; i < lengthCodes; ++i) {
            if (!r.Ensure(3))
                return false;
            lengths[CodeLengthOrder[i]] = static_cast<uint8_t>(r.Take(3));
        }
        uint32_t clTable[1u << CodeLengthBits];
        if (!BuildTable(lengths, 19, TCodeKind::CodeLength, CodeLengthBits, true, clTable, 1u << CodeLengthBits))
            return false;
        std::fill(lengths, lengths + 19, 0);

        const uint32_t total = litCount + distCount;
        uint32_t i = 0;
        uint8_t previous = 0;
        while (i < total) {
            if (!r.Ensure(14)) // 7 code bits and 7 repeat bits
                return false;
            const uint32_t e = clTable[r.Bits & ((1u << CodeLengthBits) - 1)];
            r.Take(e & 0xFF);
            const uint32_t symbol = e >> 16;
            if (symbol < 16) {
                lengths[i++] = previous = static_cast<uint8_t>(symbol);
                continue;
            }
            uint32_t repeat;
            uint8_t value = 0;
            if (symbol == 16) {
                repeat = 3 + r.Take(2);
                value = previous;
            } else if (symbol == 17) {
                repeat = 3 + r.Take(3);
            } else {
                repeat = 11 + r.Take(7);
            }
            previous = value;
            if (i + repeat > total)
                return false;
            std::fill(lengths + i, lengths + i + repeat, value);
            i += repeat;
        }
        R = r;
        // the literal/length code must be complete; the distance code may be incomplete
        if (!BuildTable(lengths, litCount, TCodeKind::LitLen, LitRootBits, true, Tables.Lit, LitTableSize))
            return false;
        if (!BuildTable(lengths + litCount, distCount, TCodeKind::Dist, DistRootBits, false, Tables.Dist,
                        DistTableSize))
            return false; // also a block without distance codes: rare, left to the ordinary path
        return Codes(Tables.Lit, Tables.Dist);
    }

    // The fast loop over one block's symbols: 1 at its end-of-block code, -1 where
    // the shortcut gives up, 0 when the input or the output is too close to its
    // end for another round (the careful loop goes on from there).
    //
    // A round decodes up to three literals, or up to two literals and a match.
    // It starts with the slot of its first symbol already looked up, and a slot
    // is consumed as soon as it is loaded, before its kind is tested: the next
    // lookup waits only for the shift. A refill makes all 64 bits of the buffer
    // stream bits (`count` of them consumable, 56 or more), which is enough for
    // two literals (11 bits each from the root), a length (16) and the
    // distance's root lookup (8), or for three literals and the next lookup (11).
    // Only a distance may need a refill first: its code and extra bits (28 at
    // most) and the next round's lookup must be in the buffer.
    //
    // `count` drops by whole slots: only its low byte is the bit count.
    template <bool Bextr>
    [[gnu::always_inline]] inline int32_t FastCodes(const uint32_t* lit, const uint32_t* dist) noexcept
    {
        constexpr uint64_t litMask = (1u << LitRootBits) - 1;
        constexpr uint64_t distMask = (1u << DistRootBits) - 1;
        // A round refills at most twice after the test that lets it run, and the
        // first round also follows the refill before the loop: each loads 8 bytes
        // and moves on by 7 at most.
        const uint8_t* const inFastEnd = R.End - std::min<std::ptrdiff_t>(R.End - R.In, 24);
        uint8_t* const outEnd = OutEnd;
        uint8_t* const outFastEnd = outEnd - std::min<std::ptrdiff_t>(outEnd - OutStart, RoundRoom);
        const uint8_t* in = R.In;
        uint64_t bits = R.Bits;
        uint32_t count = R.Count;
        uint8_t* out = Out;
        const uint8_t* const outStart = OutStart;
        int32_t rc = 0;

        const auto refill = [&]() {
            bits |= LoadLe64(in) << static_cast<uint8_t>(count);
            in += 7 - (count >> 3 & 7);
            count |= 56;
        };
        uint64_t saved = 0; // the buffer before the latest slot's bits: its extra bits
        const auto consume = [&](uint32_t e) {
            saved = bits;
            bits >>= e & 63;
            count -= e;
        };

        if (in >= inFastEnd || out >= outFastEnd)
            return 0;
        refill();
        uint32_t e = lit[bits & litMask];
        do {
            consume(e);
            if (e & LitFlag) {
                // a second and a third literal, each looked up before the last is stored
                uint32_t byte = e >> 16;
                e = lit[AfterLiteral<Bextr>(saved, bits, e)];
                consume(e);
                *out++ = static_cast<uint8_t>(byte);
                if (e & LitFlag) {
                    byte = e >> 16;
                    e = lit[AfterLiteral<Bextr>(saved, bits, e)];
                    consume(e);
                    *out++ = static_cast<uint8_t>(byte);
                    if (e & LitFlag) {
                        byte = e >> 16;
                        e = lit[AfterLiteral<Bextr>(saved, bits, e)];
                        refill();
                        *out++ = static_cast<uint8_t>(byte);
                        continue;
                    }
                }
            }
            if (e & OtherFlag) {
                if (!(e & LinkFlag)) {
                    rc = e & EndFlag ? 1 : -1; // the end of the block, or an invalid code
                    break;
                }
                // the root bits are consumed: the sub-table slot follows
                e = lit[(e >> 16 & 0xFFF) + (bits & ((1u << (e >> 8 & 0xFF)) - 1))];
                consume(e);
                if (e & LitFlag) {
                    const uint32_t byte = e >> 16;
                    e = lit[bits & litMask];
                    refill();
                    *out++ = static_cast<uint8_t>(byte);
                    continue;
                }
                if (e & OtherFlag) {
                    rc = e & EndFlag ? 1 : -1;
                    break;
                }
            }
            // A length: base plus extra bits, all consumed already.
            const uint32_t length = (e >> 16) + ExtraBits(saved, e); // no flags: the base alone

            e = dist[bits & distMask];
            // the distance's bits (root 8, sub-table 7, extra 13) and the next lookup (11)
            if (static_cast<uint8_t>(count) < 8 + 7 + 13 + LitRootBits)
                refill();
            if (e & DistOtherFlag) {
                const uint32_t subStart = e >> 16 & 0x7FFF;
                if (subStart == 0) {
                    rc = -1; // invalid code
                    break;
                }
                bits >>= DistRootBits;
                count -= DistRootBits;
                e = dist[subStart + (bits & ((1u << (e >> 8 & 0xFF)) - 1))];
                if (e & DistOtherFlag) {
                    rc = -1;
                    break;
                }
            }
            consume(e);
            const uint32_t distance = (e >> 16) + ExtraBits(saved, e);
            if (distance > static_cast<size_t>(out - outStart)) {
                rc = -1; // reaches before the output: the ordinary path reads its zeroed window
                break;
            }
            // the next round's lookup and refill go ahead of the copy
            e = lit[bits & litMask];
            refill();
            uint8_t* const dst = out;
            if (outEnd - dst < static_cast<std::ptrdiff_t>(length) + PieceCopyRoom) {
                // near the end of the output: the match must fit exactly
                if (length > static_cast<size_t>(outEnd - dst)) {
                    rc = -1; // more output than declared
                    break;
                }
                out += length;
                const uint8_t* const src = dst - distance;
                for (uint32_t i = 0; i < length; ++i)
                    dst[i] = src[i];
                continue;
            }
            out += length;
            CopyMatch(dst, length, distance);
        } while (in < inFastEnd && out < outFastEnd);
        // At a round's end the slot looked up is not consumed yet: the careful
        // loop looks it up again.
        R.In = in;
        R.Bits = bits;
        R.Count = count & 0xFF;
        Out = out;
        return rc;
    }

    int32_t FastCodesGeneric(const uint32_t* lit, const uint32_t* dist) noexcept { return FastCodes<false>(lit, dist); }
#ifdef QUILLON_INFLATE_BMI2
    // The same loop where the processor shifts and masks by a register without
    // moving the count first: the extra bits of lengths and distances come cheaper.
    __attribute__((target("bmi,bmi2"))) int32_t FastCodesBmi2(const uint32_t* lit, const uint32_t* dist) noexcept
    {
        return FastCodes<true>(lit, dist);
    }
#endif

    // Decodes one block's symbols up to its end-of-block code.
    bool Codes(const uint32_t* lit, const uint32_t* dist) noexcept
    {
#ifdef QUILLON_INFLATE_BMI2
        static const bool bmi2 = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        const bool useBmi2 = bmi2 && Bmi2Allowed;
        const int32_t rc = useBmi2 ? FastCodesBmi2(lit, dist) : FastCodesGeneric(lit, dist);
#else
        const int32_t rc = FastCodesGeneric(lit, dist);
#endif
        if (rc != 0)
            return rc > 0;
        return CodesCarefully(lit, dist);
    }

    // The same one symbol at a time, with every bound checked: the end of a block
    // near the end of the input or of the output. The reader and the output
    // position are copied to locals: the byte stores could otherwise change the
    // members for all the compiler knows.
    bool CodesCarefully(const uint32_t* lit, const uint32_t* dist) noexcept
    {
        TReader r = R;
        uint8_t* out = Out;
        const bool ok = CodesCarefully(r, out, lit, dist);
        R = r;
        Out = out;
        return ok;
    }

    bool CodesCarefully(TReader& r, uint8_t*& out, const uint32_t* lit, const uint32_t* dist) const noexcept
    {
        for (;;) {
            // The block-by-block decoder looks up to 15 bits ahead for a symbol:
            // those bits must lie in what the input offers, or it would run out.
            r.Fill();
            if (r.Count < MaxCodeLength)
                return false;
            uint32_t e = lit[r.Bits & ((1u << LitRootBits) - 1)];
            if ((e & OtherFlag) && (e & LinkFlag)) {
                r.Take(LitRootBits);
                e = lit[(e >> 16 & 0xFFF) + (r.Bits & ((1u << (e >> 8 & 0xFF)) - 1))];
            }
            if ((e & 0xFF) > r.Count)
                return false;
            if (e & LitFlag) {
                if (out == OutEnd)
                    return false;
                r.Take(e & 0xFF);
                *out++ = static_cast<uint8_t>(e >> 16);
                continue;
            }
            if (e & OtherFlag) {
                if (!(e & EndFlag))
                    return false;
                r.Take(e & 0xFF);
                return true;
            }
            const uint32_t codeBits = e >> 8 & 0xFF;
            r.Take(codeBits);
            const uint32_t length = (e >> 16 & 0x1FF) + r.Take((e & 0xFF) - codeBits);

            if (r.Count < MaxCodeLength)
                return false;
            e = dist[r.Bits & ((1u << DistRootBits) - 1)];
            if (e & DistOtherFlag) {
                const uint32_t subStart = e >> 16 & 0x7FFF;
                if (subStart == 0)
                    return false; // invalid code
                r.Take(DistRootBits);
                e = dist[subStart + (r.Bits & ((1u << (e >> 8 & 0xFF)) - 1))];
                if (e & DistOtherFlag)
                    return false;
            }
            if ((e & 0xFF) > r.Count)
                return false;
            const uint32_t distCode = e >> 8 & 0xFF;
            r.Take(distCode);
            const uint32_t distance = (e >> 16 & 0x7FFF) + r.Take((e & 0xFF) - distCode);
            if (distance > static_cast<size_t>(out - OutStart) || length > static_cast<size_t>(OutEnd - out))
                return false;
            const uint8_t* src = out - distance;
            for (uint32_t i = 0; i < length; ++i)
                out[i] = src[i];
            out += length;
        }
    }
};

} // namespace

bool InflateIntoMemory(TDecoderState& s) noexcept
{
    std::vector<uint8_t>* const sink = s.Memory.Out;
    if (!sink || s.BytesTaken != 0 || s.UncompressedSize == SizeUnknown || s.UncompressedSize < 0)
        return false;
    const size_t outStart = sink->size(); // the sink only appends: this is where the entry's bytes go
    const int64_t inStart = s.InputStream->Position();
    const int64_t streamLeft = static_cast<int64_t>(s.Memory.Archive.size()) - inStart;
    if (streamLeft <= 0)
        return false;
    // The block-by-block reader reads no byte past the limit and its read-ahead:
    // neither does this.
    const int64_t readable = std::min<int64_t>(streamLeft, s.CompressedLimit + InputReadAhead);
    // A declared size that those bytes cannot give would only cost an allocation of
    // that size before the data run out: the block decoder reports such an entry.
    if (s.UncompressedSize > readable * MaxInflateRatio)
        return false;
    // A local size beyond the central one is no reason to take more: no byte past
    // the output limit is kept (the block decoder reports such an entry).
    if (s.OutputLimit != SizeUnknown && s.UncompressedSize > s.OutputLimit)
        return false;
    // A size that this process cannot address (on a 32-bit system) is the block
    // decoder's to report as it writes.
    if (static_cast<uint64_t>(s.UncompressedSize) > sink->max_size() - outStart)
        return false;
    const uint8_t* const in = s.Memory.Archive.data() + inStart;

    const auto size = static_cast<size_t>(s.UncompressedSize);
    // Exactly the declared size: a caller that reserved it gets no second allocation.
    // Memory that cannot be had leaves the entry to the block decoder, which writes
    // as it goes and lets the sink say what it can take.
    uint8_t* out = nullptr;
    try {
        sink->resize(outStart + size);
        out = sink->data() + outStart;
    } catch (const std::bad_alloc&) {
        return false;
    }
    TMemoryInflater inflater(in, in + readable, out, out + size, s.Crc, s.Options.Bmi2);
    if (!inflater.Run()) {
        sink->resize(outStart);
        return false;
    }
    const size_t produced = inflater.Produced();
    sink->resize(outStart + produced);
    s.Crc = inflater.Crc();
    s.WindowIndex = static_cast<uint32_t>(produced % WindowSize);

    // Leave the input as the block reader would after taking the bytes that hold
    // the consumed bits: the block with the last of them in InputBuffer, the bits
    // after them in the bit buffer. A data descriptor is read from there.
    const uint64_t consumed = inflater.Consumed(in);
    const auto taken = static_cast<int64_t>((consumed + 7) / 8);
    const int64_t block = taken > 0 ? (taken - 1) / InputBlockSize : 0;
    const auto blockBytes = static_cast<int32_t>(std::min<int64_t>(InputBlockSize, readable - block * InputBlockSize));
    std::memcpy(s.InputBuffer, in + block * InputBlockSize, static_cast<size_t>(blockBytes));
    s.InputIndex = static_cast<int32_t>(taken - block * InputBlockSize);
    s.InputLast = blockBytes - 1;
    s.BytesTaken = block * InputBlockSize + blockBytes;
    s.InputRead = s.BytesTaken;
    s.InputStream->Seek(inStart + s.BytesTaken);
    s.BitCount = static_cast<uint32_t>(8 * taken - static_cast<int64_t>(consumed));
    s.BitBuffer = s.BitCount ? static_cast<uint32_t>(in[taken - 1] >> (8 - s.BitCount)) : 0;
    return true;
}
