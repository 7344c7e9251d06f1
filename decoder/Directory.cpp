// Finding the end record and walking the central directory.
#include "KeelUnzip.h"
#include "LeCursor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t SearchStep = EndRecordLen - 4; // windows overlap by the signature's 4 bytes

bool ReadExactly(keel::TStream* stream, int64_t position, void* buffer, int32_t count)
{
    stream->Seek(position);
    return stream->Read(buffer, count) == count;
}

// Reads `count` bytes at the stream's position into `text`; a stream that ends
// early leaves the text holding what was there.
void ReadText(keel::TStream* stream, std::string& text, int32_t count)
{
    text.resize(static_cast<size_t>(count));
    const int32_t got = count > 0 ? stream->Read(text.data(), count) : 0;
    text.resize(static_cast<size_t>(std::max(got, 0)));
}

// Offset of the last end record signature in a 22-byte window, or -1.
int32_t FindLastSignature(const uint8_t* window)
{
    for (int32_t o = EndRecordLen - 4; o >= 0; --o)
        if (window[o] == 0x50 && window[o + 1] == 0x4B && window[o + 2] == 0x05 && window[o + 3] == 0x06)
            return o;
    return -1;
}

int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t ZipFirstEntry(keel::TStream* stream, TZipRec& rec) noexcept
{
    rec.ArchiveStream = stream;
    const int64_t length = stream->Size();
    if (length < EndRecordLen)
        return ZipErrNoEndRecord;

    // An archive without a comment ends with its end record: one read finds it.
    uint8_t record[EndRecordLen];
    int64_t searchPos = length - EndRecordLen;
    int64_t recordPos = searchPos;
    if (!ReadExactly(stream, searchPos, record, EndRecordLen) || TLeCursor(record).U32() != EndRecordSig) {
        // Otherwise search backwards in overlapping 22-byte windows; in the first
        // window holding the signature, its last occurrence is the record.
        for (;;) {
            if (searchPos == 0)
                return ZipErrNoEndRecord;
            searchPos = std::max<int64_t>(searchPos - SearchStep, 0);
            uint8_t window[EndRecordLen];
            if (!ReadExactly(stream, searchPos, window, EndRecordLen))
                continue;
            if (const int32_t o = FindLastSignature(window); o >= 0) {
                recordPos = searchPos + o;
                if (!ReadExactly(stream, recordPos, record, EndRecordLen))
                    return ZipErrNoEndRecord;
                break;
            }
        }
    }
    rec.SearchPos = ClampToInt32(searchPos);

    TLeCursor cur(record);
    cur.Skip(4 + 2 + 2 + 2); // signature, disk numbers, entries on this disk
    const uint16_t total = cur.U16();
    cur.Skip(4); // size of the central directory
    const uint32_t directoryOffset = cur.U32();
    const uint16_t commentLen = cur.U16();

    stream->Seek(recordPos + EndRecordLen);
    ReadText(stream, rec.ArchiveComment, commentLen);

    rec.NextEntryPos = static_cast<int32_t>(directoryOffset);
    rec.EntryTotal = total;
    rec.EntryIndex = 0;
    return ZipNextEntry(rec);
}

int32_t ZipNextEntry(TZipRec& rec) noexcept
{
    keel::TStream* stream = rec.ArchiveStream;
    // A run of folder entries of any length is skipped within one call.
    for (;;) {
        if (rec.EntryIndex >= rec.EntryTotal)
            return ZipErrNoEntry;
        ++rec.EntryIndex;

        // A directory offset of 2 GiB or more reads back negative. Seeking there would
        // land on position 0 again and again, so a tiny file whose first bytes form a
        // central header could list tens of thousands of copies of it: no header is
        // at a negative position.
        if (rec.NextEntryPos < 0)
            return ZipErrCentral;
        stream->Seek(rec.NextEntryPos);
        // a header cut short by the end of the stream counts as a bad header
        const int32_t got = stream->Read(rec.Header, CentralHeaderLen);
        if (got < CentralHeaderLen || TLeCursor(rec.Header).U32() != CentralHeaderSig)
            return ZipErrCentral;

        TLeCursor cur(rec.Header);
        cur.Skip(4); // signature
        const uint16_t madeBy = cur.U16();
        cur.Skip(2 + 2 + 2); // version needed, flags, method
        const uint32_t dateTime = cur.U32();
        cur.Skip(4); // CRC-32
        const uint32_t compressSize = cur.U32();
        const uint32_t size = cur.U32();
        const uint16_t nameLen = cur.U16();
        const uint16_t extraLen = cur.U16();
        const uint16_t commentLen = cur.U16();
        cur.Skip(2 + 2); // disk number start, internal attributes
        const uint32_t externalAttr = cur.U32();
        const uint32_t headerOffset = cur.U32();

        const int64_t namePos = static_cast<int64_t>(rec.NextEntryPos) + CentralHeaderLen;
        ReadText(stream, rec.EntryName, nameLen);
        stream->Seek(namePos + nameLen + extraLen);
        ReadText(stream, rec.EntryComment, commentLen);
        rec.NextEntryPos = ClampToInt32(namePos + nameLen + extraLen + commentLen);

        rec.DateTime = dateTime;
        rec.Size = static_cast<int32_t>(size);
        rec.CompressSize = static_cast<int32_t>(compressSize);
        rec.HeaderOffset = static_cast<int32_t>(headerOffset);
        rec.Attr = madeBy == 0 ? static_cast<uint8_t>(externalAttr & 0xFF) : 0;

        SlashesToBackslashes(rec.EntryName);
        // skip folder entries: their file name part is empty
        // (the name is empty or ends in a backslash or ':'; tested without building the part)
        if (rec.ReturnFolders ||
            (!rec.EntryName.empty() && rec.EntryName.back() != '\\' && rec.EntryName.back() != ':'))
            return ZipOk;
    }
}

void ZipCloseEntries(TZipRec& rec) noexcept
{
    rec.WorkText.clear();
}

int32_t ZipFindEntry(keel::TStream* stream, std::string_view name, TZipRec& found) noexcept
{
    for (int32_t rc = ZipFirstEntry(stream, found); rc == ZipOk; rc = ZipNextEntry(found))
        if (found.EntryName == name) {
            ZipCloseEntries(found);
            return found.HeaderOffset;
        }
    ZipCloseEntries(found);
    return ZipNotFound;
}

int32_t ZipFindEntry(keel::TStream* stream, std::string_view name) noexcept
{
    TZipRec rec;
    return ZipFindEntry(stream, name, rec);
}
