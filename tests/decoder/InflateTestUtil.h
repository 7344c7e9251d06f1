// Runs Inflate (or Inflate64) on a prepared decoder state, the way ZipExtractEntry
// prepares it, and records what it produced and how it left the bit reader.
#pragma once
#include "DecoderState.h"
#include "Inflate.h"
#include "WriteLog.h"
#include "keel/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace inflatetest {

struct TInflateRun {
    int32_t Result = 0;
    std::vector<uint8_t> Out;
    uint32_t Crc = 0; // standard CRC-32 of every byte given to the output
    std::vector<int32_t> Writes;
    // The state Inflate left.
    uint32_t BitBuffer = 0;
    uint32_t BitCount = 0;
    int32_t InputIndex = 0;
    int64_t BytesTaken = 0;
    uint32_t WindowIndex = 0;
    bool EndOfInput = false;

    bool operator==(const TInflateRun&) const = default;
};

struct TInflateOptions {
    bool Fast = true;
    bool Deflate64 = false;     // Inflate64 with its 65536-byte window
    int32_t Limit = -1;         // CompressedLimit; -1: the size of the data
    std::vector<uint8_t> After; // bytes that follow the data in the input stream
    int64_t OutputCapacity = INT64_MAX;

    TInflateOptions& WithFast(bool fast)
    {
        Fast = fast;
        return *this;
    }
    TInflateOptions& WithDeflate64(bool deflate64)
    {
        Deflate64 = deflate64;
        return *this;
    }
    TInflateOptions& WithLimit(int32_t limit)
    {
        Limit = limit;
        return *this;
    }
    TInflateOptions& WithAfter(std::vector<uint8_t> after)
    {
        After = std::move(after);
        return *this;
    }
    TInflateOptions& WithOutputCapacity(int64_t capacity)
    {
        OutputCapacity = capacity;
        return *this;
    }
};

inline TInflateRun RunInflate(const std::vector<uint8_t>& data, const TInflateOptions& options = {})
{
    std::vector<uint8_t> input = data;
    input.insert(input.end(), options.After.begin(), options.After.end());
    keel::TMemoryStream in(std::move(input));
    ziptest::TWriteLog out(options.OutputCapacity);
    auto state = std::make_unique<TDecoderState>();
    std::vector<uint8_t> window(options.Deflate64 ? Deflate64WorkAreaSize : WorkAreaSize, 0);
    TDecoderState& s = *state;
    s.InputStream = &in;
    s.OutputStream = &out;
    s.CompressedLimit = options.Limit >= 0 ? options.Limit : static_cast<int32_t>(data.size());
    s.UncompressedSize = SizeUnknown;
    s.Window = window.data();
    s.BytesTaken = 0;
    s.EndOfInput = false;
    s.Crc = 0xFFFFFFFF;
    s.Options.FastLoops = options.Fast;

    TInflateRun r;
    r.Result = options.Deflate64 ? Inflate64(s) : Inflate(s);
    r.Out = out.Bytes();
    r.Crc = ~s.Crc;
    r.Writes = out.Writes;
    r.BitBuffer = s.BitBuffer & ((uint64_t{1} << s.BitCount) - 1);
    r.BitCount = s.BitCount;
    r.InputIndex = s.InputIndex;
    r.BytesTaken = s.BytesTaken;
    r.WindowIndex = s.WindowIndex;
    r.EndOfInput = s.EndOfInput;
    return r;
}

} // namespace inflatetest
