// Sizes, digit groups, detail lines and the summary line of a listing.
#include "EntryText.h"
#include "wvTime.h"

#include <algorithm>
#include <limits>
#include <vector>

std::string FormatSize(int64_t size)
{
    const struct {
        int64_t Divisor;
        const char* Suffix;
    } units[] = {{int64_t{1} << 30, " Gb"}, {int64_t{1} << 20, " Mb"}, {1024, " Kb"}};
    for (const auto& unit : units) {
        const int64_t whole = size / unit.Divisor;
        if (whole <= 0)
            continue;
        // Hundredths of the unit, rounded half to even, in exact integer arithmetic
        // (the sizes here are positive): the remainder is below 2^30, so times 100
        // it cannot overflow. Ties fall on quarters and eighths: 1.125 Kb -> 1.12.
        const int64_t rest = size % unit.Divisor * 100;
        int64_t hundredths = whole * 100 + rest / unit.Divisor;
        const int64_t twice = rest % unit.Divisor * 2;
        if (twice > unit.Divisor || (twice == unit.Divisor && hundredths % 2 != 0))
            ++hundredths;
        std::string text = std::to_string(hundredths / 100);
        if (const int64_t cents = hundredths % 100; cents != 0) {
            text += '.';
            text += static_cast<char>('0' + cents / 10);
            if (cents % 10 != 0)
                text += static_cast<char>('0' + cents % 10);
        }
        return text + unit.Suffix;
    }
    return std::to_string(size) + " Byte";
}

int32_t SavedPercent(int64_t size, int64_t compressSize)
{
    if (size <= 0)
        return 0;
    compressSize = std::max<int64_t>(compressSize, 0);
    // Sizes that say the data grew a hundredfold are damage: a writer stores what
    // compression would make larger, and its headers add a few dozen bytes at most.
    if (compressSize / 100 >= size)
        return MinSavedPercent;
    // Exact: compressSize * 100 / size truncated toward zero, below 10000 here. A
    // floating-point quotient would show 29 bytes out of 100 as 72% saved
    // (0.29 * 100 = 28.99...).
    const int64_t whole = compressSize / size;
    const int64_t rest = compressSize % size;
    int64_t percent = 0;
    if (rest > std::numeric_limits<int64_t>::max() / 100)
        percent = static_cast<int64_t>(static_cast<long double>(compressSize) * 100 / static_cast<long double>(size));
    else
        percent = whole * 100 + rest * 100 / size;
    return static_cast<int32_t>(std::max<int64_t>(100 - percent, MinSavedPercent));
}

std::string FormatEntryLine(const TZipRec& entry)
{
    std::string line;
    FormatEntryLine(entry, line);
    return line;
}

void FormatEntryLine(const TZipRec& entry, std::string& line)
{
    line = FormatEntryDate(entry.DateTime);
    line += '\t';
    line += FormatSize(entry.Size);
    line += '\t';
    line += FormatSize(entry.CompressSize);
    line += '\t';
    line += std::to_string(SavedPercent(entry.Size, entry.CompressSize));
    line += "%\t";
    AppendEscapedName(line, entry.EntryName);
}

std::array<int64_t, EntryKeyColumns> EntryKeys(const TZipRec& entry)
{
    return {int64_t{entry.DateTime}, entry.Size, entry.CompressSize, SavedPercent(entry.Size, entry.CompressSize)};
}

std::string FormatSummary(int32_t folderCount, int32_t fileCount, int64_t allSize, int64_t allCompressSize,
                          std::string_view zipName, int32_t& ratio)
{
    ratio = SavedPercent(allSize, allCompressSize);
    std::string text = "Folder count - ";
    text += GroupDigits(std::to_string(folderCount), ' ');
    text += "  FileCount - ";
    text += GroupDigits(std::to_string(fileCount), ' ');
    text += "   FilesAllSize - ";
    text += FormatSize(allSize);
    text += "   CompressSize - ";
    text += FormatSize(allCompressSize);
    text += "   Ratio - ";
    text += std::to_string(ratio);
    text += "%   ";
    text += zipName;
    return text;
}
