// quillon extract: writes the picked entries below a folder through the
// extractor (extract/Extractor.h), which goes on past a failing entry and restores
// times, permissions, empty folders and the links that stay inside the folder;
// this command asks about existing files, draws the progress and says what
// happened to each entry, in archive order.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "Extractor.h"
#include "KeelUnzip.h"
#include "Parallel.h"
#include "Password.h"
#include "Pattern.h"
#include "Progress.h"
#include "keel/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The question about an existing file, on the terminal.
TAnswer AskReplace(const TZipEntry& e, TProgress& progress)
{
    for (;;) {
        progress.Clear();
        std::fprintf(stderr, "replace %s? [y]es, [n]o, [A]ll, [N]one: ", ShownName(e.Name).c_str());
        std::fflush(stderr);
        char answer[64];
        if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
            std::fputc('\n', stderr);
            return TAnswer::None; // no more answers: keep every file, as "None"
        }
        switch (answer[0]) {
        case 'y':
        case 'Y':
            return TAnswer::Yes;
        case 'n':
            return TAnswer::No;
        case 'A':
            return TAnswer::All;
        case 'N':
            return TAnswer::None;
        default:
            break;
        }
    }
}

// What to say about one entry's outcome: a warning first, then the failure.
void ReportOutcome(const std::string& archive, const TZipEntry& e, const TEntryOutcome& outcome)
{
    switch (outcome.Link) {
    case TLinkFallback::None:
        break;
    case TLinkFallback::LeavesFolder:
        ReportEntry(archive, e.Name,
                    "warning: the link to " + ShownName(outcome.LinkTarget) + " leaves the folder; written as a file");
        break;
    case TLinkFallback::NoLinks:
        ReportEntry(archive, e.Name, "warning: " + outcome.Reason + "; written as a file");
        break;
    }
    switch (outcome.Failure) {
    case TExtractFailure::None:
        return;
    case TExtractFailure::Outside:
        return ReportEntry(archive, e.Name, "would land outside the folder, skipped");
    case TExtractFailure::Refused:
    case TExtractFailure::Write:
        return ReportEntry(archive, e.Name, "cannot write: " + outcome.Reason);
    case TExtractFailure::FolderInWay:
        return ReportEntry(archive, e.Name, "a folder of that name is in the way");
    case TExtractFailure::Kept:
        return ReportEntry(archive, e.Name, "exists, kept (-o replaces, -n keeps silently)");
    case TExtractFailure::Data:
        return ReportEntry(archive, e.Name, EntryFailureText(outcome.Code, e));
    }
}

} // namespace

int RunExtract(const TArgs& args)
{
    if (args.Has('o') && args.Has('n')) {
        ReportError("extract: -o and -n exclude each other");
        std::fputs("Try 'quillon help extract'.\n", stderr);
        return ExitUsage;
    }
    TArchive archive;
    if (!archive.Open(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    TPasswordSource password;
    if (!password.Load(args))
        return ExitFailed;
    const std::string& folder = args.Operands[1];
    std::error_code ec;
    std::filesystem::create_directories(keel::FileSystemPath(folder), ec);

    TEntryFilter filter({args.Operands.begin() + 2, args.Operands.end()});
    std::vector<const TZipEntry*> picked;
    int64_t total = 0;
    for (const TZipEntry& e : archive.Entries)
        if (filter.Picks(e.Name)) {
            picked.push_back(&e);
            total = AddSizes(total, e.IsFolder() ? 0 : e.Size);
        }

    const bool terminal = IsTerminal(stdin) && IsTerminal(stderr);
    TProgress progress(IsTerminal(stderr) && !args.Has('q'), total);
    TExtractOptions options;
    options.Overwrite = args.Has('o')   ? TOverwrite::Replace
                        : args.Has('n') ? TOverwrite::Skip
                        : terminal      ? TOverwrite::Ask
                                        : TOverwrite::Keep;
    options.Threads = DecodeThreads();
    options.OnBytes = [&](int64_t bytes) { progress.Advance(bytes); };
    options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome& outcome) {
        ReportOutcome(archive.Path, e, outcome);
    };
    options.Ask = [&](const TZipEntry& e) { return AskReplace(e, progress); };
    options.Password = password.Current();
    // asked only when an entry needs it: a run without encrypted entries stays parallel
    if (password.MayAsk() &&
        std::any_of(picked.begin(), picked.end(), [](const TZipEntry* e) { return e->IsEncrypted(); }))
        options.AskPassword = [&](const TZipEntry& e, int32_t code) {
            progress.Clear();
            return password.Ask(archive.Path, e, code);
        };
    options.OpenInput = [&]() -> std::unique_ptr<keel::TStream> { return archive.OpenAgain(); };
    // the folder as given, as create_directories took it: outside Windows '\' is a letter
    const TExtractSummary summary = ExtractEntries(*archive.Stream, picked, folder, keel::TPathForm::Native, options);
    progress.Clear();
    if (summary.FolderFailed) {
        ReportArchive(folder, "cannot use as the folder: " + (ec ? ec.message() : summary.FolderReason));
        return ExitFailed;
    }

    int failures = summary.Failures;
    for (const std::string& pattern : filter.Unused()) {
        ++failures;
        ReportArchive(archive.Path, ShownName(pattern) + ": no such entry");
    }
    return failures == 0 ? ExitOk : ExitFailed;
}
