// Finding the end record and walking the central directory.
#include "EntrySpans.h"
#include "Headers.h"
#include "KeelUnzip.h"
#include "LeCursor.h"
#include "TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The end record lies in the stream's last EndSearchSpan bytes: its own 22 and a
// comment of at most 65,535.
constexpr int32_t EndSearchSpan = EndRecordLen + 65535;

bool ReadExactly(keel::TStream* stream, int64_t position, void* buffer, int32_t count)
{
    if (position < 0)
        return false;
    stream->Seek(position);
    return stream->Read(buffer, count) == count;
}

bool HasSignature(keel::TStream* stream, int64_t position, uint32_t signature)
{
    uint8_t bytes[4];
    return ReadExactly(stream, position, bytes, 4) && TLeCursor(bytes).U32() == signature;
}

// Reads `count` bytes at the stream's position into `text`; a stream that ends
// early leaves the text holding what was there.
void ReadText(keel::TStream* stream, std::string& text, int32_t count)
{
    text.resize(static_cast<size_t>(count));
    const int32_t got = count > 0 ? stream->Read(text.data(), count) : 0;
    text.resize(static_cast<size_t>(std::max(got, 0)));
}

// Finds the end record in the stream's last EndSearchSpan bytes, read at once: the
// last signature whose 22 bytes fit in the stream. Fills `record` and returns its
// position, or -1 when there is none.
int64_t FindEndRecord(keel::TStream* stream, int64_t length, int64_t searchPos, uint8_t* record)
{
    uint8_t tail[EndSearchSpan];
    const auto count = static_cast<int32_t>(length - searchPos);
    if (!ReadExactly(stream, searchPos, tail, count))
        return -1;
    for (int32_t o = count - EndRecordLen; o >= 0; --o)
        if (tail[o] == 0x50 && tail[o + 1] == 0x4B && tail[o + 2] == 0x05 && tail[o + 3] == 0x06) {
            std::memcpy(record, tail + o, EndRecordLen);
            return searchPos + o;
        }
    return -1;
}

int64_t Wide(uint64_t v)
{
    return static_cast<int64_t>(std::min(v, MaxZip64Value));
}

// What the end records say about the central directory.
struct TDirectory {
    int64_t Total = 0;  // entries announced
    int64_t Size = 0;   // bytes of central headers
    int64_t Offset = 0; // where the first header is, as written
    int64_t End = 0;    // where the directory must end: the (zip64) end record
    bool Zip64 = false;
};

// Reads the zip64 end record that the locator before the end record points at.
// Archives with prefixed data hold an offset that misses it by the prefix's length:
// then the record right before the locator is taken, as unzip does.
void ReadZip64End(keel::TStream* stream, int64_t recordPos, TDirectory& dir)
{
    uint8_t locator[Zip64LocatorLen];
    const int64_t locatorPos = recordPos - Zip64LocatorLen;
    if (!ReadExactly(stream, locatorPos, locator, Zip64LocatorLen) || TLeCursor(locator).U32() != Zip64LocatorSig)
        return;
    TLeCursor loc(locator);
    loc.Skip(4 + 4); // signature, disk holding the zip64 end record
    const int64_t written = Wide(loc.U64());
    uint8_t record[Zip64EndRecordLen];
    int64_t at = written;
    if (!ReadExactly(stream, at, record, Zip64EndRecordLen) || TLeCursor(record).U32() != Zip64EndRecordSig) {
        at = locatorPos - Zip64EndRecordLen;
        if (!ReadExactly(stream, at, record, Zip64EndRecordLen) || TLeCursor(record).U32() != Zip64EndRecordSig)
            return;
    }
    TLeCursor cur(record);
    cur.Skip(4 + 8 + 2 + 2 + 4 + 4 + 8); // signature, record size, versions, disk numbers, entries on this disk
    dir.Total = Wide(cur.U64());
    dir.Size = Wide(cur.U64());
    dir.Offset = Wide(cur.U64());
    dir.End = at;
    dir.Zip64 = true;
}

} // namespace

