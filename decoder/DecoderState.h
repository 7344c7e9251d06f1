// The working state of one extraction: block-buffered input with the
// compressed-size limit, the LSB-first bit reader, the output window (32768
// bytes, 65536 for deflate64) with its flush, and the running CRC. Each thread
// keeps its own (reset for every entry), so extractions on different threads
// never share state.
#pragma once
#include "Crc32.h"
#include "DecodeOptions.h"
#include "keel/Stream.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class THuffArea;

constexpr int32_t InputBlockSize = 4096;
constexpr uint32_t WindowSize = 32768;          // the window of inflate (deflate) and explode
constexpr uint32_t Deflate64WindowSize = 65536; // deflate64's window
// Limit when the sizes are not known: far beyond any stream, and still far from
// overflowing when a few blocks are added to it.
constexpr int64_t SizeUnknown = int64_t{1} << 62;
// Bytes the input hands out past the compressed size: the bit reader looks at most
// 3 bytes past the last bit it uses (NeedBits asks for 24 bits at most), and a data
// descriptor's signature and CRC (8 bytes) follow the data. Nothing further is
// ever read for an entry.
constexpr int32_t InputReadAhead = 16;

// The caller's bytes behind the streams of an in-memory extraction: inflate's
// memory loop decodes straight from the archive into the output vector.
struct TMemoryIo {
    std::span<const uint8_t> Archive;    // what InputStream reads
    std::vector<uint8_t>* Out = nullptr; // what OutputStream appends to; null: streams only
};

// Everything of a decoder's state but its input buffer.
struct TDecoderFields {
    keel::TStream* InputStream = nullptr;  // positioned at the entry's data; not owned
    keel::TStream* OutputStream = nullptr; // receives the uncompressed bytes; not owned
    int32_t InputIndex = 0;                // next byte of InputBuffer to hand out
    int32_t InputLast = -1;                // last byte that may be handed out before a refill
    uint32_t BitBuffer = 0;                // unconsumed bits, the next one in bit 0
    uint32_t BitCount = 0;                 // valid bits in BitBuffer (at most 23 between calls)
    int64_t CompressedLimit = 0;           // compressed size, or SizeUnknown
    int64_t UncompressedSize = 0;          // uncompressed size, or SizeUnknown
    // Output stops at the declared size: more is damage (or a bomb), never written.
    int64_t OutputLimit = SizeUnknown;
    int64_t BytesOut = 0; // bytes handed to OutputStream so far
    bool Overrun = false; // the data went on past OutputLimit
    // Bytes put in InputBuffer or copied by CopyStored, filler included. 64-bit so
    // that a decoder that keeps refilling past the end can never overflow it.
    int64_t BytesTaken = 0;
    int64_t InputRead = 0;      // bytes really read from InputStream (BytesTaken without filler)
    bool EndOfInput = false;    // set once the input is exhausted; stays set
    uint16_t EntryFlags = 0;    // general-purpose flags of the local header
    uint32_t Crc = 0xFFFFFFFF;  // running CRC-32 register
    uint8_t* Window = nullptr;  // start of the zeroed work area (WindowSize bytes or more)
    uint32_t WindowIndex = 0;   // next write position in Window (inflate, unshrink)
    uint32_t WindowFlushed = 0; // longest start of Window flushed: written bytes
    THuffArea* Huff = nullptr;  // where inflate builds its tables, kept from entry to entry; null: its own
    TDecodeOptions Options;
    TMemoryIo Memory;
};

struct TDecoderState : TDecoderFields {
    alignas(16) uint8_t InputBuffer[InputBlockSize] = {}; // zeroed: a first refill may serve it as filler

    // Ready for another entry, as a new state. The input buffer is zeroed again only
    // when the last entry put bytes there (each counts in BytesTaken): an entry
    // without data costs no clearing.
    void Renew() noexcept
    {
        if (BytesTaken != 0)
            std::memset(InputBuffer, 0, sizeof InputBuffer);
        static_cast<TDecoderFields&>(*this) = TDecoderFields{};
    }

