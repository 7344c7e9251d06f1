// quillon test: decodes every file entry into a sink that keeps nothing, so that
// the decoder checks the data and the CRC-32 whatever the entry's size.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"
#include "Sinks.h"

#include <cstdio>

int RunTest(const TArgs& args)
{
    TArchive archive;
    if (!archive.Open(args.Operands[0]))
        return ExitBadArchive;
    uint64_t tested = 0, failed = 0;
    for (const TEntry& e : archive.Entries) {
        if (e.IsFolder())
            continue;
        ++tested;
        TCountingSink sink;
        if (const int32_t rc = DecodeEntry(archive, e, sink); rc != ZipOk) {
            ++failed;
            ReportEntry(archive.Path, e.Name, EntryFailureText(rc, e));
        }
    }
    if (!args.Has('q')) {
        if (failed == 0)
            std::printf("%llu %s OK\n", static_cast<unsigned long long>(tested), tested == 1 ? "entry" : "entries");
        else
            std::printf("%llu of %llu %s failed\n", static_cast<unsigned long long>(failed),
                        static_cast<unsigned long long>(tested), tested == 1 ? "entry" : "entries");
    }
    const bool written = FinishOutput();
    return failed == 0 && written ? ExitOk : ExitFailed;
}
