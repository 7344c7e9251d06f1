// quillon list: one line per entry, or with -l a table with a totals line.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// "2025-04-12 12:00:00" from a DOS date and time, into `text`.
void FormatDosDateTime(uint32_t dosDateTime, char (&text)[32])
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

void AppendNumber(std::string& text, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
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

// Two walks: the first finds the columns' widths, the second prints; so the table
// holds no entry longer than it is printed.
bool ListLong(TArchive& archive)
{
    int sizeWidth = 4;
    int compressWidth = 10;
    int methodWidth = 9; // the column grows for the ciphers' names
    for (const TZipEntry* e = archive.First(); e != nullptr; e = archive.Next()) {
        sizeWidth = std::max(sizeWidth, Digits(e->Size));
        compressWidth = std::max(compressWidth, Digits(e->CompressSize));
        if (e->IsEncrypted() || ZipMethodName(e->Method)[0] == 0)
            methodWidth = std::max(methodWidth, static_cast<int>(MethodText(*e).size()));
    }
    if (archive.Failed)
        return archive.Finish();
    int64_t size = 0, compressSize = 0;
    uint64_t files = 0, folders = 0;
    std::printf("%*s  %*s  %-*s %-19s  %-8s  %s\n", sizeWidth, "Size", compressWidth, "Compressed", methodWidth,
                "Method", "Modified", "CRC-32", "Name");
    std::string name; // one buffer for every name
    char modified[32];
    for (const TZipEntry* e = archive.First(); e != nullptr; e = archive.Next()) {
        name.clear();
        AppendShownName(name, e->Name);
        FormatDosDateTime(e->DosDateTime, modified);
        std::printf("%*" PRId64 "  %*" PRId64 "  %-*s %s  %08" PRIx32 "  %s\n", sizeWidth, e->Size, compressWidth,
                    e->CompressSize, methodWidth, MethodText(*e).c_str(), modified, e->Crc, name.c_str());
        size = AddSizes(size, e->Size);
        compressSize = AddSizes(compressSize, e->CompressSize);
        (e->IsFolder() ? folders : files) += 1;
    }
    // the archive changed between the walks: what was printed stands, the reason follows
    if (!archive.Finish())
        return false;
    std::printf("%s, %s: %" PRId64 " bytes, %" PRId64 " compressed\n", Plural(files, "file", "files").c_str(),
                Plural(folders, "folder", "folders").c_str(), size, compressSize);
    return true;
}

} // namespace

// Entries are printed as the walk reads them: a directory damaged halfway lists
// what comes before the damage, then says why the rest is missing.
int RunList(const TArgs& args)
{
    TArchive archive;
    if (!archive.Begin(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    bool whole = true;
    if (args.Has('l'))
        whole = ListLong(archive);
    else {
        std::string line; // one buffer for every line: a million entries cost no allocation each
        for (const TZipEntry* e = archive.First(); e != nullptr; e = archive.Next()) {
            line.clear();
            AppendNumber(line, e->Size);
            line += '\t';
            AppendNumber(line, e->CompressSize);
            line += '\t';
            AppendShownName(line, e->Name);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        whole = archive.Finish();
    }
    const bool written = FinishOutput();
    return !whole ? ExitBadArchive : written ? ExitOk : ExitFailed;
}
