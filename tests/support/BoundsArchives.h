// Archives that try a reader's bounds: an entry whose data go on past its declared
// size, entries that share one compressed stream (overlapping zip bombs) and
// names of 32,767 levels. The decoder's tests run them in memory, the command
// line's tests through quillon under a memory limit. Header-only: the zlib that
// writes their streams is linked by the test executables that include it.
#pragma once
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "ZipBuilder.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> 8 * k);
}

// 64 MiB of zeros deflated (about 64 KB), declared as 1000 bytes.
inline std::vector<uint8_t> OversizeArchive()
{
    TEntryLayout e;
    e.Name = "bomb.bin";
    e.Method = 8;
    e.Data = RawDeflate(std::vector<uint8_t>(64 << 20, 0), 1);
    e.Plain = std::vector<uint8_t>(1000, 0);
    return TZipBuilder().Add(e).Build();
}

// One entry of 32 MiB of zeros, then two more central headers naming the same
// local header and data: 96 MiB out of one stream.
inline std::vector<uint8_t> OverlapArchive()
{
    TEntryLayout e;
    e.Name = "one";
    e.Method = 8;
    e.Plain = std::vector<uint8_t>(32 << 20, 0);
    e.Data = RawDeflate(e.Plain, 1);
    std::vector<uint8_t> bytes = TZipBuilder().Add(e).Build();
    const size_t end = bytes.size() - EndRecordLen;
    const size_t central = Get32(bytes, end + 16);
    const std::vector<uint8_t> header(bytes.begin() + static_cast<ptrdiff_t>(central),
                                      bytes.begin() + static_cast<ptrdiff_t>(end));
    std::vector<uint8_t> record(bytes.begin() + static_cast<ptrdiff_t>(end), bytes.end());
    bytes.resize(end);
    for (const char* name : {"two", "thr"}) {
        std::vector<uint8_t> copy = header;
        std::copy(name, name + 3, copy.begin() + CentralHeaderLen);
        bytes.insert(bytes.end(), copy.begin(), copy.end());
    }
    record[8] = record[10] = 3;
    Set32(record, 12, static_cast<uint32_t>(header.size() * 3));
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// Entries that each quote the next one's local header in a stored deflate block,
// so that every entry's stream runs on through all those after it to one shared
// final stream of `payload` zeros: `entries` times the payload out of a small
// archive. The local headers give the true sizes; the central directory gives
// each a compressed size of `centralCompress` (0, or 5: the quote's block header
// alone, ending where the next header begins), so that its ranges lie apart.
inline std::vector<uint8_t> QuotedOverlapArchive(int entries, size_t payload, uint32_t centralCompress)
{
    const std::vector<uint8_t> zeros(payload, 0);
    struct TEntry {
        std::string Name;
        uint32_t Crc, CompressSize, Size;
    };
    std::vector<TEntry> list(static_cast<size_t>(entries));
    // from the last entry to the first: each one's data begin with the next one's header
    std::vector<uint8_t> data = RawDeflate(zeros, 1); // the last entry's data: the shared stream
    uint32_t crc = static_cast<uint32_t>(crc32(0, zeros.data(), static_cast<uInt>(zeros.size())));
    uint32_t size = static_cast<uint32_t>(payload);
    for (int i = entries - 1; i >= 0; --i) {
        TEntry& e = list[static_cast<size_t>(i)];
        e = {"e" + std::to_string(1000 + i), crc, static_cast<uint32_t>(data.size()), size};
        std::vector<uint8_t> local; // this entry's local header, then its data
        Put32(local, LocalHeaderSig);
        Put16(local, 20);
        Put16(local, 0);
        Put16(local, 8);
        Put32(local, 0);
        Put32(local, e.Crc);
        Put32(local, e.CompressSize);
        Put32(local, e.Size);
        Put16(local, static_cast<uint32_t>(e.Name.size()));
        Put16(local, 0);
        PutBytes(local, e.Name);
        local.insert(local.end(), data.begin(), data.end());
        if (i == 0) {
            data = std::move(local);
            break;
        }
        // the previous entry's data: a stored block quoting this header, then this entry's data
        const auto quote = static_cast<uint32_t>(LocalHeaderLen + e.Name.size());
        std::vector<uint8_t> previous = {0x00}; // not the final block, stored
        Put16(previous, quote);
        Put16(previous, ~quote & 0xFFFF);
        previous.insert(previous.end(), local.begin(), local.end());
        crc = static_cast<uint32_t>(crc32_combine(crc32(0, local.data(), quote), crc, size));
        size += quote;
        data = std::move(previous);
    }
    std::vector<uint8_t> bytes = std::move(data); // every local header and the shared stream
    const auto directoryStart = static_cast<uint32_t>(bytes.size());
    uint32_t offset = 0;
    for (const TEntry& e : list) {
        Put32(bytes, CentralHeaderSig);
        Put16(bytes, 20);
        Put16(bytes, 20);
        Put16(bytes, 0);
        Put16(bytes, 8);
        Put32(bytes, 0);
        Put32(bytes, e.Crc);
        Put32(bytes, centralCompress);
        Put32(bytes, e.Size);
        Put16(bytes, static_cast<uint32_t>(e.Name.size()));
        for (int k = 0; k < 4; ++k)
            Put16(bytes, 0); // extra and comment lengths, disk, internal attributes
        Put32(bytes, 0);
        Put32(bytes, offset);
        PutBytes(bytes, e.Name);
        offset += static_cast<uint32_t>(LocalHeaderLen + e.Name.size()) + 5;
    }
    const auto directorySize = static_cast<uint32_t>(bytes.size()) - directoryStart;
    Put32(bytes, EndRecordSig);
    Put32(bytes, 0);
    Put16(bytes, static_cast<uint32_t>(entries));
    Put16(bytes, static_cast<uint32_t>(entries));
    Put32(bytes, directorySize);
    Put32(bytes, directoryStart);
    Put16(bytes, 0);
    return bytes;
}

inline std::vector<uint8_t> NamedArchive(const std::string& name)
{
    return TZipBuilder().Stored(name, "data").Build();
}

inline std::string DeepName()
{
    std::string name;
    for (int i = 0; i < 32766; ++i)
        name += "a/";
    return name + "x";
}

} // namespace ziptest