int32_t ZipFirstEntry(keel::TStream* stream, TZipRec& rec) noexcept
{
    rec.ArchiveStream = stream;
    const int64_t length = stream->Size();
    if (length < EndRecordLen)
        return ZipErrNoEndRecord;

    // An archive without a comment ends with its end record: one read finds it.
    // Otherwise the record is searched where a comment can put it, no further.
    uint8_t record[EndRecordLen];
    int64_t searchPos = length - EndRecordLen;
    int64_t recordPos = searchPos;
    if (!ReadExactly(stream, searchPos, record, EndRecordLen) || TLeCursor(record).U32() != EndRecordSig) {
        searchPos = std::max<int64_t>(length - EndSearchSpan, 0);
        recordPos = FindEndRecord(stream, length, searchPos, record);
        if (recordPos < 0)
            return ZipErrNoEndRecord;
    }
    rec.SearchPos = searchPos;

    TLeCursor cur(record);
    cur.Skip(4 + 2 + 2 + 2); // signature, disk numbers, entries on this disk
    TDirectory dir;
    dir.Total = cur.U16();
    dir.Size = cur.U32();
    dir.Offset = cur.U32();
    dir.End = recordPos;
    const uint16_t commentLen = cur.U16();

    stream->Seek(recordPos + EndRecordLen);
    std::string comment;
    ReadText(stream, comment, commentLen);
    DecodeArchiveText(comment, false, {}, rec.NameCharset, rec.ArchiveComment);
    ReadZip64End(stream, recordPos, dir);

    // Data before the archive (a self-extractor's program) shift every offset: the
    // directory then ends at its end record but does not begin where it says.
    rec.PrefixLen = 0;
    const int64_t shift = dir.End - dir.Size - dir.Offset;
    if (shift > 0 && dir.Size > 0 && !HasSignature(stream, dir.Offset, CentralHeaderSig) &&
        HasSignature(stream, dir.Offset + shift, CentralHeaderSig))
        rec.PrefixLen = shift;

    rec.DirectoryStart = dir.Offset + rec.PrefixLen;
    // The walk runs over the directory's size. A size of 0 beside a non-zero count
    // (some writers leave it out) runs up to the end record instead. A directory
    // said to lie past the stream is still looked at, so that it reads as damaged.
    // A size and count of 0 make an empty archive, unless a central header lies where
    // the directory starts: then the headers up to the end record are read, and the
    // count disagrees with them.
    rec.DirectoryEnd = rec.DirectoryStart + dir.Size;
    if (dir.Size == 0 && dir.Total > 0)
        rec.DirectoryEnd = std::max(dir.End, rec.DirectoryStart + CentralHeaderLen);
    else if (dir.Size == 0 && rec.DirectoryStart < dir.End &&
             HasSignature(stream, rec.DirectoryStart, CentralHeaderSig))
        rec.DirectoryEnd = dir.End;
    rec.NextEntryPos = rec.DirectoryStart;
    rec.EntryTotal = dir.Total;
    rec.EntryIndex = 0;
    rec.CountDisagrees = false;
    rec.Spans = std::make_shared<TEntrySpans>();
    return ZipNextEntry(rec);
}

namespace {

// The end of the walk: notes a count that disagrees with the headers found. Without
// a zip64 record, a writer may store the count of a larger archive modulo 65536.
int32_t EndWalk(TZipRec& rec, bool zip64Count)
{
    const int64_t found = rec.EntryIndex;
    rec.CountDisagrees = found != rec.EntryTotal && (zip64Count || (found & 0xFFFF) != rec.EntryTotal);
    return ZipErrNoEntry;
}

} // namespace

