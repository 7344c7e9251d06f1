// Speed of unshrink and explode: large shrunk and imploded entries (shrink with
// clears of a full table and with partial clears every few thousand codes;
// implode with and without the literal code, with 4 KiB and 8 KiB dictionaries),
// one per archive, extracted by our decoder in the process and as `quillon
// print`, and checked as `quillon test`, beside `unzip -p` and `unzip -tqq` of the
// same archive in the same run. The runs of a row and of its unzip take turns, and
// each keeps its best time, so that a busy moment of the machine does not land on
// one side only. All output goes to a sink or /dev/null.
//
//   bench_legacy [MEGABYTES]   size of the uncompressed input (default 16); the
//                              archives are written into the temporary folder and
//                              removed at the end
#include "BenchCommon.h"
#include "ImplodeWriter.h"
#include "KeelUnzip.h"
#include "LegacyInputs.h"
#include "ShrinkWriter.h"
#include "ZipBuilder.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;
const std::string EntryName = "data.bin";

using bench::TClock;

// An output stream that takes every byte and keeps none.
class TSink final : public keel::TStream {
public:
    int64_t Size() override { return Taken; }
    int64_t Seek(int64_t position) override { return position; }
    int64_t Position() override { return Taken; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        Taken += count;
        return count;
    }
    int64_t Taken = 0;
};

