// The texts of an archive listing: sizes with their unit, digit groups, one
// detail line per entry and the summary line of the whole archive.
#pragma once
#include "KeelUnzip.h"

#include <cstdint>
#include <string>
#include <string_view>

// An entry's sizes, widened from the central header's unsigned 32-bit fields
// (TZipRec's signed copies turn negative from 2 GiB on).
struct TEntrySizes {
    int64_t Size = 0;         // uncompressed
    int64_t CompressSize = 0; // compressed
    int64_t HeaderOffset = 0; // position of the local header
};

// The sizes in the current entry's central header, taken as unsigned.
TEntrySizes HeaderSizes(const TZipRec& entry);
// HeaderSizes, with the 64-bit values of the entry's zip64 extra field in place
// of the fields that hold its 0xFFFFFFFF marker. Reads the extra field from the
// entry's ArchiveStream (only for such entries) and moves the stream's position.
TEntrySizes ReadEntrySizes(const TZipRec& entry);
// True when the decoder's signed 32-bit sizes and offsets cannot hold the entry.
bool IsTooLargeForDecoder(const TEntrySizes& sizes);

// "1023 Byte", "1.5 Kb", "1.18 Mb", "5 Gb": at most two decimals, rounded half to even.
std::string FormatSize(int64_t size);
// Inserts the separator before every group of three digits counted from the right.
std::string GroupDigits(std::string_view digits, char separator);
// Percent saved: 0 for an empty entry; 100 minus compressSize * 100 / size, truncated
// toward zero (negative for an entry that grew).
int32_t SavedPercent(int64_t size, int64_t compressSize);

// date TAB size TAB compressed size TAB ratio% TAB name.
std::string FormatEntryLine(const TZipRec& entry, const TEntrySizes& sizes);
// Same, with the sizes of the entry's central header.
std::string FormatEntryLine(const TZipRec& entry);

// "Folder count - 2  FileCount - 3   FilesAllSize - 1.5 Kb   CompressSize - 1 Kb   Ratio - 33%   name".
// Stores the archive's ratio (SavedPercent of the totals) in `ratio`.
std::string FormatSummary(int32_t folderCount, int32_t fileCount, int64_t allSize, int64_t allCompressSize,
                          std::string_view zipName, int32_t& ratio);
