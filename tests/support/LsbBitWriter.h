// Test-only writer of bit streams whose bits are taken least significant first,
// the order of the ZIP methods' bit readers.
#pragma once
#include <cstdint>
#include <vector>

namespace ziptest {

class TLsbBitWriter {
public:
    // Appends the low `bits` bits of `value` (at most 24), lowest first.
    void Put(uint32_t value, uint32_t bits)
    {
        Pending |= static_cast<uint64_t>(value & ((1u << bits) - 1)) << PendingBits;
        PendingBits += bits;
        TotalBits += bits;
        while (PendingBits >= 8) {
            Out.push_back(static_cast<uint8_t>(Pending));
            Pending >>= 8;
            PendingBits -= 8;
        }
    }

    // Appends a whole byte without regard to bit alignment (only used while aligned).
    void PutByte(uint8_t b) { Put(b, 8); }

    uint64_t BitsWritten() const { return TotalBits; }

    // The stream so far, the last byte padded with zero bits.
    std::vector<uint8_t> Finish() const
    {
        std::vector<uint8_t> out = Out;
        if (PendingBits > 0)
            out.push_back(static_cast<uint8_t>(Pending));
        return out;
    }

private:
    std::vector<uint8_t> Out;
    uint64_t Pending = 0;
    uint32_t PendingBits = 0;
    uint64_t TotalBits = 0;
};

} // namespace ziptest
