// Extractions on several threads at once: each ZipExtractEntry works on its own
// decoder state, so threads that decode entries of one archive side by side get
// exactly the bytes and results of a serial run. Built into the "thread" tests,
// which also run under ThreadSanitizer.
#include "ImplodeWriter.h"
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "ShrinkWriter.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Text-like bytes with enough repetition for matches of every length.
std::vector<uint8_t> MakeText(uint32_t seed, size_t size)
{
    static const char* words[] = {"alpha ", "beta ", "gamma ", "window ", "inflate ", "\n", "zip ", "thread "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const std::string w = words[rng() % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 7 == 0)
            out.push_back(static_cast<uint8_t>(rng()));
    }
    out.resize(size);
    return out;
}

struct TArchive {
    std::vector<uint8_t> Bytes;
    std::vector<int32_t> Offsets; // local header of each entry
};

// Entries of every method, among them a damaged one, so that failures run in
// parallel too.
TArchive MakeArchive()
{
    ziptest::TZipBuilder zip;
    int index = 0;
    auto add = [&](uint16_t method, const std::vector<uint8_t>& plain, std::vector<uint8_t> data, uint16_t flags = 0) {
        ziptest::TEntryLayout e;
        e.Name = "entry" + std::to_string(index++);
        e.Method = method;
        e.Flags = flags;
        e.Plain = plain;
        e.Data = std::move(data);
        zip.Add(std::move(e));
    };
    for (uint32_t i = 0; i < 6; ++i) {
        const std::vector<uint8_t> text = MakeText(i, 20000 + 37000 * i);
        add(8, text, ziptest::RawDeflate(text, 1 + static_cast<int>(i)));
    }
    const std::vector<uint8_t> text = MakeText(99, 30000);
    add(0, text, text);
    add(1, text, ziptest::Shrink(text));
    const ziptest::TImplodeOptions implode;
    add(6, text, ziptest::Implode(text, implode), ziptest::ImplodeFlags(implode));
    std::vector<uint8_t> damaged = ziptest::RawDeflate(text, 6);
    damaged[damaged.size() / 2] ^= 0x5A;
    add(8, text, damaged);

    TArchive a;
    a.Bytes = zip.Build();
    keel::TMemoryStream in(a.Bytes);
    TZipRec rec;
    for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec))
        a.Offsets.push_back(rec.HeaderOffset);
    ZipCloseEntries(rec);
    return a;
}

struct TResult {
    int32_t Code = 0;
    std::vector<uint8_t> Bytes;
    bool operator==(const TResult&) const = default;
};

TResult ExtractOne(keel::TStream& in, int32_t offset)
{
    keel::TMemoryStream out;
    in.Seek(offset);
    TResult r;
    r.Code = ZipExtractEntry(&in, &out);
    r.Bytes = out.Vector();
    return r;
}

TEST(ConcurrentExtract, ThreadsGetTheSerialResults)
{
    const TArchive archive = MakeArchive();
    ASSERT_EQ(archive.Offsets.size(), 10u);
    std::vector<TResult> serial;
    {
        keel::TMemoryStream in(archive.Bytes);
        for (int32_t offset : archive.Offsets)
            serial.push_back(ExtractOne(in, offset));
    }
    for (size_t i = 0; i + 1 < serial.size(); ++i)
        EXPECT_EQ(serial[i].Code, ZipOk) << "entry " << i;
    EXPECT_NE(serial.back().Code, ZipOk);

    constexpr int Threads = 4;
    constexpr int Rounds = 3;
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            keel::TMemoryStream in(archive.Bytes); // each thread reads through its own stream
            for (int round = 0; round < Rounds; ++round)
                for (size_t k = 0; k < archive.Offsets.size(); ++k) {
                    // each thread walks the entries from a different start
                    const size_t i = (k + static_cast<size_t>(t) * 3) % archive.Offsets.size();
                    if (!(ExtractOne(in, archive.Offsets[i]) == serial[i]))
                        ++mismatches[t];
                }
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t << " differs from the serial run";
}

} // namespace
