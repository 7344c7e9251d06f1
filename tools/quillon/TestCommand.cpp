// quillon test: decodes every file entry into a sink that keeps nothing, so that
// the decoder checks the data and the CRC-32 whatever the entry's size. Entries
// are decoded on every core, each thread on its own stream of the archive; the
// results are reported in archive order.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"
#include "Parallel.h"
#include "Password.h"
#include "Sinks.h"

#include <algorithm>
#include <cstdio>

int RunTest(const TArgs& args)
{
    TArchive archive;
    if (!archive.Open(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    // Every entry with data: a folder entry that holds some has them checked too.
    std::vector<const TZipEntry*> files;
    for (const TZipEntry& e : archive.Entries)
        if (!e.IsFolder() || e.Size != 0 || e.CompressSize != 0)
            files.push_back(&e);

    TPasswordSource password;
    if (!password.Load(args))
        return ExitFailed;
    // A password asked on the terminal is asked on this thread, entry after entry,
    // so that the question never meets another entry's message.
    const bool mayAsk = password.MayAsk() &&
                        std::any_of(files.begin(), files.end(), [](const TZipEntry* e) { return e->IsEncrypted(); });
    const size_t threads = mayAsk ? 1 : std::min<size_t>(DecodeThreads(), std::max<size_t>(files.size(), 1));
    const TArchiveInputs inputs(archive, threads);

    std::vector<int32_t> results(files.size(), ZipOk);
    uint64_t failed = 0;
    const auto work = [&](size_t i, unsigned worker) {
        results[i] = password.Decode(archive.Path, *files[i], [&](const TDecodeOptions& options) {
            TCountingSink sink;
            return ZipExtractEntry(&inputs[worker], &sink, *files[i], options);
        });
    };
    const auto take = [&](size_t i) {
        if (results[i] != ZipOk) {
            ++failed;
            ReportEntry(archive.Path, files[i]->Name, EntryFailureText(results[i], *files[i]));
        }
    };
    if (mayAsk) {
        for (size_t i = 0; i < files.size(); ++i) {
            work(i, 0);
            take(i);
        }
    } else {
        RunInOrder(files.size(), static_cast<unsigned>(inputs.Count()), work, take);
    }

    const uint64_t tested = files.size();
    if (!args.Has('q')) {
        if (failed == 0)
            std::printf("%llu %s OK%s\n", static_cast<unsigned long long>(tested), tested == 1 ? "entry" : "entries",
                        archive.CountDisagrees ? ", but the end record is damaged" : "");
        else
            std::printf("%llu of %llu %s failed\n", static_cast<unsigned long long>(failed),
                        static_cast<unsigned long long>(tested), tested == 1 ? "entry" : "entries");
    }
    const bool written = FinishOutput();
    // A wrong count in the end record is damage too: the warning said which.
    return failed == 0 && !archive.CountDisagrees && written ? ExitOk : ExitFailed;
}
