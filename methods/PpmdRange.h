// The range decoder of PPMd variant I (the carry-less coder that 7-Zip's ZIP
// writer uses for method 98): 32-bit low, range and code, renormalised a byte at
// a time whenever the top byte of low settles or the range falls below 2^15.
// Its bytes come from a window that the owner refills; reading past the end of
// the data gives zeros and marks the decoder as run dry.
#pragma once
#include <cstdint>

class TPpmdRange {
public:
    // Refills Next/End with the bytes that follow; false at the end of the data.
    using TRefill = bool (*)(TPpmdRange& range, void* owner) noexcept;

    TPpmdRange(TRefill refill, void* owner) noexcept : Refill(refill), Owner(owner) {}

    const uint8_t* Next = nullptr;
    const uint8_t* End = nullptr;

    // Reads the first 4 bytes. False when they cannot start a stream.
    bool Start() noexcept
    {
        Low = 0;
        Range = 0xFFFFFFFF;
        Code = 0;
        for (int i = 0; i < 4; ++i)
            Code = Code << 8 | TakeByte();
        return Code != 0xFFFFFFFF;
    }

    // Where the next symbol lies within `total`; `total` or more when the stream
    // cannot be one that a writer made.
    uint32_t Threshold(uint32_t total) noexcept
    {
        Range /= total;
        if (Range == 0) {
            Broken = true;
            return total;
        }
        return Code / Range;
    }

    // Where the next binary decision lies within 2^14.
    uint32_t BinaryThreshold() noexcept
    {
        Range >>= 14;
        return Code / Range; // the range is at least 2^15 between symbols
    }

    // Takes the symbol that spans [start, start + size) of the last threshold's scale.
    void Decode(uint32_t start, uint32_t size) noexcept
    {
        start *= Range;
        Low += start;
        Code -= start;
        Range *= size;
        for (;;) {
            if ((Low ^ (Low + Range)) >= Top) {
                if (Range >= Bottom)
                    return;
                Range = (0 - Low) & (Bottom - 1);
            }
            Code = Code << 8 | TakeByte();
            Range <<= 8;
            Low <<= 8;
            if (Range == 0) { // no writer's coder gets here: it would never stop
                Broken = true;
                return;
            }
        }
    }

    // After the last symbol of a whole stream every byte the writer flushed is read.
    bool FinishedCleanly() const noexcept { return Code == 0; }
    // Bytes were asked for past the end of the data.
    bool RanDry() const noexcept { return Dry; }
    // The coder reached a state no writer produces.
    bool IsBroken() const noexcept { return Broken; }
    bool Failed() const noexcept { return Dry | Broken; }

private:
    static constexpr uint32_t Top = 1u << 24;
    static constexpr uint32_t Bottom = 1u << 15;

    uint8_t TakeByte() noexcept
    {
        if (Next == End && !Refill(*this, Owner)) {
            Dry = true;
            return 0;
        }
        return *Next++;
    }

    uint32_t Low = 0, Range = 0, Code = 0;
    bool Dry = false, Broken = false;
    TRefill Refill;
    void* Owner;
};
