// quillon test: decodes every file entry into a sink that keeps nothing, so that
// the decoder checks the data and the CRC-32 whatever the entry's size. The
// directory is walked once, on this thread, and the entries are decoded on every
// core as the walk hands them out, each thread on its own stream of the archive;
// no more than a window of entries is held, and the results are reported in
// archive order.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"
#include "Parallel.h"
#include "Password.h"
#include "Sinks.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Entries held at once between the walk and the report.
constexpr size_t Window = 4096;
// Entries of no more compressed bytes than this are tested on the walk's thread:
// handing them to another would cost more than their test.
constexpr int64_t TestedInWalk = 64;

// Every entry with data: a folder entry that holds some has them checked too.
bool HasData(const TZipEntry& e)
{
    return !e.IsFolder() || e.Size != 0 || e.CompressSize != 0;
}

bool HoldsEncrypted(TArchive& archive)
{
    bool found = false;
    for (const TZipEntry* e = archive.First(); e != nullptr && !found; e = archive.Next())
        found = e->IsEncrypted();
    return found;
}

} // namespace

int RunTest(const TArgs& args)
{
    TArchive archive;
    if (!archive.Begin(args.Operands[0], args.Charset.get()))
        return ExitBadArchive;
    TPasswordSource password;
    if (!password.Load(args))
        return ExitFailed;

    uint64_t tested = 0, failed = 0;
    const auto report = [&](const TZipEntry& e, int32_t rc) {
        ++tested;
        if (rc != ZipOk) {
            ++failed;
            ReportEntry(archive.Path, e.Name, EntryFailureText(rc, e));
        }
    };
    const auto test = [&](const TZipEntry& e, keel::TStream& in) {
        return password.Decode(archive.Path, e, [&](const TDecodeOptions& options) {
            TCountingSink sink;
            return ZipExtractEntry(&in, &sink, e, options);
        });
    };

    // A password asked on the terminal is asked on this thread, entry after entry,
    // so that the question never meets another entry's message. The walk's own
    // stream then reads the entries too: they mostly follow the directory's order.
    // QUILLON_THREADS=1 runs everything on this thread as well.
    const bool mayAsk = password.MayAsk() && HoldsEncrypted(archive);
    const unsigned threads = mayAsk ? 1 : DecodeThreads();
    // the walk keeps the archive's own stream; each worker has one more
    const TArchiveInputs inputs(archive, threads == 1 ? 1 : threads + 1);
    if (inputs.Count() < 2) {
        for (TZipEntry* e = archive.First(); e != nullptr; e = archive.Next())
            if (HasData(*e))
                report(*e, test(*e, *archive.Stream));
    } else {
        std::vector<TZipEntry> entries(Window);
        std::vector<int32_t> results(Window, ZipOk);
        bool started = false;
        TStreamedRun run;
        run.Window = Window;
        run.Threads = static_cast<unsigned>(inputs.Count() - 1);
        run.Produce = [&](size_t slot) -> int64_t {
            TZipEntry* e = started ? archive.Next() : archive.First();
            started = true;
            while (e != nullptr && !HasData(*e))
                e = archive.Next();
            if (e == nullptr)
                return -1;
            // the walk fills every field of what it gets back: a swap costs no copy
            if (e->CompressSize > TestedInWalk) {
                std::swap(entries[slot], *e);
                return entries[slot].CompressSize;
            }
            results[slot] = test(*e, *archive.Stream);
            if (results[slot] != ZipOk) // kept for the report
                std::swap(entries[slot], *e);
            return TStreamedRun::DoneHere;
        };
        run.Work = [&](size_t slot, unsigned worker) { results[slot] = test(entries[slot], inputs[worker + 1]); };
        run.Take = [&](size_t slot) { report(entries[slot], results[slot]); };
        RunStreamed(run);
    }
    if (!archive.Finish())
        return ExitBadArchive;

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
