// Reading the central directory header, the local header and the extra fields.
#include "Headers.h"

#include "KeelUnzip.h"
#include "LeCursor.h"
#include "TextDecoding.h"

#include <algorithm>
#include <array>

namespace {

// Extra field blocks: id (2 bytes), length (2 bytes), data.
constexpr uint16_t NtfsExtraId = 0x000A;             // NTFS times: reserved word, then tagged attributes
constexpr uint16_t ExtendedTimestampId = 0x5455;     // "UT": flags, then the times they name, mtime first
constexpr uint16_t UnixOwnerId = 0x7875;             // "ux": version, uid size, uid, gid size, gid
constexpr uint16_t AesExtraId = 0x9901;              // WinZip AES: version, "AE", strength, method
constexpr uint16_t UnicodePathId = 0x7075;           // "up": version, CRC-32 of the stored name, UTF-8 name
constexpr uint16_t UnicodeCommentId = 0x6375;        // "uc": the same for the comment
constexpr uint16_t FlagUtf8 = 1 << 11;               // general-purpose bit 11: name and comment are UTF-8
constexpr uint16_t NtfsTimesTag = 0x0001;            // the NTFS attribute holding mtime, atime, ctime
constexpr int64_t FileTimeTicksPerSecond = 10000000; // NTFS times count 100 ns
constexpr int64_t FileTimeTo1970 = 11644473600;      // seconds from 1601 to 1970

int64_t Wide(uint64_t v)
{
    return static_cast<int64_t>(std::min(v, MaxZip64Value));
}

const uint8_t* Bytes(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The 32-bit fields whose value is in the zip64 block, in the block's order.
struct TZip64Fields {
    int64_t* Size = nullptr;
    int64_t* CompressSize = nullptr;
    int64_t* HeaderOffset = nullptr;
};

// Calls visit(id, data) for every whole block of an extra field; a block that says
// it is longer than what is left is cut to what is left.
template <class TVisit> void ForEachBlock(std::string_view extra, TVisit&& visit)
{
    for (size_t at = 0; at + 4 <= extra.size();) {
        TLeCursor cur(Bytes(extra) + at);
        const uint16_t id = cur.U16();
        const size_t len = std::min<size_t>(cur.U16(), extra.size() - at - 4);
        visit(id, extra.substr(at + 4, len));
        at += 4 + len;
    }
}

// The zip64 block holds 8 bytes for each marked field only, in the order size,
// compressed size, offset; a block too short for one leaves it and those after it.
void ApplyZip64(std::string_view data, const TZip64Fields& fields)
{
    size_t at = 0;
    for (int64_t* field : {fields.Size, fields.CompressSize, fields.HeaderOffset}) {
        if (field == nullptr)
            continue;
        if (at + 8 > data.size())
            return;
        *field = Wide(TLeCursor(Bytes(data) + at).U64());
        at += 8;
    }
}

// Little-endian unsigned value of 1 to 8 bytes.
uint64_t LeValue(std::string_view bytes)
{
    uint64_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(bytes[i]);
    return v;
}

void ReadExtendedTimestamp(std::string_view data, TZipEntry& entry)
{
    // the central copy holds the modification time alone, the local one all that its flags name
    if (data.size() >= 5 && (data[0] & 1))
        entry.ModTime = static_cast<int32_t>(TLeCursor(Bytes(data) + 1).U32());
}

void ReadNtfsTimes(std::string_view data, TZipEntry& entry)
{
    for (size_t at = 4; at + 4 <= data.size();) { // after the reserved word
        TLeCursor cur(Bytes(data) + at);
        const uint16_t tag = cur.U16();
        const size_t len = cur.U16();
        if (tag == NtfsTimesTag && len >= 8 && at + 4 + 8 <= data.size()) {
            const auto ticks = static_cast<int64_t>(std::min<uint64_t>(cur.U64(), INT64_MAX));
            entry.ModTime = ticks / FileTimeTicksPerSecond - FileTimeTo1970;
            return;
        }
        at += 4 + len;
    }
}

void ReadUnixOwner(std::string_view data, TZipEntry& entry)
{
    if (data.size() < 2 || data[0] != 1)
        return;
    const size_t uidLen = static_cast<unsigned char>(data[1]);
    if (uidLen == 0 || uidLen > 8 || 2 + uidLen + 1 > data.size())
        return;
    const size_t gidLen = static_cast<unsigned char>(data[2 + uidLen]);
    if (gidLen == 0 || gidLen > 8 || 3 + uidLen + gidLen > data.size())
        return;
    const uint64_t uid = LeValue(data.substr(2, uidLen));
    const uint64_t gid = LeValue(data.substr(3 + uidLen, gidLen));
    if (uid <= UINT32_MAX && gid <= UINT32_MAX) {
        entry.Uid = static_cast<int64_t>(uid);
        entry.Gid = static_cast<int64_t>(gid);
    }
}

void ReadAes(std::string_view data, TAesInfo& aes)
{
    if (data.size() < 7 || data[2] != 'A' || data[3] != 'E')
        return;
    TLeCursor cur(Bytes(data));
    aes.Version = cur.U16();
    cur.Skip(2); // "AE"
    aes.Strength = static_cast<uint8_t>(data[4]);
    cur.Skip(1);
    aes.ActualMethod = cur.U16();
}

} // namespace

TCentralHeader ParseCentralHeader(const uint8_t* bytes) noexcept
{
    TLeCursor cur(bytes);
    TCentralHeader h;
    cur.Skip(4); // signature
    h.MadeBy = cur.U16();
    cur.Skip(2); // version needed to extract
    h.Flags = cur.U16();
    h.Method = cur.U16();
    h.DosDateTime = cur.U32();
    h.Crc = cur.U32();
    h.CompressSize = cur.U32();
    h.Size = cur.U32();
    h.NameLen = cur.U16();
    h.ExtraLen = cur.U16();
    h.CommentLen = cur.U16();
    cur.Skip(2 + 2); // disk number start, internal attributes
    h.ExternalAttr = cur.U32();
    h.HeaderOffset = cur.U32();
    return h;
}

void FillEntry(const TCentralHeader& header, std::string_view name, std::string_view extra, std::string_view comment,
               const TNameCharset* charset, TZipEntry& entry)
{
    entry.MadeBy = header.MadeBy;
    entry.Flags = header.Flags;
    entry.Method = header.Method;
    entry.DosDateTime = header.DosDateTime;
    entry.Crc = header.Crc;
    entry.ExternalAttr = header.ExternalAttr;
    entry.Size = header.Size;
    entry.CompressSize = header.CompressSize;
    entry.HeaderOffset = header.HeaderOffset;
    entry.Overlaps = false;
    entry.ModTime = NoTime;
    entry.Uid = entry.Gid = -1;
    entry.Aes = {};

    TZip64Fields zip64;
    if (header.Size == Zip64Marker)
        zip64.Size = &entry.Size;
    if (header.CompressSize == Zip64Marker)
        zip64.CompressSize = &entry.CompressSize;
    if (header.HeaderOffset == Zip64Marker)
        zip64.HeaderOffset = &entry.HeaderOffset;
    bool zip64Seen = false;
    bool utSeen = false;
    std::string_view unicodePath, unicodeComment;
    ForEachBlock(extra, [&](uint16_t id, std::string_view data) {
        switch (id) {
        case Zip64ExtraId:
            if (!zip64Seen) // the first block counts
                ApplyZip64(data, zip64);
            zip64Seen = true;
            break;
        case ExtendedTimestampId:
            ReadExtendedTimestamp(data, entry);
            utSeen = utSeen || entry.ModTime != NoTime;
            break;
        case NtfsExtraId:
            if (!utSeen) // the extended timestamp, when both are there, as unzip takes it
                ReadNtfsTimes(data, entry);
            break;
        case UnixOwnerId:
            ReadUnixOwner(data, entry);
            break;
        case AesExtraId:
            ReadAes(data, entry.Aes);
            break;
        case UnicodePathId:
            unicodePath = data;
            break;
        case UnicodeCommentId:
            unicodeComment = data;
            break;
        default:
            break;
        }
    });

    DecodeEntryName(name, header.Flags, unicodePath, charset, entry.Name);
    if (entry.Name != name)
        entry.StoredNameBytes.assign(name);
    else
        entry.StoredNameBytes.clear();
    DecodeArchiveText(comment, (header.Flags & FlagUtf8) != 0, unicodeComment, charset, entry.Comment);
}

bool ReadLocalHeader(keel::TStream* in, TLocalHeader& h) noexcept
{
    uint8_t fixed[LocalHeaderLen];
    if (in->Read(fixed, LocalHeaderLen) != LocalHeaderLen)
        return false;
    TLeCursor cur(fixed);
    if (cur.U32() != LocalHeaderSig)
        return false;
    cur.Skip(2); // version needed to extract
    h.Flags = cur.U16();
    h.Method = cur.U16();
    h.DosTime = cur.U16(); // the password check of an encrypted entry with a data descriptor
    cur.Skip(2);           // DOS date: the central directory's counts
    h.Crc = cur.U32();
    const uint32_t compressSize = cur.U32();
    const uint32_t size = cur.U32();
    h.NameLen = cur.U16();
    h.ExtraLen = cur.U16();
    h.CompressSize = compressSize;
    h.Size = size;
    // Sizes of 4 GiB or more are in the local zip64 block (Python's zipfile, `zip
    // -fz`, and `zip` writing to a pipe mark them even for small entries); an AES
    // entry's parameters are in its AES block.
    const bool zip64Sizes = compressSize == Zip64Marker || size == Zip64Marker;
    const bool aes = (h.Flags & 1) && h.Method == AesMethod;
    if (zip64Sizes || aes) {
        std::array<char, 65535> extra;
        in->Seek(in->Position() + h.NameLen);
        const int32_t got = std::max(in->Read(extra.data(), h.ExtraLen), 0);
        TZip64Fields zip64;
        zip64.Size = size == Zip64Marker ? &h.Size : nullptr;
        zip64.CompressSize = compressSize == Zip64Marker ? &h.CompressSize : nullptr;
        bool zip64Seen = false;
        ForEachBlock(std::string_view(extra.data(), static_cast<size_t>(got)), [&](uint16_t id, std::string_view data) {
            if (id == Zip64ExtraId && !zip64Seen)
                ApplyZip64(data, zip64);
            zip64Seen = zip64Seen || id == Zip64ExtraId;
            if (id == AesExtraId && aes)
                ReadAes(data, h.Aes);
        });
    }
    return true;
}

int64_t ZipDataOffset(keel::TStream* in, int64_t headerOffset) noexcept
{
    TLocalHeader header;
    if (headerOffset < 0 || in->Seek(headerOffset) != headerOffset || !ReadLocalHeader(in, header))
        return -1;
    return headerOffset + LocalHeaderLen + header.NameLen + header.ExtraLen;
}

void DecodeEntryName(std::string_view stored, uint16_t flags, std::string_view unicodePath, const TNameCharset* charset,
                     std::string& name)
{
    DecodeArchiveText(stored, (flags & FlagUtf8) != 0, unicodePath, charset, name);
    // a '\' that a Windows writer used between the parts becomes '/'; only now, as
    // in code page 932 the byte 5C may be the second half of a character
    ReplaceByte(name, '\\', '/');
}
