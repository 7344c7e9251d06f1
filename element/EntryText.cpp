// Sizes, digit groups, detail lines and the summary line of a listing.
#include "EntryText.h"
#include "wvTime.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t Zip64Marker = 0xFFFFFFFF; // the field's value lives in the zip64 extra field
constexpr uint16_t Zip64ExtraId = 0x0001;

uint32_t HeaderU32(const TZipRec& entry, int32_t offset)
{
    const uint8_t* p = entry.Header + offset;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t HeaderU16(const TZipRec& entry, int32_t offset)
{
    return static_cast<uint16_t>(entry.Header[offset] | entry.Header[offset + 1] << 8);
}

uint64_t LoadU64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Central header offsets of the fields read here.
constexpr int32_t CompressSizeAt = 20;
constexpr int32_t SizeAt = 24;
constexpr int32_t ExtraLengthAt = 30;
constexpr int32_t CommentLengthAt = 32;
constexpr int32_t HeaderOffsetAt = 42;

} // namespace

TEntrySizes HeaderSizes(const TZipRec& entry)
{
    return {HeaderU32(entry, SizeAt), HeaderU32(entry, CompressSizeAt), HeaderU32(entry, HeaderOffsetAt)};
}

TEntrySizes ReadEntrySizes(const TZipRec& entry)
{
    TEntrySizes sizes = HeaderSizes(entry);
    const bool sizeMarked = sizes.Size == Zip64Marker;
    const bool compressMarked = sizes.CompressSize == Zip64Marker;
    const bool offsetMarked = sizes.HeaderOffset == Zip64Marker;
    if (!(sizeMarked || compressMarked || offsetMarked) || entry.ArchiveStream == nullptr)
        return sizes;

    // The extra field lies just before the entry comment, which ends where the
    // next central header begins.
    const uint16_t extraLen = HeaderU16(entry, ExtraLengthAt);
    const int64_t extraPos = int64_t{entry.NextEntryPos} - HeaderU16(entry, CommentLengthAt) - extraLen;
    if (extraLen == 0 || extraPos < 0)
        return sizes;
    std::vector<uint8_t> extra(extraLen);
    keel::TStream& stream = *entry.ArchiveStream;
    if (stream.Seek(extraPos) != extraPos || stream.Read(extra.data(), extraLen) != extraLen)
        return sizes;

    // Blocks of id (2), length (2), data; the zip64 block holds 8-byte values for
    // the marked fields only, in the order size, compressed size, offset.
    for (int32_t at = 0; at + 4 <= extraLen;) {
        const uint16_t id = static_cast<uint16_t>(extra[at] | extra[at + 1] << 8);
        const int32_t len = extra[at + 2] | extra[at + 3] << 8;
        const int32_t end = std::min<int32_t>(at + 4 + len, extraLen);
        if (id == Zip64ExtraId) {
            const struct {
                bool Marked;
                int64_t* Value;
            } fields[] = {
                {sizeMarked, &sizes.Size}, {compressMarked, &sizes.CompressSize}, {offsetMarked, &sizes.HeaderOffset}};
            int32_t field = at + 4;
            for (const auto& f : fields) {
                if (!f.Marked)
                    continue;
                if (field + 8 > end)
                    break;
                const uint64_t wide = LoadU64(extra.data() + field);
                if (wide <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    *f.Value = static_cast<int64_t>(wide);
                field += 8;
            }
            break;
        }
        at = end;
    }
    return sizes;
}

bool IsTooLargeForDecoder(const TEntrySizes& sizes)
{
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    return sizes.Size > limit || sizes.CompressSize > limit || sizes.HeaderOffset > limit;
}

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

std::string GroupDigits(std::string_view digits, char separator)
{
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // a separator goes before the 1-based positions n-2, n-5, ... above 1
        if (i > 0 && (n - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

int32_t SavedPercent(int64_t size, int64_t compressSize)
{
    if (size == 0)
        return 0;
    // Exact: compressSize * 100 / size truncated toward zero. A floating-point
    // quotient would show 29 bytes out of 100 as 72% saved (0.29 * 100 = 28.99...).
    const int64_t whole = compressSize / size;
    const int64_t rest = compressSize % size; // same sign as compressSize
    int64_t percent = 0;
    if (rest > std::numeric_limits<int64_t>::max() / 100 || rest < std::numeric_limits<int64_t>::min() / 100)
        percent = static_cast<int64_t>(static_cast<long double>(compressSize) * 100 / static_cast<long double>(size));
    else
        percent = whole * 100 + rest * 100 / size;
    return static_cast<int32_t>(
        std::clamp<int64_t>(100 - percent, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string FormatEntryLine(const TZipRec& entry, const TEntrySizes& sizes)
{
    std::string line = FormatEntryDate(entry.DateTime);
    line += '\t';
    line += FormatSize(sizes.Size);
    line += '\t';
    line += FormatSize(sizes.CompressSize);
    line += '\t';
    line += std::to_string(SavedPercent(sizes.Size, sizes.CompressSize));
    line += "%\t";
    line += entry.EntryName;
    return line;
}

std::string FormatEntryLine(const TZipRec& entry)
{
    return FormatEntryLine(entry, HeaderSizes(entry));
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
