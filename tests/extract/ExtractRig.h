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

using ziptest::DamagedEntry;
using ziptest::UnixEntry;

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
