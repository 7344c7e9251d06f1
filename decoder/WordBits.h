// A bit reader for the legacy methods' decode loops: up to 64 bits in a local
// register, taken eight bytes at a time from the input block while eight are
// left in it, a byte at a time (through the state's refill) otherwise. It hands
// out the same bits, refills the input at the same moments and so sees the end
// of the input at the same code as the state's own reader; Release gives the
// whole bytes it still holds back to the input block.
#pragma once
#include "DecoderState.h"
#include "WordCopy.h"

#include <cstdint>

class TWordBits {
public:
    // Takes over the state's reader: its bit buffer and position in InputBuffer.
    explicit TWordBits(TDecoderState& s) noexcept : S(s), Buffer(s.BitBuffer), Count(s.BitCount)
    {
        s.BitBuffer = 0;
        s.BitCount = 0;
    }

    TWordBits(const TWordBits&) = delete;
    TWordBits& operator=(const TWordBits&) = delete;

    // Afterwards Count >= n (n <= 32). Slow path: bytes one by one while fewer
    // than n bits are held, exactly as TDecoderState::NeedBits.
    void Need(uint32_t n) noexcept
    {
        if (Count >= n) [[likely]]
            return;
        if (S.InputLast + 1 - S.InputIndex >= 8) [[likely]] {
            Buffer |= LoadLe64(S.InputBuffer + S.InputIndex) << Count;
            S.InputIndex += static_cast<int32_t>((63 - Count) >> 3);
            Count |= 56;
            return;
        }
        const THeld held = PullBytes(S, {Buffer, Count}, n);
        Buffer = held.Buffer;
        Count = held.Count;
    }

    uint32_t Peek(uint32_t n) const noexcept { return static_cast<uint32_t>(Buffer) & BitMasks[n]; }
    uint32_t Held() const noexcept { return Count; }

    void Drop(uint32_t n) noexcept
    {
        Buffer >>= n;
        Count -= n;
    }

    // Hands the reader back to the state: whole bytes held go back to InputBuffer as
    // far as they came from the block now in it; the rest (from the block before a
    // refill: fewer than 32 bits) stays in the state's bit buffer.
    void Release() noexcept
    {
        uint32_t back = Count / 8;
        if (back > static_cast<uint32_t>(S.InputIndex))
            back = static_cast<uint32_t>(S.InputIndex);
        S.InputIndex -= static_cast<int32_t>(back);
        Count -= 8 * back;
        S.BitBuffer = static_cast<uint32_t>(Buffer & ((uint64_t{1} << Count) - 1));
        S.BitCount = Count;
    }

private:
    struct THeld {
        uint64_t Buffer;
        uint32_t Count;
    };

    // The bytes one by one while fewer than n bits are held, exactly as
    // TDecoderState::NeedBits. Values in and out, so that the reader itself never
    // has its address taken and stays in registers in the decode loops.
    static THeld PullBytes(TDecoderState& s, THeld held, uint32_t n) noexcept
    {
        while (held.Count < n) {
            if (s.InputIndex > s.InputLast)
                s.RefillInput();
            held.Buffer |= static_cast<uint64_t>(s.InputBuffer[s.InputIndex++]) << held.Count;
            held.Count += 8;
        }
        return held;
    }

    TDecoderState& S;
    uint64_t Buffer; // unconsumed bits, the next one in bit 0; none above Count
    uint32_t Count;  // valid bits in Buffer
};
