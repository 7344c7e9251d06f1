// Messages, names shown safely and the output check.
#include "Console.h"

#include "Archive.h"
#include "ZipResult.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

TStatusLine* ActiveStatusLine = nullptr;

} // namespace

std::string ShownName(std::string_view name)
{
    static const char Hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        // a C1 control in UTF-8 (C2 80 to C2 9F; U+009B is CSI to a terminal) as
        // its two bytes; a lone byte 80 to 9F is a letter in code page 437
        const bool c1 = byte == 0xC2 && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xE0) == 0x80;
        if (c1) {
            const auto second = static_cast<unsigned char>(name[++i]);
            shown += "\\xc2\\x";
            shown += Hex[second >> 4];
            shown += Hex[second & 15];
        } else if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 15];
        }
#ifdef _WIN32
        else if (c == '/')
            shown += '\\';
#endif
        else
            shown += c;
    }
    return shown;
}

void SetStatusLine(TStatusLine* line)
{
    ActiveStatusLine = line;
}

void ReportError(std::string_view text)
{
    if (ActiveStatusLine != nullptr)
        ActiveStatusLine->Clear();
    std::fprintf(stderr, "quillon: %.*s\n", static_cast<int>(text.size()), text.data());
}

void ReportArchive(std::string_view archive, std::string_view text)
{
    ReportError(std::string(archive) + ": " + std::string(text));
}

void ReportEntry(std::string_view archive, std::string_view entryName, std::string_view text)
{
    ReportError(std::string(archive) + ": " + ShownName(entryName) + ": " + std::string(text));
}

std::string EntryFailureText(int32_t result, const TEntry& entry)
{
    // encryption first: an AES entry also carries an unknown method number
    if (entry.IsEncrypted() || result == ZipErrEncrypted)
        return "encrypted, not supported";
    switch (result) {
    case ZipErrCrc:
        return "CRC mismatch";
    case ZipErrWrite:
        return "cannot write";
    case ZipErrInput:
        return "data cut short";
    case ZipErrData:
        return "damaged data";
    case ZipErrMethod: {
        const char* name = MethodName(entry.Method);
        return "method " + std::to_string(entry.Method) + (*name ? std::string(" (") + name + ")" : "") +
               " not supported";
    }
    case ZipErrMemory:
        return "out of memory";
    case ZipErrOverrun:
        return "damaged data: more than its declared size";
    case ZipErrOverlap:
        return "shares its data with another entry (a zip bomb), not extracted";
    default:
        return "failed with code " + std::to_string(result);
    }
}

std::string ArchiveFailureText(int32_t result)
{
    switch (result) {
    case ZipErrNoEndRecord:
        return "not a ZIP archive";
    case ZipErrCentral:
        return "damaged central directory";
    case ZipErrMemory:
        return "out of memory";
    default:
        return "cannot read the directory (code " + std::to_string(result) + ")";
    }
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

bool FinishOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int error = errno;
    ReportError("cannot write the output: " + (error != 0 ? SystemReason(error) : std::string("write error")));
    return false;
}
