// The texts of a properties dialog: one "Label: value" line per property of one
// entry, of several entries taken together, or of the archive itself.
#pragma once
#include "KeelUnzip.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The totals of several entries or of a whole archive.
struct TPropertyTotals {
    int32_t Files = 0;
    int32_t Folders = 0; // folder entries, and folders that only the names of files give
    int32_t Encrypted = 0;
    int32_t Zip64 = 0; // entries whose sizes or offset need Zip64 fields
    int64_t Size = 0;
    int64_t CompressSize = 0;
    std::unordered_set<std::string> Seen; // the folders counted ('/' form), to count each once
};

// Adds the walk's current entry to the totals.
void AddToTotals(TPropertyTotals& totals, const TZipRec& rec);

// "Deflated", "BZIP2", "AES-256 encrypted, Deflated", "method 77 (unknown)".
std::string MethodInWords(const TZipEntry& entry);
// "-rw-r--r--" from a Unix mode (type and permission bits).
std::string UnixModeText(uint32_t mode);
// "12 345 bytes (12.06 Kb)".
std::string SizeInWords(int64_t size);

// Every property of the walk's current entry; its central header is in rec.Header.
std::string EntryProperties(const TZipRec& rec);
// Several entries: how many, their sizes and ratio, and the names that matched none.
std::string SelectionProperties(const TPropertyTotals& totals, const std::vector<std::string>& notFound);
// The archive: its file (or that it is held in memory), size, entries, totals,
// comment and whether it needs Zip64. `rec`: the walk, ended.
std::string ArchiveProperties(std::string_view file, int64_t archiveSize, const TPropertyTotals& totals,
                              const TZipRec& rec);