int32_t ZipNextEntry(TZipRec& rec) noexcept
{
    keel::TStream* stream = rec.ArchiveStream;
    if (!rec.Spans)
        rec.Spans = std::make_shared<TEntrySpans>();
    // A run of folder entries of any length is skipped within one call. Every header
    // read moves NextEntryPos on by at least 46 bytes, so the walk is bounded by the
    // directory's size, whatever its count says.
    for (;;) {
        if (rec.NextEntryPos >= rec.DirectoryEnd || rec.NextEntryPos < 0)
            return EndWalk(rec, rec.EntryTotal > 0xFFFF);
        ++rec.EntryIndex;

        stream->Seek(rec.NextEntryPos);
        // a header cut short by the end of the stream counts as a bad header
        const int32_t got = stream->Read(rec.Header, CentralHeaderLen);
        if (got < CentralHeaderLen || TLeCursor(rec.Header).U32() != CentralHeaderSig) {
            // Once the count is reached, what follows in the directory's size is not a header.
            if (rec.EntryIndex > rec.EntryTotal) {
                --rec.EntryIndex;
                return EndWalk(rec, rec.EntryTotal > 0xFFFF);
            }
            return ZipErrCentral;
        }

        // The name, extra field and comment in one read; a stream that ends early
        // leaves each holding what was there.
        const TCentralHeader header = ParseCentralHeader(rec.Header);
        const int64_t namePos = rec.NextEntryPos + CentralHeaderLen;
        const int32_t variableLen = header.NameLen + header.ExtraLen + header.CommentLen;
        rec.Variable.resize(static_cast<size_t>(variableLen));
        const int32_t variableGot = variableLen > 0 ? std::max(stream->Read(rec.Variable.data(), variableLen), 0) : 0;
        const std::string_view variable(rec.Variable.data(), static_cast<size_t>(variableGot));
        const std::string_view name = variable.substr(0, header.NameLen);
        const std::string_view extra = variable.substr(name.size(), header.ExtraLen);
        const std::string_view comment = variable.substr(name.size() + extra.size(), header.CommentLen);
        rec.NextEntryPos = namePos + variableLen;

        TZipEntry& entry = rec.Entry;
        FillEntry(header, name, extra, comment, rec.NameCharset, entry);
        entry.HeaderOffset += rec.PrefixLen;
        rec.Size = entry.Size;
        rec.CompressSize = entry.CompressSize;
        rec.HeaderOffset = entry.HeaderOffset;
        rec.DateTime = entry.DosDateTime;
        rec.Attr = header.MadeBy == 0 ? static_cast<uint8_t>(header.ExternalAttr & 0xFF) : 0;
        if (!rec.EntryOnly) {
            rec.EntryName = entry.Name;
            rec.EntryComment = entry.Comment;
            SlashesToBackslashes(rec.EntryName);
        }

        // Skip folder entries: their file name part is empty (the name is empty or
        // ends in a separator or ':'), unless the caller asks for them. One that holds
        // data is no folder: it is returned, so that the caller reports it instead of
        // losing it unseen.
        const bool folder = entry.Name.empty() || entry.Name.back() == '/' || entry.Name.back() == ':';
        if (folder && rec.Size == 0 && !rec.ReturnFolders)
            continue;
        // The entry's local header and data must not overlap another entry's. The
        // local name is taken as long as the central one, its extra field as empty:
        // a lower bound, so archives whose entries truly lie apart never meet it.
        entry.Overlaps = !rec.Spans->Add(entry.HeaderOffset,
                                         entry.HeaderOffset + LocalHeaderLen + header.NameLen + entry.CompressSize);
        return ZipOk;
    }
}

size_t ZipEntriesToReserve(const TZipRec& rec) noexcept
{
    const int64_t streamSize = rec.ArchiveStream != nullptr ? rec.ArchiveStream->Size() : 0;
    const int64_t directoryBytes = std::min(rec.DirectoryEnd - rec.DirectoryStart, streamSize);
    return static_cast<size_t>(
        std::clamp<int64_t>(std::min(rec.EntryTotal, directoryBytes / CentralHeaderLen + 1), 0, int64_t{1} << 24));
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
            return ZipOk;
        }
    ZipCloseEntries(found);
    return ZipNotFound;
}

int64_t ZipFindEntry(keel::TStream* stream, std::string_view name) noexcept
{
    TZipRec rec;
    return ZipFindEntry(stream, name, rec) == ZipOk ? rec.HeaderOffset : ZipNotFound;
}
