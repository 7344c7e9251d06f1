// quillon list: one line per entry, or with -l a table with a totals line.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// "2025-04-12 12:00:00" from a DOS date and time.
std::string FormatDosDateTime(uint32_t dosDateTime)
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

int Digits(int64_t value)
{
    return static_cast<int>(std::to_string(value).size());
}

std::string Plural(uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The method column: the method's name (or number), and for an encrypted entry
// the cipher after it: "deflated/AES-256", "stored/ZipCrypto".
std::string MethodText(const TZipEntry& e)
{
    const bool aes = e.IsEncrypted() && e.Method == AesMethod && e.Aes.Version != 0;
    const uint16_t number = aes ? e.Aes.ActualMethod : e.Method;
    // appended piece by piece: GCC 12 at -O3 warns falsely of overlapping copies
    // in "literal" + std::string
    std::string method = ZipMethodName(number);
    if (method.empty()) {
        method = '#';
        method += std::to_string(number);
    }
    if (aes) {
        method += "/AES";
        if (e.Aes.Strength >= 1 && e.Aes.Strength <= 3) {
            method += '-';
            method += std::to_string(64 + 64 * e.Aes.Strength);
        }
    } else if (e.IsEncrypted()) {
        method += "/ZipCrypto";
    }
    return method;
}

void ListLong(const TArchive& archive)
{
    int sizeWidth = 4;
    int compressWidth = 10;
    int methodWidth = 9; // the column grows for the ciphers' names
    for (const TZipEntry& e : archive.Entries) {
        sizeWidth = std::max(sizeWidth, Digits(e.Size));
        compressWidth = std::max(compressWidth, Digits(e.CompressSize));
        methodWidth = std::max(methodWidth, static_cast<int>(MethodText(e).size()));
    }
    int64_t size = 0, compressSize = 0;
    uint64_t files = 0, folders = 0;
    std::printf("%*s  %*s  %-*s %-19s  %-8s  %s\n", sizeWidth, "Size", compressWidth, "Compressed", methodWidth,
                "Method", "Modified", "CRC-32", "Name");
    for (const TZipEntry& e : archive.Entries) {
        std::printf("%*" PRId64 "  %*" PRId64 "  %-*s %s  %08" PRIx32 "  %s\n", sizeWidth, e.Size, compressWidth,
                    e.CompressSize, methodWidth, MethodText(e).c_str(), FormatDosDateTime(e.DosDateTime).c_str(), e.Crc,
                    ShownName(e.Name).c_str());
        size = AddSizes(size, e.Size);
        compressSize = AddSizes(compressSize, e.CompressSize);
        (e.IsFolder() ? folders : files) += 1;
    }
    std::printf("%s, %s: %" PRId64 " bytes, %" PRId64 " compressed\n", Plural(files, "file", "files").c_str(),
                Plural(folders, "folder", "folders").c_str(), size, compressSize);
}

} // namespace

int RunList(const TArgs& args)
{
    TArchive archive;
    if (!archive.Open(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    if (args.Has('l'))
        ListLong(archive);
    else
        for (const TZipEntry& e : archive.Entries)
            std::printf("%" PRId64 "\t%" PRId64 "\t%s\n", e.Size, e.CompressSize, ShownName(e.Name).c_str());
    return FinishOutput() ? ExitOk : ExitFailed;
}
