// Test-only writer of bit streams, field by field, in the order every ZIP method's
// bit reader takes them: plain fields go least significant bit first, Huffman codes
// most significant bit first. TDeflateWriter adds deflate's blocks, symbols and
// matches on top of it; the shrink and implode writers use TBitWriter itself.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ziptest {

class TBitWriter {
public:
    // Appends the low `bits` bits of `value` (at most 32), lowest first.
    TBitWriter& Bits(uint32_t value, uint32_t bits)
    {
        uint64_t rest = value & ((uint64_t{1} << bits) - 1);
        while (bits > 0) { // a byte's worth at a time: the writers of large test inputs lean on this
            const uint32_t used = Count % 8;
            if (used == 0)
                Out.push_back(0);
            const uint32_t take = std::min(8 - used, bits);
            Out.back() |= static_cast<uint8_t>((rest & ((1u << take) - 1)) << used);
            rest >>= take;
            bits -= take;
            Count += take;
        }
        return *this;
    }

    // Appends a Huffman code of `length` bits, its first (most significant) bit first.
    TBitWriter& Code(uint32_t code, uint32_t length)
    {
        for (uint32_t i = length; i-- > 0;)
            PutBit((code >> i) & 1);
        return *this;
    }

    // Pads with zero bits to the next byte boundary.
    TBitWriter& Align()
    {
        while (Count % 8 != 0)
            PutBit(0);
        return *this;
    }

    // Appends whole bytes (the writer must be byte-aligned).
    TBitWriter& Raw(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            Bits(b, 8);
        return *this;
    }

    uint64_t BitCount() const { return Count; }

    // The stream so far, the last byte padded with zero bits.
    const std::vector<uint8_t>& Bytes() const { return Out; }

private:
    void PutBit(uint32_t bit)
    {
        if (Count % 8 == 0)
            Out.push_back(0);
        Out.back() |= static_cast<uint8_t>(bit << (Count % 8));
        ++Count;
    }

    std::vector<uint8_t> Out;
    uint64_t Count = 0;
};

// Canonical Huffman codes for a list of code lengths (0 = unused): the code of
// each symbol, as deflate assigns them.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
    uint32_t perLength[17] = {}; // perLength[0] stays 0: unused symbols take no code
    for (uint8_t len : lengths)
        if (len)
            ++perLength[len];
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (uint32_t n = 1; n <= 16; ++n) {
        code = (code + perLength[n - 1]) << 1;
        next[n] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (std::size_t v = 0; v < lengths.size(); ++v)
        if (lengths[v])
            codes[v] = next[lengths[v]]++;
    return codes;
}

// A length or distance as deflate codes it: a symbol and extra bits.
struct TCodedValue {
    uint32_t Symbol;
    uint32_t Extra;
    uint32_t ExtraBits;
};

// Length 3..258 -> literal/length symbol 257..285 with its extra bits.
inline TCodedValue CodeLength(uint32_t length)
{
    static const uint32_t base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint32_t extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    if (length < 3 || length > 258)
        throw std::invalid_argument("length out of range");
    uint32_t i = 28;
    while (base[i] > length)
        --i;
    return {257 + i, length - base[i], extra[i]};
}

