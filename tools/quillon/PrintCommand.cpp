// quillon print: the matching file entries' bytes on standard output, in
// window-sized pieces as the decoder produces them.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"
#include "Password.h"
#include "Pattern.h"
#include "Sinks.h"
#include "keel/FileSystem.h"

#include <cstdio>

int RunPrint(const TArgs& args)
{
    TArchive archive;
    if (!archive.Open(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    TPasswordSource password;
    if (!password.Load(args))
        return ExitFailed;
    TEntryFilter filter({args.Operands.begin() + 1, args.Operands.end()});
    keel::SetStdoutBinary(); // the entry's bytes exactly, also on Windows
    TStdoutSink out;
    bool allGood = true;
    for (const TZipEntry& e : archive.Entries) {
        if (!filter.Picks(e.Name) || e.IsFolder())
            continue;
        // the password is checked before a byte goes out: asking again writes nothing twice
        const int32_t rc = password.Decode(archive.Path, e, [&](const TDecodeOptions& options) {
            return ZipExtractEntry(archive.Stream.get(), &out, e, options);
        });
        if (out.Error != 0) {
            ReportError("cannot write the output: " + SystemReason(out.Error));
            return ExitFailed;
        }
        if (rc != ZipOk) {
            allGood = false;
            ReportEntry(archive.Path, e.Name, EntryFailureText(rc, e));
        }
    }
    for (const std::string& pattern : filter.Unused()) {
        allGood = false;
        ReportArchive(archive.Path, ShownName(pattern) + ": no such entry");
    }
    const bool written = FinishOutput();
    return allGood && written ? ExitOk : ExitFailed;
}
