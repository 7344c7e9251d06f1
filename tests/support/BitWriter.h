// Test-only writer of deflate bit streams, field by field: plain fields go least
// significant bit first, Huffman codes most significant bit first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ziptest {

class TBitWriter {
public:
    // Appends the low `bits` bits of `value` (at most 32), lowest first.
    TBitWriter& Bits(uint32_t value, uint32_t bits)
    {
        for (uint32_t i = 0; i < bits; ++i)
            PutBit((value >> i) & 1);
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

} // namespace ziptest