// Text and program-like stretches in turn, 64 KiB each.
std::vector<uint8_t> MakeInput(size_t bytes)
{
    std::vector<uint8_t> out;
    for (uint32_t part = 0; out.size() < bytes; ++part) {
        const std::vector<uint8_t> piece =
            part % 2 ? ziptest::BinaryInput(65536, part) : ziptest::TextInput(65536, part);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(bytes);
    return out;
}

// An archive holding one entry, at offset 0.
void WriteArchive(const std::string& path, const std::vector<uint8_t>& plain, uint16_t method, uint16_t flags,
                  std::vector<uint8_t> data)
{
    ziptest::TEntryLayout e;
    e.Name = EntryName;
    e.Method = method;
    e.Flags = flags;
    e.Plain = plain;
    e.Data = std::move(data);
    const std::vector<uint8_t> bytes = ziptest::TZipBuilder().Add(std::move(e)).Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct TExtract {
    int32_t Result = 0;
    int64_t Bytes = 0;
    double Seconds = 0;
};

TExtract ExtractInProcess(const std::string& path)
{
    const TClock::time_point start = TClock::now();
    keel::TFileStream archive(path, keel::TFileMode::OpenRead);
    TSink sink;
    TExtract x;
    x.Result = ZipExtractEntry(&archive, &sink); // the entry's local header is at 0
    x.Bytes = sink.Taken;
    x.Seconds = bench::Seconds(TClock::now() - start);
    return x;
}

void PrintRow(const char* what, double seconds, double unzip, double megabytes)
{
    if (seconds < 0) {
        std::printf("  %-28s %10s\n", what, "(not run)");
        return;
    }
    std::printf("  %-28s %9.1f ms %8.1f MB/s", what, seconds * 1000, megabytes / seconds);
    if (unzip > 0)
        std::printf("   ratio %.2f", seconds / unzip);
    std::printf("\n");
}

struct TArchiveCase {
    const char* Title;
    bool Shrunk; // else imploded
    std::string Path;
};

// Best times of one archive; negative where a run failed.
struct TTimes {
    double Ours = -1;
    double Print = -1;
    double UnzipPrint = -1;
    double Test = -1;
    double UnzipTest = -1;
};

double Best(double best, double seconds)
{
    return seconds < 0 || (best >= 0 && best <= seconds) ? best : seconds;
}

// Times one archive; false when our decoder did not reproduce the entry.
bool Measure(const TArchiveCase& c, int64_t size, TTimes& t)
{
    const TExtract warm = ExtractInProcess(c.Path); // also fills the page cache
    if (warm.Result != ZipOk || warm.Bytes != size) {
        std::fprintf(stderr, "bench_legacy: %s: result %d, %lld bytes\n", c.Path.c_str(), warm.Result,
                     static_cast<long long>(warm.Bytes));
        return false;
    }
    const std::string quillon = bench::SelfFolder() + "/quillon";
    for (int run = 0; run < Runs; ++run) {
        t.Ours = Best(t.Ours, ExtractInProcess(c.Path).Seconds);
        t.Print = Best(t.Print, bench::TimeProcess({quillon, "print", c.Path, EntryName}));
        t.UnzipPrint = Best(t.UnzipPrint, bench::TimeProcess({"unzip", "-p", c.Path, EntryName}));
        t.Test = Best(t.Test, bench::TimeProcess({quillon, "test", c.Path}));
        t.UnzipTest = Best(t.UnzipTest, bench::TimeProcess({"unzip", "-tqq", c.Path}));
    }
    const double megabytes = static_cast<double>(size) / 1e6;
    std::printf("%s: %s\n", c.Title, c.Path.c_str());
    PrintRow("ZipExtractEntry (in process)", t.Ours, t.UnzipPrint, megabytes);
    PrintRow("quillon print (process)", t.Print, t.UnzipPrint, megabytes);
    PrintRow("unzip -p (process)", t.UnzipPrint, t.UnzipPrint, megabytes);
    PrintRow("quillon test (process)", t.Test, t.UnzipTest, megabytes);
    PrintRow("unzip -tqq (process)", t.UnzipTest, t.UnzipTest, megabytes);
    return true;
}

// The highest ratio of a method's archives: the figure each must stay under.
void PrintWorst(const char* what, const std::vector<TArchiveCase>& cases, const std::vector<TTimes>& times,
                double TTimes::*ours, double TTimes::*unzip)
{
    double worst[2] = {-1, -1}; // shrunk, imploded
    for (size_t i = 0; i < cases.size(); ++i) {
        const double ratio = times[i].*ours >= 0 && times[i].*unzip > 0 ? times[i].*ours / times[i].*unzip : -1;
        double& w = worst[cases[i].Shrunk ? 0 : 1];
        w = std::max(w, ratio);
    }
    std::printf("  %-48s shrunk %.2f   imploded %.2f\n", what, worst[0], worst[1]);
}

} // namespace

int main(int argc, char** argv)
{
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 16;
    if (megabytes <= 0 || megabytes > 512) {
        std::fprintf(stderr, "usage: bench_legacy [MEGABYTES]\n");
        return 2;
    }
    const std::vector<uint8_t> plain = MakeInput(static_cast<size_t>(megabytes) << 20);
    const std::string prefix = keel::NativePath(keel::TempPath() + "quillon-legacy-" + std::to_string(megabytes));

    // Written at every run: cheap next to the timing, and never stale.
    std::vector<TArchiveCase> cases;
    const auto shrunk = [&](const char* title, const char* name, const ziptest::TShrinkOptions& options) {
        cases.push_back({title, true, prefix + name});
        WriteArchive(cases.back().Path, plain, 1, 0, ziptest::Shrink(plain, options));
    };
    const auto imploded = [&](const char* title, const char* name, const ziptest::TImplodeOptions& options) {
        cases.push_back({title, false, prefix + name});
        WriteArchive(cases.back().Path, plain, 6, ziptest::ImplodeFlags(options), ziptest::Implode(plain, options));
    };
    shrunk("shrunk, a full table cleared", "-shrunk.zip", {});
    shrunk("shrunk, partial clears every 3000 codes", "-shrunk-partial.zip", {.ClearEvery = 3000});
    imploded("imploded, literal code, 8 KiB", "-imploded-lit8.zip", {true, true});
    imploded("imploded, literal code, 4 KiB", "-imploded-lit4.zip", {true, false});
    imploded("imploded, raw literals, 8 KiB", "-imploded-raw8.zip", {false, true});
    imploded("imploded, raw literals, 4 KiB", "-imploded-raw4.zip", {false, false});

    std::printf("%d MiB of text and program-like data; best of %d runs; ratio = time / unzip -p, or / unzip -tqq "
                "for quillon test (at most 1.00: we are as fast or faster)\n",
                megabytes, Runs);
    const auto size = static_cast<int64_t>(plain.size());
    std::vector<TTimes> times(cases.size());
    bool ok = true;
    for (size_t i = 0; i < cases.size() && ok; ++i)
        ok = Measure(cases[i], size, times[i]);
    if (ok) {
        std::printf("worst ratio per method:\n");
        PrintWorst("extraction in process vs unzip -p", cases, times, &TTimes::Ours, &TTimes::UnzipPrint);
        PrintWorst("quillon print vs unzip -p", cases, times, &TTimes::Print, &TTimes::UnzipPrint);
        PrintWorst("test of shrunk/imploded PKZIP archives vs unzip -tqq", cases, times, &TTimes::Test,
                   &TTimes::UnzipTest);
    }
    for (const TArchiveCase& c : cases)
        keel::RemoveFile(c.Path);
    return ok ? 0 : 1;
}
