// Test helpers for the extractor: archives of Unix entries, and their entries as
// the directory walk hands them to both front ends, folder entries included.
#pragma once
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <string>
#include <vector>

namespace xrig {

// 2025-04-12 12:00:00 in DOS form, local time; add k * Minute for k minutes later.
constexpr uint32_t Noon = 0x5A8C6000;
constexpr uint32_t Minute = 0x20;

// A stored entry written on Unix with the given file mode (type and permission bits).
inline ziptest::TEntrySpec UnixEntry(std::string name, std::string_view content, uint32_t mode,
                                     uint32_t dosDateTime = Noon)
{
    ziptest::TEntrySpec e;
    e.Name = std::move(name);
    e.Data = ziptest::Bytes(content);
    e.MadeBy = 3 << 8 | 30;
    e.ExternalAttr = mode << 16;
    e.DosDateTime = dosDateTime;
    return e;
}

// A stored entry whose data do not match its CRC.
inline ziptest::TEntrySpec DamagedEntry(std::string name)
{
    ziptest::TEntrySpec e;
    e.Name = std::move(name);
    e.Data = ziptest::Bytes("bad");
    e.Plain = ziptest::Bytes("BAD");
    return e;
}

struct TWalk {
    std::vector<TZipEntry> Entries;
    int32_t End = ZipOk; // what ended the walk: ZipErrNoEntry when it reached the end
};

inline TWalk Walk(keel::TStream& archive)
{
    TWalk walk;
    TZipRec rec;
    rec.ReturnFolders = true;
    for (walk.End = ZipFirstEntry(&archive, rec); walk.End == ZipOk; walk.End = ZipNextEntry(rec))
        walk.Entries.push_back(rec.Entry);
    ZipCloseEntries(rec);
    return walk;
}

// The entries in the form ExtractEntries takes them.
inline std::vector<const TZipEntry*> Pointers(const std::vector<TZipEntry>& entries)
{
    std::vector<const TZipEntry*> pointers;
    for (const TZipEntry& e : entries)
        pointers.push_back(&e);
    return pointers;
}

} // namespace xrig
