// Messages, names shown safely and the output check.
#include "Console.h"

#include "KeelUnzip.h"
#include "ZipCrypto.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Turns result codes, entry names and errno values into text and prints it on standard error.
// ReportArchive and ReportEntry only put prefixes before their text and end in ReportError, which
// clears the registered status line first so that a message does not run into it. That line is
// shared through this pointer and not owned here: whoever registers one must register another or
// null before destroying it.
TStatusLine* ActiveStatusLine = nullptr;

} // namespace

std::string ShownName(std::string_view name)
{
    std::string shown;
    AppendShownName(shown, name);
    return shown;
}

void AppendShownName(std::string& shown, std::string_view name)
{
    // Only the Windows branch below reads this, hence maybe_unused.
    [[maybe_unused]] const size_t start = shown.size();
    AppendEscapedName(shown, name, TNameNotation::Backslash);
#ifdef _WIN32
    // Starts at `start`, so text the caller already had in `shown` keeps its slashes.
    std::replace(shown.begin() + start, shown.end(), '/', '\\'); // Windows' own separator on its terminal
#endif
}

void SetStatusLine(TStatusLine* line)
{
    ActiveStatusLine = line;
}

void ReportError(std::string_view text)
{
    if (ActiveStatusLine != nullptr)
        ActiveStatusLine->Clear();
    // A string_view need not end in a zero byte, so the length goes along as the precision.
    std::fprintf(stderr, "quillon: %.*s\n", static_cast<int>(text.size()), text.data());
}

void ReportArchive(std::string_view archive, std::string_view text)
{
    ReportError(std::string(archive) + ": " + std::string(text));
}

void ReportEntry(std::string_view archive, std::string_view entryName, std::string_view text)
{
    // Only the entry's name is escaped here; a name inside `text` must have gone through ShownName
    // already.
    ReportError(std::string(archive) + ": " + ShownName(entryName) + ": " + std::string(text));
}

std::string EntryFailureText(int32_t result, const TZipEntry& entry)
{
    switch (result) {
    case ZipErrEncrypted:
        return "encrypted: a password is needed (-P, --password-file, or a terminal to ask on)";
    case ZipErrPassword:
        return "wrong password";
    case ZipErrPasswordOrData:
        // the traditional cipher's check is one byte: one wrong password in 256 passes it
        return "wrong password or damaged data";
    case ZipErrCrc:
        return "CRC mismatch";
    case ZipErrWrite:
        return "cannot write";
    case ZipErrInput:
        return "data cut short";
    case ZipErrData:
        return entry.Aes.Version != 0 ? "damaged data: they are not what was encrypted" : "damaged data";
    case ZipErrMethod: {
        // The shift binds tighter than &, so this tests bit 6, the value 64.
        if (entry.IsEncrypted() && (entry.Flags & 1 << 6))
            return "PKWARE's certificate encryption, not supported";
        // Reached when no crypto is installed or the strength lies outside 1 to 3; an AES entry
        // that passes falls through to its compression method.
        if (entry.IsEncrypted() && entry.Method == AesMethod && entry.Aes.Version != 0 &&
            (ZipInstalledCrypto() == nullptr || entry.Aes.Strength < 1 || entry.Aes.Strength > 3))
            return "AES encryption not supported here";
        // For an AES entry, Method holds only the AES marker, and the compression method to name
        // is kept in the Aes fields.
        const uint16_t method = entry.Aes.Version != 0 ? entry.Aes.ActualMethod : entry.Method;
        const char* name = ZipMethodName(method);
        // An empty name drops the parentheses as well.
        return "method " + std::to_string(method) + (*name ? std::string(" (") + name + ")" : "") + " not supported";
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
    // Cleared so that a value left by some earlier call is not given as the reason.
    errno = 0;
    // The flush can succeed although an earlier printf failed; the stream's error flag still
    // remembers that. Its errno may be gone by now, and the message then says "write error".
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int error = errno;
    ReportError("cannot write the output: " + (error != 0 ? SystemReason(error) : std::string("write error")));
    return false;
}