// Distance 1..32768 -> distance symbol 0..29 with its extra bits; deflate64 adds
// 32769..65536 as symbols 30 and 31.
inline TCodedValue CodeDistance(uint32_t distance, bool deflate64 = false)
{
    static const uint32_t base[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
    static const uint32_t extra[] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
    if (distance < 1 || distance > (deflate64 ? 65536u : 32768u))
        throw std::invalid_argument("distance out of range");
    uint32_t i = 31;
    while (base[i] > distance)
        --i;
    return {i, distance - base[i], extra[i]};
}

// What a match appends to `out`, byte by byte, as inflate copies it; positions
// before the start read zeros.
inline void AppendMatch(std::vector<uint8_t>& out, uint32_t length, uint32_t distance)
{
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(out.size() >= distance ? out[out.size() - distance] : 0);
}

inline std::vector<uint8_t> FixedLitLengths()
{
    std::vector<uint8_t> l(288);
    for (uint32_t v = 0; v < 288; ++v)
        l[v] = v < 144 ? 8 : v < 256 ? 9 : v < 280 ? 7 : 8;
    return l;
}

// Writes deflate blocks. After a block header, symbols use that block's codes.
class TDeflateWriter : public TBitWriter {
public:
    // Header of a stored block and its bytes; nlen overrides the complement of LEN.
    TDeflateWriter& StoredBlock(bool final, const std::vector<uint8_t>& bytes, int64_t nlen = -1)
    {
        Bits(final, 1).Bits(0, 2).Align();
        const uint32_t len = static_cast<uint32_t>(bytes.size());
        Bits(len, 16).Bits(nlen >= 0 ? static_cast<uint32_t>(nlen) : ~len & 0xFFFF, 16);
        Raw(bytes);
        return *this;
    }

    TDeflateWriter& FixedBlock(bool final)
    {
        Bits(final, 1).Bits(1, 2);
        UseCodes(FixedLitLengths(), std::vector<uint8_t>(32, 5));
        return *this;
    }

    // A dynamic block whose code lengths are sent one by one with a code-length
    // code that gives symbols 0..15 four bits each (16, 17 and 18 unused).
    TDeflateWriter& DynamicBlock(bool final, const std::vector<uint8_t>& litLengths,
                                 const std::vector<uint8_t>& distLengths)
    {
        std::vector<uint8_t> clLengths(19, 0);
        for (uint32_t v = 0; v < 16; ++v)
            clLengths[v] = 4;
        std::vector<std::pair<uint32_t, uint32_t>> tokens;
        for (uint8_t l : litLengths)
            tokens.push_back({l, 0});
        for (uint8_t l : distLengths)
            tokens.push_back({l, 0});
        DynamicHeader(final, static_cast<uint32_t>(litLengths.size()), static_cast<uint32_t>(distLengths.size()),
                      clLengths, 19, tokens);
        UseCodes(litLengths, distLengths);
        return *this;
    }

    // A dynamic block header field by field: counts, the first `clCount` code-length
    // code lengths (clLengths is indexed by symbol 0..18 and sent in deflate's
    // order), then the tokens (code-length symbol, extra bits value) in that code.
    // Call UseCodes afterwards to write symbols with the lengths they describe.
    TDeflateWriter& DynamicHeader(bool final, uint32_t litCount, uint32_t distCount,
                                  const std::vector<uint8_t>& clLengths, uint32_t clCount,
                                  const std::vector<std::pair<uint32_t, uint32_t>>& tokens)
    {
        static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        Bits(final, 1).Bits(2, 2);
        Bits(litCount - 257, 5).Bits(distCount - 1, 5).Bits(clCount - 4, 4);
        for (uint32_t i = 0; i < clCount; ++i)
            Bits(clLengths[order[i]], 3);
        const std::vector<uint32_t> clCodes = CanonicalCodes(clLengths);
        for (auto [symbol, extra] : tokens) {
            Code(clCodes[symbol], clLengths[symbol]);
            if (symbol == 16)
                Bits(extra, 2);
            else if (symbol == 17)
                Bits(extra, 3);
            else if (symbol == 18)
                Bits(extra, 7);
        }
        return *this;
    }

    TDeflateWriter& UseCodes(const std::vector<uint8_t>& litLengths, const std::vector<uint8_t>& distLengths)
    {
        LitLengths = litLengths;
        DistLengths = distLengths;
        LitCodes = CanonicalCodes(litLengths);
        DistCodes = CanonicalCodes(distLengths);
        return *this;
    }

    // A literal/length symbol by number (0..287).
    TDeflateWriter& Symbol(uint32_t v)
    {
        if (v >= LitLengths.size() || LitLengths[v] == 0)
            throw std::invalid_argument("symbol has no code");
        Code(LitCodes[v], LitLengths[v]);
        return *this;
    }

    // A distance symbol by number (0..31).
    TDeflateWriter& DistSymbol(uint32_t v)
    {
        if (v >= DistLengths.size() || DistLengths[v] == 0)
            throw std::invalid_argument("distance symbol has no code");
        Code(DistCodes[v], DistLengths[v]);
        return *this;
    }

    TDeflateWriter& Literal(uint8_t b) { return Symbol(b); }
    TDeflateWriter& Literals(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes)
            Literal(b);
        return *this;
    }
    TDeflateWriter& EndOfBlock() { return Symbol(256); }

    TDeflateWriter& Match(uint32_t length, uint32_t distance)
    {
        const TCodedValue l = CodeLength(length);
        Symbol(l.Symbol).Bits(l.Extra, l.ExtraBits);
        const TCodedValue d = CodeDistance(distance);
        DistSymbol(d.Symbol).Bits(d.Extra, d.ExtraBits);
        return *this;
    }

    // A deflate64 match: length 3..65538 and distance 1..65536. Lengths up to 257
    // are coded as in deflate; longer ones (or any, with `longForm`) take symbol
    // 285 and 16 extra bits on base 3.
    TDeflateWriter& Match64(uint32_t length, uint32_t distance, bool longForm = false)
    {
        if (length < 3 || length > 65538)
            throw std::invalid_argument("length out of range");
        if (longForm || length > 257) {
            Symbol(285).Bits(length - 3, 16);
        } else {
            const TCodedValue l = CodeLength(length);
            Symbol(l.Symbol).Bits(l.Extra, l.ExtraBits);
        }
        const TCodedValue d = CodeDistance(distance, true);
        DistSymbol(d.Symbol).Bits(d.Extra, d.ExtraBits);
        return *this;
    }

private:
    std::vector<uint8_t> LitLengths, DistLengths;
    std::vector<uint32_t> LitCodes, DistCodes;
};

} // namespace ziptest
