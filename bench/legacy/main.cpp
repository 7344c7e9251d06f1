// Speed of unshrink and explode: one large shrunk entry and one large imploded entry
// (literal code, 8 KiB dictionary) extracted by our decoder, in the process and as
// `quillon print`, beside `unzip -p` of the same archive in the same run (best of
// several runs each; all output goes to a sink or /dev/null).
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

// Times one archive; false when our decoder did not reproduce the entry.
bool Measure(const char* title, const std::string& path, int64_t size)
{
    const TExtract warm = ExtractInProcess(path); // also fills the page cache
    if (warm.Result != ZipOk || warm.Bytes != size) {
        std::fprintf(stderr, "bench_legacy: %s: result %d, %lld bytes\n", path.c_str(), warm.Result,
                     static_cast<long long>(warm.Bytes));
        return false;
    }
    const double ours = bench::BestOf(Runs, [&] { return ExtractInProcess(path).Seconds; });
    const double quillon = bench::BestProcess(Runs, {bench::SelfFolder() + "/quillon", "print", path, EntryName});
    const double unzip = bench::BestProcess(Runs, {"unzip", "-p", path, EntryName});
    const double megabytes = static_cast<double>(size) / 1e6;
    std::printf("%s: %s\n", title, path.c_str());
    PrintRow("ZipExtractEntry (in process)", ours, unzip, megabytes);
    PrintRow("quillon print (process)", quillon, unzip, megabytes);
    PrintRow("unzip -p (process)", unzip, unzip, megabytes);
    return true;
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
    const std::string shrunk = prefix + "-shrunk.zip";
    const std::string imploded = prefix + "-imploded.zip";
    // Written at every run: cheap next to the timing, and never stale.
    WriteArchive(shrunk, plain, 1, 0, ziptest::Shrink(plain));
    const ziptest::TImplodeOptions implode{true, true};
    WriteArchive(imploded, plain, 6, ziptest::ImplodeFlags(implode), ziptest::Implode(plain, implode));

    std::printf("%d MiB of text and program-like data; best of %d runs; ratio = time / unzip -p "
                "(at most 1.00: we are as fast or faster)\n",
                megabytes, Runs);
    const auto size = static_cast<int64_t>(plain.size());
    const bool ok = Measure("shrunk", shrunk, size) && Measure("imploded", imploded, size);
    keel::RemoveFile(shrunk);
    keel::RemoveFile(imploded);
    return ok ? 0 : 1;
}
