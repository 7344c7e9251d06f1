// Inflate's pieces shared by the plain decoder (Inflate.cpp) and its fast loops
// (InflateFast.cpp). Not part of the decoder's public interface.
#pragma once
#include "DecoderState.h"
#include "HuffTables.h"

#include <cstdint>

// Decodes the symbols of one block until its end-of-block code: 0, -2, -3 or -4.
int32_t InflateCodes(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                     uint32_t distBits) noexcept;

// The fast loop's answer when it stops before the end of the block and hands the
// rest to the plain decoder.
constexpr int32_t InflateFastPaused = 1;

// Bytes the fast loop needs in InputBuffer: one 8-byte load per symbol.
constexpr int32_t FastInputMargin = 8;
// The fast loop runs while WindowIndex is below this, so that the longest match
// (258 bytes) ends before the window does, no flush happens inside it, and 8
// bytes remain after it for a copy that overshoots and then restores them.
constexpr uint32_t FastWindowLimit = WindowSize - 258 - 8;

inline bool InflateFastReady(const TDecoderState& s) noexcept
{
    return s.InputLast - s.InputIndex + 1 >= FastInputMargin && s.WindowIndex < FastWindowLimit;
}

// Decodes symbols while InflateFastReady holds. Returns 0 at the end of the block,
// -4 for corrupt data, or InflateFastPaused; in every case BitBuffer, BitCount,
// InputIndex and WindowIndex are what the plain decoder would have left.
int32_t InflateCodesFast(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                         uint32_t distBits) noexcept;

// The whole entry from the archive's bytes straight into the output vector, when
// the caller gave them (s.Memory) and the entry's size is known: true when it was
// decoded with success, leaving the state and the streams as Inflate would; false
// when it left them alone for the block-by-block decoder (damage, unusual codes,
// anything it does not take on).
bool InflateIntoMemory(TDecoderState& s) noexcept;

// A stored block's bytes that are already in InputBuffer, moved to the window in
// one piece. Entry: BitCount is 0. Copies at most `length` bytes and never fills
// the window (the plain loop stores the byte that does, and flushes); returns the
// count copied, which may be 0.
uint32_t CopyStoredBytesFast(TDecoderState& s, uint32_t length) noexcept;
