// Opening an archive and reading its directory into entries.
#include "Archive.h"

#include "Console.h"
#include "EntryText.h"
#include "KeelUnzip.h"
#include "LeCursor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// Unix hosts in "version made by": Unix itself, and macOS (OS X) which writes the same attributes.
constexpr uint8_t HostUnix = 3;
constexpr uint8_t HostMacOs = 19;

constexpr uint16_t ExtendedTimestampId = 0x5455; // "UT": flags, then the times the flags name, mtime first

// Why a file that TFileStream could not open cannot be read.
std::string OpenFailureReason(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "Is a directory";
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    const int error = errno;
    if (file != nullptr) {
        std::fclose(file);
        return "cannot be read";
    }
    return SystemReason(error != 0 ? error : ENOENT);
}

// The fields of the central header that the decoder keeps in rec.Header.
TEntry EntryFromRecord(const TZipRec& rec)
{
    TEntry e;
    e.Name = rec.EntryName;
    for (char& c : e.Name)
        if (c == '\\')
            c = '/';
    e.Size = rec.Size; // the directory reader has taken the zip64 values
    e.CompressSize = rec.CompressSize;
    e.HeaderOffset = rec.HeaderOffset;
    e.Overlaps = rec.Overlaps;
    TLeCursor cur(rec.Header);
    cur.Skip(4); // signature
    e.MadeBy = cur.U16();
    cur.Skip(2); // version needed
    e.Flags = cur.U16();
    e.Method = cur.U16();
    e.DosDateTime = cur.U32();
    e.Crc = cur.U32();
    cur.Skip(4 + 4 + 2 + 2 + 2 + 2 + 2); // sizes, name, extra and comment lengths, disk, internal attributes
    e.ExternalAttr = cur.U32();
    return e;
}

} // namespace

uint32_t TEntry::UnixMode() const
{
    const uint8_t host = static_cast<uint8_t>(MadeBy >> 8);
    return host == HostUnix || host == HostMacOs ? ExternalAttr >> 16 : 0;
}

bool TArchive::Open(const std::string& path)
{
    Path = path;
    Stream = std::make_unique<keel::TFileStream>(path, keel::TFileMode::OpenRead, keel::TPathForm::Native);
    if (!Stream->IsOpen()) {
        ReportArchive(path, "cannot open: " + OpenFailureReason(path));
        return false;
    }
    TZipRec rec;
    rec.ReturnFolders = true;
    int32_t rc = ZipFirstEntry(Stream.get(), rec);
    // Room for every entry at once: each header takes at least 46 bytes of the
    // directory, which lies in the file, so a count that lies cannot ask for more.
    const int64_t directoryBytes = std::min(rec.DirectoryEnd - rec.DirectoryStart, Stream->Size());
    Entries.reserve(
        static_cast<size_t>(std::clamp<int64_t>(std::min(rec.EntryTotal, directoryBytes / 46 + 1), 0, 1 << 24)));
    for (; rc == ZipOk; rc = ZipNextEntry(rec))
        Entries.push_back(EntryFromRecord(rec));
    // Every entry of the directory is read whatever the count says; a count that
    // disagrees is worth a warning, as unzip and 7z give, but no failure.
    CountDisagrees = rc == ZipErrNoEntry && rec.CountDisagrees;
    if (CountDisagrees)
        ReportArchive(path, "warning: the end record counts " + std::to_string(rec.EntryTotal) + " " +
                                (rec.EntryTotal == 1 ? "entry" : "entries") + ", the directory holds " +
                                std::to_string(rec.EntryIndex));
    ZipCloseEntries(rec);
    if (rc != ZipErrNoEntry) {
        ReportArchive(path, ArchiveFailureText(rc));
        Entries.clear();
        return false;
    }
    return true;
}

size_t TArchive::FileCount() const
{
    size_t count = 0;
    for (const TEntry& e : Entries)
        count += e.IsFolder() ? 0 : 1;
    return count;
}

int32_t DecodeEntry(keel::TStream& in, const TEntry& entry, keel::TStream& out)
{
    // what the decoder needs of the entry: its sizes, offset and overlap mark
    TZipRec rec;
    rec.Size = entry.Size;
    rec.CompressSize = entry.CompressSize;
    rec.HeaderOffset = entry.HeaderOffset;
    rec.Overlaps = entry.Overlaps;
    return ZipExtractEntry(&in, &out, rec);
}

std::unique_ptr<keel::TFileStream> TArchive::OpenAgain() const
{
    auto stream = std::make_unique<keel::TFileStream>(Path, keel::TFileMode::OpenRead, keel::TPathForm::Native);
    return stream->IsOpen() ? std::move(stream) : nullptr;
}

TArchiveInputs::TArchiveInputs(TArchive& archive, size_t threads) : All{archive.Stream.get()}
{
    for (size_t i = 1; i < threads; ++i)
        if (auto stream = archive.OpenAgain())
            More.push_back(std::move(stream));
    for (const auto& s : More)
        All.push_back(s.get());
}

int64_t EntryModTime(keel::TStream& in, const TEntry& entry)
{
    uint8_t header[LocalHeaderLen];
    if (in.Seek(entry.HeaderOffset) == entry.HeaderOffset && in.Read(header, LocalHeaderLen) == LocalHeaderLen &&
        TLeCursor(header).U32() == LocalHeaderSig) {
        TLeCursor cur(header);
        cur.Skip(26); // signature, versions, flags, method, time, date, CRC, sizes
        const uint16_t nameLen = cur.U16();
        const uint16_t extraLen = cur.U16();
        std::vector<uint8_t> extra(extraLen);
        in.Seek(entry.HeaderOffset + LocalHeaderLen + nameLen);
        if (extraLen > 0 && in.Read(extra.data(), extraLen) == extraLen) {
            // blocks of id (2), length (2), data
            for (size_t at = 0; at + 4 <= extra.size();) {
                TLeCursor block(extra.data() + at);
                const uint16_t id = block.U16();
                const uint16_t len = block.U16();
                if (id == ExtendedTimestampId && len >= 5 && at + 4 + len <= extra.size() && (extra[at + 4] & 1)) {
                    block.Skip(1); // flags
                    return static_cast<int32_t>(block.U32());
                }
                at += 4 + size_t{len};
            }
        }
    }
    const uint32_t date = entry.DosDateTime >> 16;
    const uint32_t time = entry.DosDateTime & 0xFFFF;
    std::tm tm{};
    tm.tm_year = static_cast<int>(80 + (date >> 9));
    tm.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>((time & 31) * 2);
    tm.tm_isdst = -1;
    // mktime may load the time zone again (glibc does for every call when TZ is
    // unset), so one thread at a time converts
    static std::mutex zoneLock;
    std::lock_guard<std::mutex> hold(zoneLock);
    return static_cast<int64_t>(std::mktime(&tm));
}

const char* MethodName(uint16_t method)
{
    switch (method) {
    case 0:
        return "stored";
    case 1:
        return "shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
        return "reduced";
    case 6:
        return "imploded";
    case 8:
        return "deflated";
    case 9:
        return "deflate64";
    case 10:
        return "terse";
    case 12:
        return "bzip2";
    case 14:
        return "lzma";
    case 18:
        return "terse";
    case 19:
        return "lz77";
    case 93:
        return "zstd";
    case 95:
        return "xz";
    case 96:
        return "jpeg";
    case 97:
        return "wavpack";
    case 98:
        return "ppmd";
    case 99:
        return "aes";
    default:
        return "";
    }
}
