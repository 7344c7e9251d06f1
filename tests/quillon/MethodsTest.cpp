// Every method quillon decodes, in one archive: `list -l` names each, `test`
// passes them, `extract` and `print` give their bytes; damaged entries of each
// method are each reported, and the good ones still written.
#include "BitWriter.h"
#include "LibraryCompress.h"
#include "QuillonRig.h"
#include "RawDeflate.h"

#include <functional>
#include <random>
#include <sstream>

using namespace qrig;
using namespace ziptest;

namespace {

// Builds one archive with an entry per method and runs quillon on it as a child process. Words
// supplies repeatable text, Methods pairs each entry's name and listed method with a maker, and
// both tests walk that table twice: once to build the archive, once to match quillon's output
// against it line by line. That works because a fixed seed gives the same bytes on each call and
// the rows keep their order. Whole words are appended until the size is reached, so a text may run
// up to seven bytes over it.
std::vector<uint8_t> Words(size_t size, uint32_t seed)
{
    static const char* const words[] = {"method ", "entry ", "stream ", "of ", "the ", "archive\n"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size)
        for (const char* c = words[rng() % std::size(words)]; *c; ++c)
            out.push_back(static_cast<uint8_t>(*c));
    return out;
}

// Deflate64 data of 40,000 bytes of words, then a match from 40,000 bytes back
// (distance symbol 30) and one of 65,538 bytes (length symbol 285).
TEntryLayout Deflate64Entry(std::string name)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Method = 9;
    e.Plain = Words(40000, 9);
    TDeflateWriter w;
    // The 40,000 byte distance is beyond the 32,768 that plain deflate can reach, so a decoder
    // with the smaller window fails here.
    w.StoredBlock(false, e.Plain).FixedBlock(true).Match64(300, 40000).Match64(65538, 1).EndOfBlock();
    // Replays the first match by hand. The vector grows by one each turn, so the index moves
    // forward with it and copies 300 successive bytes.
    for (uint32_t i = 0; i < 300; ++i)
        e.Plain.push_back(e.Plain[e.Plain.size() - 40000]);
    // A match at distance 1 repeats the last byte, here 65,538 times.
    e.Plain.insert(e.Plain.end(), 65538, e.Plain.back());
    e.Data = w.Bytes();
    return e;
}

struct TMethod {
    const char* Name;  // entry name
    const char* Shown; // the method in `list -l`
    // The entry's Data holds the bytes as stored in the archive, Plain the bytes expected back.
    std::function<TEntryLayout(std::string)> Make;
};

std::vector<TMethod> Methods()
{
    const auto library = [](uint16_t method, uint32_t seed) {
        // Captures by value, since the maker is called after Methods has returned.
        return [=](std::string name) { return MethodEntry(std::move(name), method, Words(50000, seed)); };
    };
    return {
        {"stored.txt", "stored",
         [](std::string name) {
             TEntryLayout e;
             e.Name = std::move(name);
             e.Data = e.Plain = Words(3000, 1);
             return e;
         }},
        {"deflated.txt", "deflated",
         [](std::string name) {
             TEntryLayout e;
             e.Name = std::move(name);
             e.Method = 8;
             e.Plain = Words(50000, 2);
             e.Data = RawDeflate(e.Plain);
             return e;
         }},
        {"deflate64.txt", "deflate64", Deflate64Entry},
        {"bzip2.txt", "bzip2", library(MethodBzip2, 3)},
        {"lzma.txt", "lzma", library(MethodLzma, 4)},
        {"xz.txt", "xz", library(MethodXz, 5)},
        {"zstd.txt", "zstd", library(MethodZstd, 6)},
        {"zstd-early.txt", "zstd", library(MethodOldZstd, 7)},
    };
}

} // namespace

TEST(Methods, ListTestExtractAndPrintEveryMethod)
{
    const fs::path dir = ThisTestDir("quillon");
    TZipBuilder builder;
    std::map<std::string, std::vector<uint8_t>> plain;
    for (const TMethod& m : Methods()) {
        TEntryLayout e = m.Make(m.Name);
        // Copied before the entry is moved into the builder on the next line.
        plain[m.Name] = e.Plain;
        builder.Add(std::move(e));
    }
    WriteFile(dir / "methods.zip", builder.Build());

    const TResult list = Quillon(dir, "list -l methods.zip");
    EXPECT_EQ(list.Exit, 0) << list.Err;
    std::istringstream lines(list.Out);
    std::string line;
    std::getline(lines, line); // the heading
    for (const TMethod& m : Methods()) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::string size, compressed, method;
        // Splits at white space, so the method shown must be a single word.
        fields >> size >> compressed >> method;
        EXPECT_EQ(method, m.Shown) << line;
        EXPECT_NE(line.find(m.Name), std::string::npos) << line;
    }

    const TResult test = Quillon(dir, "test methods.zip");
    EXPECT_EQ(test.Exit, 0);
    // The 8 is the number of rows in Methods and changes with them.
    EXPECT_EQ(test.Out, "8 entries OK\n");
    EXPECT_EQ(test.Err, "");

    const TResult extract = Quillon(dir, "extract -q methods.zip out");
    EXPECT_EQ(extract.Exit, 0) << extract.Err;
    for (const auto& [name, bytes] : plain) {
        SCOPED_TRACE(name);
        // Compared inside EXPECT_TRUE so that a mismatch does not print tens of thousands of
        // bytes.
        EXPECT_TRUE(ReadFile(dir / "out" / name) == std::string(bytes.begin(), bytes.end()));
        const TResult print = Quillon(dir, "print methods.zip " + Quote(name));
        EXPECT_EQ(print.Exit, 0);
        EXPECT_TRUE(print.Out == std::string(bytes.begin(), bytes.end()));
    }
}

// One damaged byte in the middle of each method's data, then a good entry: each
// damaged entry gets its own line, the good one is written.
TEST(Methods, DamagedEntriesAreEachReported)
{
    const fs::path dir = ThisTestDir("quillon");
    TZipBuilder builder;
    for (const TMethod& m : Methods()) {
        TEntryLayout e = m.Make(m.Name);
        // XOR with a nonzero value is sure to change the byte. Plain is left as it was, so even
        // the stored entry, whose data has no structure to break, no longer matches its CRC.
        e.Data[e.Data.size() / 2] ^= 0x5A;
        builder.Add(std::move(e));
    }
    builder.Stored("good.txt", "good");
    WriteFile(dir / "damaged.zip", builder.Build());

    const TResult extract = Quillon(dir, "extract -q damaged.zip out");
    EXPECT_EQ(extract.Exit, 1);
    std::istringstream lines(extract.Err);
    std::string line;
    for (const TMethod& m : Methods()) {
        ASSERT_TRUE(std::getline(lines, line)) << m.Name;
        // Only the start of the line is compared, as the reason after the name may differ by
        // method.
        EXPECT_EQ(line.rfind("quillon: damaged.zip: " + std::string(m.Name) + ": ", 0), 0u) << line;
    }
    // No line may be left over: one message per damaged entry, none for good.txt.
    EXPECT_FALSE(std::getline(lines, line)) << line;
    EXPECT_EQ(Tree(dir / "out"), std::vector<std::string>{"good.txt"});
}
