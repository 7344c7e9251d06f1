// The texts of an archive listing: sizes with their unit, digit groups, one
// detail line per entry and the summary line of the whole archive.
#pragma once
#include "KeelUnzip.h"
#include "core/Digits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// "1023 Byte", "1.5 Kb", "1.18 Mb", "5 Gb": at most two decimals, rounded half to even.
std::string FormatSize(int64_t size);
using core::GroupDigits;
// The lowest percent saved shown: the data grew a hundredfold or more, which no
// writer does (it would store them); only damaged sizes say so.
constexpr int32_t MinSavedPercent = -9900;
// Percent saved: 0 for an empty entry; 100 minus compressSize * 100 / size, truncated
// toward zero (negative for an entry that grew), never below MinSavedPercent. Always
// in [MinSavedPercent, 100]; a negative size counts as 0.
int32_t SavedPercent(int64_t size, int64_t compressSize);

// date TAB size TAB compressed size TAB ratio% TAB name, the name escaped
// (EscapeName) so that a tab or line break in it never splits the row.
std::string FormatEntryLine(const TZipRec& entry);
// The same line written over `line` (its buffer reused: a listing of a million
// entries allocates it once).
void FormatEntryLine(const TZipRec& entry, std::string& line);
// What orders the first columns of a detail line, whose texts are shortened or
// formatted: the date and time (as the DOS value, which counts up with them), the
// size and compressed size in bytes, and the percent saved. The name is ordered by
// its text.
constexpr size_t EntryKeyColumns = 4;
std::array<int64_t, EntryKeyColumns> EntryKeys(const TZipRec& entry);
// The column of a detail line that holds the name (tab-delimited, from 0).
constexpr size_t EntryNameColumn = 4;

// "Folder count - 2  FileCount - 3   FilesAllSize - 1.5 Kb   CompressSize - 1 Kb   Ratio - 33%   name".
// Stores the archive's ratio (SavedPercent of the totals) in `ratio`.
std::string FormatSummary(int32_t folderCount, int32_t fileCount, int64_t allSize, int64_t allCompressSize,
                          std::string_view zipName, int32_t& ratio);
