// The extractor: writes archive entries below a destination folder for every
// front end (the command line and the UnZip element). One name policy (the
// writer's path splitter) decides where each entry lands, one writer
// (keel::TDestination) puts files in place only when complete and checked, and
// the options say what the front ends do differently.
#pragma once
#include "KeelUnzip.h"
#include "keel/FileSystem.h"
#include "keel/Thread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How often an extraction asks for the password of one entry (TExtractOptions::AskPassword).
constexpr int PasswordAsks = 3;

// What to do when something is already at an entry's path.
enum class TOverwrite : uint8_t {
    Replace, // replace it (a link there is replaced, never followed)
    Skip,    // keep it, silently
    Keep,    // keep it and report the entry as failed (ExtractKept)
    Ask,     // ask the Ask callback, entry by entry
};

// The Ask callback's answers.
enum class TAnswer : uint8_t { Yes, No, All, None };

// Why an entry was not written (beside the decoder's result codes).
enum class TExtractFailure : uint8_t {
    None,
    Outside,     // the name would land outside the destination
    Refused,     // the writer refuses the path: Reason says why
    Write,       // the system could not write it: Reason holds its text
    FolderInWay, // a folder of that name is where the file goes
    Kept,        // something is at the path and was kept (TOverwrite::Keep)
    Data,        // the entry's data could not be decoded: Code holds the decoder's result
};

// A link entry that was written as a file holding its target, and why.
enum class TLinkFallback : uint8_t {
    None,
    LeavesFolder, // the target points outside the destination (LinkTarget holds it)
    NoLinks,      // the system makes no links here: Reason says why
};

// What extracting one entry came to.
struct TEntryOutcome {
    TExtractFailure Failure = TExtractFailure::None;
    int32_t Code = ZipOk; // the decoder's result code of a Data failure
    std::string Reason;   // the writer's or the system's words for Refused and Write
    TLinkFallback Link = TLinkFallback::None;
    std::string LinkTarget; // the target of a link written as a file
    bool Skipped = false;   // kept without a failure (TOverwrite::Skip, or answered "no")

    bool Failed() const { return Failure != TExtractFailure::None; }
};

struct TExtractOptions {
    TOverwrite Overwrite = TOverwrite::Replace;
    // Go on after an entry that fails (the command line), or stop there (the element).
    bool KeepGoing = true;
    // Restore what the archive says of each entry: modification times, Unix
    // permission bits, symbolic links that stay inside the destination (else a file
    // holding the target), and folder entries, empty ones included.
    bool RestoreTimes = true;
    bool RestoreModes = true;
    bool RestoreLinks = true;
    bool MakeFolders = true;
    // Threads that write entries; more than one only when the order of the writes
    // cannot change the result (no two entries on one path, no links).
    unsigned Threads = 1;
    // A stop request ends the run between entries, or inside one at its next write.
    const keel::TStopFlag* Stop = nullptr;
    // Bytes written, called on the thread that runs the extraction.
    std::function<void(int64_t bytes)> OnBytes;
    // Every entry's outcome, in archive order, on the thread that runs the extraction.
    std::function<void(const TZipEntry& entry, const TEntryOutcome& outcome)> OnEntry;
    // With TOverwrite::Ask: whether to replace what is at the entry's path.
    std::function<TAnswer(const TZipEntry& entry)> Ask;
    // The password of encrypted entries (TDecodeOptions::Password); none: they fail
    // with ZipErrEncrypted unless AskPassword gives one. The caller owns the bytes.
    std::optional<std::string_view> Password;
    // Set: asked on the calling thread (the run is then serial) when an entry needs
    // a password and the one it has is missing (code ZipErrEncrypted) or wrong
    // (ZipErrPassword). Returns the password to try, which the entries after it
    // use as well, or nothing to let the entry fail. Asked at most PasswordAsks
    // times for one entry; the run wipes what it was given when it ends.
    std::function<std::optional<std::string>(const TZipEntry& entry, int32_t code)> AskPassword;
    // Another stream on the archive for another thread; null when none can be had
    // (then fewer threads run).
    std::function<std::unique_ptr<keel::TStream>()> OpenInput;
};

// The outcome of a run.
struct TExtractSummary {
    int Failures = 0;     // entries that failed
    bool Stopped = false; // a stop request or a failure without KeepGoing ended it early
    // The folder could not be opened (nothing was written): the system's reason.
    bool FolderFailed = false;
    std::string FolderReason;
};

// Writes `entries` (in archive order, folder entries included) read from `in`
// below `folder`, which must exist. `form` says how the folder's own path is
// spelled (keel::TPathForm).
TExtractSummary ExtractEntries(keel::TStream& in, const std::vector<const TZipEntry*>& entries,
                               const std::string& folder, keel::TPathForm form, const TExtractOptions& options);

// True when a link whose folder lies `depth` levels below the destination and
// holds `target` points inside the destination: a relative target whose ".."
// parts all come first and climb no higher than the link's own folder.
bool LinkStaysInside(size_t depth, std::string_view target);
