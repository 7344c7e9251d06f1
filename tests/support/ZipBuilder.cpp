// Test-only writer of small ZIP archives in memory.
#include "ZipBuilder.h"

#include <stdexcept>

namespace ziptest {

// Characters that are not hex digits are skipped wherever they stand, so "01 ff" and "01ff" give
// the same two bytes. Digits pair up across separators: "0 1f f" gives them too.
std::vector<uint8_t> Hex(std::string_view hex)
{
    std::vector<uint8_t> out;
    int nibbles = 0;
    uint8_t cur = 0;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        // The cast drops the older digits, so cur needs no reset between bytes: after 01, the
        // digits f and f make 1F and then FF.
        cur = static_cast<uint8_t>(cur << 4 | v);
        if (++nibbles % 2 == 0)
            out.push_back(cur);
    }
    if (nibbles % 2)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

TZipBuilder& TZipBuilder::Stored(std::string name, std::string_view content)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Data = Bytes(content);
    return Add(std::move(e));
}

// An entry given both Data and Plain keeps both, which is how DamagedEntry gets a CRC that does
// not fit its data. For other methods the caller must fill in Plain.
TZipBuilder& TZipBuilder::Add(TEntryLayout entry)
{
    if (entry.Method == 0 && entry.Plain.empty() && !(entry.Flags & 1)) // an encrypted entry holds its header too
        entry.Plain = entry.Data;
    Entries.push_back(std::move(entry));
    return *this;
}

TZipBuilder& TZipBuilder::ArchiveComment(std::string comment)
{
    Comment = std::move(comment);
    return *this;
}

// Writes local headers with their data first, then the directory that points back at them. It
// changes no member, so it can be called again after more entries are added.
std::vector<uint8_t> TZipBuilder::Build() const
{
    std::vector<uint8_t> out;
    std::vector<uint32_t> offsets;
    for (const TEntryLayout& e : Entries) {
        const uint32_t crc = e.ZeroCrc ? 0 : Crc32(e.Plain.data(), static_cast<int32_t>(e.Plain.size()));
        // Taken before the header is written. If the first entry has a one-letter name, no extra
        // field and 3 data bytes, the second starts at 30 + 1 + 3 = 34.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, e.Flags);
        Put16(out, e.Method);
        Put32(out, e.DosDateTime);
        // Zeros here affect the local header alone; the central directory below still gets the
        // real sizes.
        Put32(out, e.SizesInLocalHeader ? crc : 0);
        Put32(out, e.SizesInLocalHeader ? static_cast<uint32_t>(e.Data.size()) : 0);
        Put32(out, e.SizesInLocalHeader ? static_cast<uint32_t>(e.Plain.size()) : 0);
        Put16(out, static_cast<uint32_t>(e.Name.size()));
        Put16(out, static_cast<uint32_t>(e.Extra.size()));
        PutBytes(out, e.Name);
        out.insert(out.end(), e.Extra.begin(), e.Extra.end());
        out.insert(out.end(), e.Data.begin(), e.Data.end());
        // Depends on neither Flags nor SizesInLocalHeader: a caller who wants a consistent
        // streamed entry sets flag bit 3 and clears the local sizes too.
        if (e.Descriptor) {
            if (e.DescriptorSignature)
                Put32(out, 0x08074B50);
            Put32(out, crc);
            Put32(out, static_cast<uint32_t>(e.Data.size()));
            Put32(out, static_cast<uint32_t>(e.Plain.size()));
        }
    }
    const auto directoryStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        const TEntryLayout& e = Entries[i];
        const uint32_t crc = e.ZeroCrc ? 0 : Crc32(e.Plain.data(), static_cast<int32_t>(e.Plain.size()));
        Put32(out, 0x02014B50);
        Put16(out, e.MadeBy);
        Put16(out, 20);
        Put16(out, e.Flags);
        Put16(out, e.Method);
        Put32(out, e.DosDateTime);
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(e.Data.size()));
        Put32(out, static_cast<uint32_t>(e.Plain.size()));
        Put16(out, static_cast<uint32_t>(e.Name.size()));
        Put16(out, static_cast<uint32_t>(e.Extra.size()));
        Put16(out, static_cast<uint32_t>(e.Comment.size()));
        Put16(out, 0); // disk number start
        Put16(out, 0); // internal attributes
        Put32(out, e.ExternalAttr);
        Put32(out, offsets[i]);
        PutBytes(out, e.Name);
        out.insert(out.end(), e.Extra.begin(), e.Extra.end());
        PutBytes(out, e.Comment);
    }
    // Measured before the end record is appended, which is not part of the directory.
    const auto directorySize = static_cast<uint32_t>(out.size()) - directoryStart;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(Entries.size()));
    Put16(out, static_cast<uint32_t>(Entries.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, static_cast<uint32_t>(Comment.size()));
    PutBytes(out, Comment);
    return out;
}

std::string TZipBuilder::BuildString() const
{
    const std::vector<uint8_t> b = Build();
    return {b.begin(), b.end()};
}

} // namespace ziptest
