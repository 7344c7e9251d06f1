// Test-only writer of small ZIP archives in memory, field by field, so that
// tests can shape every header (sizes, flags, methods, descriptors) at will.
#pragma once
#include "Crc32.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

inline std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// "01 ff 0a" -> bytes
std::vector<uint8_t> Hex(std::string_view hex);

// Little-endian fields appended to `out`.
inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline void PutBytes(std::vector<uint8_t>& out, std::string_view s)
{
    out.insert(out.end(), s.begin(), s.end());
}

struct TEntryLayout {
    std::string Name;
    std::vector<uint8_t> Data;  // the bytes stored after the local header
    std::vector<uint8_t> Plain; // the uncompressed bytes (for CRC and size); Data when Method 0
    uint16_t Method = 0;
    uint16_t Flags = 0;
    bool SizesInLocalHeader = true;  // false: zeros there (as with flag bit 3)
    bool Descriptor = false;         // append a data descriptor after the data
    bool DescriptorSignature = true; // the descriptor starts with 50 4B 07 08
    uint16_t MadeBy = 20;
    uint32_t ExternalAttr = 0;
    uint32_t DosDateTime = 0x5A8C6000; // 2025-04-12 12:00:00
    std::string Comment;
    std::vector<uint8_t> Extra;
    bool ZeroCrc = false; // the headers hold 0 for the CRC (AES entries of version 2)
};

// A stored entry written on Unix with the given file mode (type and permission
// bits), dated `dosDateTime` (DOS form, local time).
inline TEntryLayout UnixEntry(std::string name, std::string_view content, uint32_t mode,
                              uint32_t dosDateTime = 0x5A8C6000)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Data = Bytes(content);
    e.MadeBy = 3 << 8 | 30;
    e.ExternalAttr = mode << 16;
    e.DosDateTime = dosDateTime;
    return e;
}

// A stored entry whose data do not match its CRC.
inline TEntryLayout DamagedEntry(std::string name)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Data = Bytes("bad");
    e.Plain = Bytes("BAD");
    return e;
}

class TZipBuilder {
public:
    // A stored entry holding `content`.
    TZipBuilder& Stored(std::string name, std::string_view content);
    TZipBuilder& Add(TEntryLayout entry);
    TZipBuilder& ArchiveComment(std::string comment);
    // The whole archive: local headers with data, central directory, end record.
    std::vector<uint8_t> Build() const;
    std::string BuildString() const;

private:
    std::vector<TEntryLayout> Entries;
    std::string Comment;
};

} // namespace ziptest
