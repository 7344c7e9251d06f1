// What quillon says and how it ends: the exit codes, the one form of every
// message on standard error, names shown safely, and the check of standard output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct TZipEntry;

// The exit codes, the same in every command.
constexpr int ExitOk = 0;         // everything asked for was done
constexpr int ExitFailed = 1;     // some entries failed, or the output could not be written
constexpr int ExitBadArchive = 2; // the archive could not be read
constexpr int ExitUsage = 3;      // the command line was wrong

// A name as shown: '/' between the parts ('\' on Windows), control bytes as
// \t, \n, \r or \xHH (a C1 control in UTF-8 as \xc2\xHH), so that a name never
// splits a line or reaches a terminal raw.
std::string ShownName(std::string_view name);
// The same added to the end of `shown`, for a caller that shows many names.
void AppendShownName(std::string& shown, std::string_view name);

// "quillon: TEXT" on standard error, after clearing a progress line.
void ReportError(std::string_view text);
// "quillon: ARCHIVE: TEXT".
void ReportArchive(std::string_view archive, std::string_view text);
// "quillon: ARCHIVE: ENTRY: TEXT", the entry's name shown safely.
void ReportEntry(std::string_view archive, std::string_view entryName, std::string_view text);

// What went wrong with an entry, from the decoder's result code: "CRC mismatch",
// "wrong password", "method 97 (wavpack) not supported", ... (never the password)
std::string EntryFailureText(int32_t result, const TZipEntry& entry);
// What went wrong with the archive as a whole: "not a ZIP archive", ...
std::string ArchiveFailureText(int32_t result);

// The system's text for an errno value.
std::string SystemReason(int error);

// Flushes standard output; on failure reports "cannot write the output: REASON"
// and returns false.
bool FinishOutput();

// Something on standard error that must be cleared before another line is written
// there (the progress line). Only one at a time.
class TStatusLine {
public:
    virtual ~TStatusLine() = default;
    virtual void Clear() = 0;
};
void SetStatusLine(TStatusLine* line);