    // Reads the next block (or serves filler once the limit or the stream is passed).
    void RefillInput() noexcept;

    // Bytes of the entry's data the decoder has used: those read, less those still
    // waiting in InputBuffer or, whole, in the bit buffer. Filler counts for nothing.
    int64_t InputConsumed() const noexcept
    {
        const int64_t handedOut = BytesTaken - (InputLast + 1 - InputIndex);
        const int64_t used = handedOut - BitCount / 8;
        return used < InputRead ? used : InputRead;
    }

    uint8_t ReadInputByte() noexcept
    {
        if (InputIndex > InputLast)
            RefillInput();
        return InputBuffer[InputIndex++];
    }

    // Afterwards BitCount >= n (n <= 24).
    void NeedBits(uint32_t n) noexcept
    {
        while (BitCount < n) {
            if (InputIndex > InputLast)
                RefillInput();
            BitBuffer |= static_cast<uint32_t>(InputBuffer[InputIndex++]) << BitCount;
            BitCount += 8;
        }
    }

    void DropBits(uint32_t n) noexcept
    {
        BitBuffer >>= n;
        BitCount -= n;
    }

    // Writes bytes[0, n) and folds them into Crc whatever the write did; true when all
    // n went out. Bytes past OutputLimit are neither written nor counted: Overrun is
    // set and the result is false, so the decompressor stops as on a short write.
    bool PutOutput(const uint8_t* bytes, uint32_t n) noexcept
    {
        if (n == 0)
            return true;
        bool complete = true;
        if (static_cast<int64_t>(n) > OutputLimit - BytesOut) [[unlikely]] {
            n = static_cast<uint32_t>(OutputLimit - BytesOut);
            Overrun = true;
            complete = false;
        }
        complete = OutputStream->Write(bytes, static_cast<int32_t>(n)) == static_cast<int32_t>(n) && complete;
        Crc = CrcUpdate(Crc, bytes, static_cast<int32_t>(n));
        BytesOut += n;
        return complete;
    }

    // Writes Window[0, n) through PutOutput.
    bool FlushWindow(uint32_t n) noexcept
    {
        WindowFlushed = n > WindowFlushed ? n : WindowFlushed;
        return PutOutput(Window, n);
    }

    // Resets the input cursor and the bit reader so that the first read refills.
    void StartInput() noexcept
    {
        InputIndex = 0;
        InputLast = -1;
        BitBuffer = 0;
        BitCount = 0;
    }
};

// BitMasks[n] = 2^n - 1.
inline constexpr uint16_t BitMasks[17] = {0,   1,    3,    7,    15,   31,    63,    127,  255,
                                          511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};

// The methods the decoder decodes itself: stored (0), shrunk (1), imploded (6),
// deflated (8) and deflate64 (9). Others need a decoder installed (ZipMethods.h).
inline bool IsOwnMethod(uint16_t method) noexcept
{
    constexpr uint32_t own = 1u << 0 | 1u << 1 | 1u << 6 | 1u << 8 | 1u << 9;
    return method < 32 && (own >> method & 1);
}

// The decompressors: each runs on a state prepared by ZipExtractEntry and returns a result code.
int32_t CopyStored(TDecoderState& s) noexcept;
int32_t Inflate(TDecoderState& s) noexcept;
int32_t Inflate64(TDecoderState& s) noexcept; // deflate64 (method 9): a lent Window of Deflate64WindowSize bytes
int32_t Explode(TDecoderState& s) noexcept;
int32_t Unshrink(TDecoderState& s) noexcept;

// Work area sizes: the window alone, the window with unshrink's tables and output
// buffer, deflate64's window; and the largest, which the extraction lends.
constexpr uint32_t WorkAreaSize = WindowSize;
constexpr uint32_t UnshrinkWorkAreaSize = 48640;
constexpr uint32_t Deflate64WorkAreaSize = Deflate64WindowSize;
constexpr uint32_t LargestWorkAreaSize =
    UnshrinkWorkAreaSize > Deflate64WorkAreaSize ? UnshrinkWorkAreaSize : Deflate64WorkAreaSize;
