// Compression methods decoded outside the decoder, by libraries of their own
// (bzip2, LZMA, xz, Zstandard): a program installs a decoder per method number,
// and from then on every extraction decodes that method through it. The
// extraction lends it the entry's compressed bytes and takes its output through
// TMethodIo, with the same limits, CRC check and result codes as its own methods.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct TDecoderState;

// What an extraction lends an installed decoder: the entry's compressed bytes, a
// buffer to decode into, and what the headers declare.
class TMethodIo {
public:
    explicit TMethodIo(TDecoderState& state) noexcept : S(state) {}

    // The compressed bytes that follow those consumed, refilled when none wait;
    // empty at the end of the entry's data (its compressed size when the headers
    // give one, else the end of the archive). Never bytes past the compressed size.
    std::span<const uint8_t> Input() noexcept;
    // The first n bytes of the last Input are used (n at most its size).
    void Consume(size_t n) noexcept;
    // The buffer to decode into: the same bytes on every call, 32 KiB.
    std::span<uint8_t> Output() noexcept;
    // Hands the first n bytes of Output on. False when they did not all go out (a
    // short write, or more than the declared size): the decoder stops and returns ZipErrWrite.
    bool Flush(size_t n) noexcept;
    // The uncompressed size that the headers declare (the smaller one where the
    // local and the central header differ: no more goes out), or -1 when they
    // leave it to a data descriptor. Hostile archives lie: it bounds the output,
    // and may bound an allocation from above, never size one.
    int64_t DeclaredSize() const noexcept;
    // The entry's general-purpose flags (for LZMA, bit 1: an end marker closes the data).
    uint16_t Flags() const noexcept;
    // Whether Input ends where the entry's data end: the headers give the
    // compressed size. Else it runs on into what follows them (a data descriptor,
    // the next entry), and the decoder must see where its data end.
    bool InputEndKnown() const noexcept;

private:
    TDecoderState& S;
};

// An installed decoder: runs the whole entry through `io` and returns ZipOk at the
// end of its data, else a code of ZipResult.h (ZipErrData for damage, ZipErrInput
// when the data end too soon, ZipErrWrite when Flush failed, ZipErrMemory).
using TMethodDecode = int32_t (*)(TMethodIo& io) noexcept;

// Method numbers below this can be installed.
constexpr uint16_t InstallableMethodLimit = 256;

// Installs `decode` for `method` in place of the one installed before (null
// removes it). False, and nothing changes, for the decoder's own methods and
// numbers from InstallableMethodLimit on. Safe on any thread at any time.
bool ZipInstallMethod(uint16_t method, TMethodDecode decode) noexcept;
// The decoder installed for `method`, or null.
TMethodDecode ZipInstalledMethod(uint16_t method) noexcept;
