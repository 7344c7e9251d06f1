// Inflate's pieces shared by the plain decoder (Inflate.cpp) and its fast loops
// (InflateFast.cpp). Not part of the decoder's public interface.
#pragma once
#include "DecoderState.h"
#include "HuffTables.h"

#include <cstdint>

// The fast loop's answer when it stops before the end of the block and hands the
// rest to the plain decoder.
constexpr int32_t InflateFastPaused = 1;

// Bytes the fast loop needs in InputBuffer: one 8-byte load per symbol.
constexpr int32_t FastInputMargin = 8;
// Window room the fast loop keeps: it runs while WindowIndex is this far below
// the end of the window, so that the longest match it copies (258 bytes) ends
// before the window does, no flush happens inside it, and 8 bytes remain after
// it for a copy that overshoots and then restores them.
constexpr uint32_t FastWindowRoom = 258 + 8;

// The window of deflate, or of deflate64.
template <bool Deflate64> constexpr uint32_t InflateWindowSize = Deflate64 ? Deflate64WindowSize : WindowSize;

template <bool Deflate64> bool InflateFastReady(const TDecoderState& s) noexcept
{
    return s.InputLast - s.InputIndex + 1 >= FastInputMargin &&
           s.WindowIndex < InflateWindowSize<Deflate64> - FastWindowRoom;
}

// Decodes symbols while InflateFastReady holds. Returns 0 at the end of the block,
// -4 for corrupt data, or InflateFastPaused; in every case BitBuffer, BitCount,
// InputIndex and WindowIndex are what the plain decoder would have left. It
// pauses before a long length of deflate64 (symbol 285, up to 65538 bytes), which
// the plain decoder takes: then it may leave taken the bytes that hold that
// symbol's code, which the plain decoder takes first thing anyway.
template <bool Deflate64>
int32_t InflateCodesFast(TDecoderState& s, const THuffEntry* litTable, const THuffEntry* distTable, uint32_t litBits,
                         uint32_t distBits) noexcept;

// The whole entry from the archive's bytes straight into the output vector, when
// the caller gave them (s.Memory) and the entry's size is known: true when it was
// decoded with success, leaving the state and the streams as Inflate would; false
// when it left them alone for the block-by-block decoder (damage, unusual codes,
// anything it does not take on).
bool InflateIntoMemory(TDecoderState& s) noexcept;

// A stored block's bytes that are already in InputBuffer, moved to the window of
// `windowBytes` in one piece. Entry: BitCount is 0. Copies at most `length` bytes
// and never fills the window (the plain loop stores the byte that does, and
// flushes); returns the count copied, which may be 0.
uint32_t CopyStoredBytesFast(TDecoderState& s, uint32_t length, uint32_t windowBytes) noexcept;
