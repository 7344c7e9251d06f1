// Archives written by other tools (Info-ZIP zip, Python's zipfile, 7-Zip, bsdtar),
// made at test time: every entry must list as those tools list it and extract to
// exactly the bytes Info-ZIP unzip gives.
#include "KeelUnzip.h"
#include "PythonZipWriter.h"
#include "ZipBuilder.h"
#include "keel/FileStream.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Running the peers

std::string Quote(const std::string& arg)
{
    // Single quotes stop the shell from interpreting anything inside. A quote within the argument
    // closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Exit stays -1 when the shell could not be started or was ended by a signal, a value that no
// normal exit status (0 to 255) can take.
struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Runs a shell command; standard output and standard error are kept apart.
TRun RunShell(const std::string& command, const fs::path& errFile)
{
    TRun r;
    // The redirection is appended to the command text, so it binds to the last command of a list
    // or pipeline: in "cd x && zip ..." it catches what zip reports.
    FILE* pipe = ::popen((command + " 2>" + Quote(errFile.string())).c_str(), "r");
    if (!pipe)
        return r;
    char buffer[65536];
    size_t n;
    // The pipe is drained to its end before pclose waits; a command with more output than the pipe
    // holds would otherwise block and never exit.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.Out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the command has finished writing. Each run truncates the file,
    // so callers can share one path and still get the messages of their own run.
    std::ifstream err(errFile, std::ios::binary);
    r.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return r;
}

bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + Quote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path FreshFolder(const std::string& name)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "peer" / name;
    // Removing the old folder matters for the archive too: zip and 7z add to an archive that
    // already exists, so a leftover one would mix two runs.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// ---------------------------------------------------------------------------
// The files to archive: text, binary, empty, nested, incompressible and one large
// file that crosses many windows (long runs, matches at the full window distance).

std::string Text(std::mt19937& rng, size_t size)
{
    static const char* const words[] = {"archive", "entry",   "window",    "stream", "the",  "of",    "a",   "deflate",
                                        "header",  "central", "directory", "record", "bits", "table", "code"};
    std::string s;
    while (s.size() < size) {
        s += words[rng() % std::size(words)];
        s += rng() % 12 == 0 ? '\n' : ' ';
    }
    s.resize(size);
    return s;
}

std::string Random(std::mt19937& rng, size_t size)
{
    std::string s(size, '\0');
    // The cast keeps the low 8 bits of each draw, so all byte values occur about equally often and
    // deflate finds next to nothing to shorten.
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

std::string Binary(std::mt19937& rng, size_t size)
{
    std::string s;
    for (uint32_t i = 0; s.size() < size; ++i) {
        // The noise is 0 to 3 and the step is 3, so values never fall but may repeat: i = 0 gives
        // 0 to 3, i = 1 gives 3 to 6.
        const uint32_t v = i * 3 + (rng() % 4); // slowly rising little-endian counters with noise
        s.append(reinterpret_cast<const char*>(&v), 4);
        if (i % 64 == 0)
            s.append(16, '\0');
    }
    s.resize(size);
    return s;
}

std::string Large(std::mt19937& rng)
{
    std::string s;
    while (s.size() < 5 * 1024 * 1024) {
        switch (rng() % 5) {
        case 0:
            s += Text(rng, 20000 + rng() % 40000);
            break;
        case 1:
            s += Random(rng, 1000 + rng() % 5000);
            break;
        case 2:
            s.append(30000 + rng() % 70000, static_cast<char>(rng())); // a long run
            break;
        case 3:
            s += Binary(rng, 30000);
            break;
        default:
            // The size check keeps the subtraction below from wrapping around. While the string is
            // still short this case adds nothing and the loop draws again.
            if (s.size() > 40000) { // repeat what stood exactly one window back
                const size_t from = s.size() - 32768;
                // The string grows by one byte per step as the source index does, so the distance
                // stays exactly 32768, the longest that deflate can express.
                for (size_t i = 0; i < 2000; ++i)
                    s += s[from + i];
            }
        }
    }
    return s;
}

// Writes the input tree below `dir`; the names use '/'.
void MakeInputs(const fs::path& dir)
{
    // One generator with a fixed seed feeds all files in turn, so adding, resizing or reordering a
    // file changes the contents of those after it.
    std::mt19937 rng(20240611);
    WriteFile(dir / "text.txt", Text(rng, 300000));
    WriteFile(dir / "binary.bin", Binary(rng, 200000));
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "random.bin", Random(rng, 262144));
    WriteFile(dir / "large.bin", Large(rng));
    WriteFile(dir / "name with spaces.txt", Text(rng, 5000));
    WriteFile(dir / "docs" / "readme.txt", Text(rng, 3000));
    WriteFile(dir / "docs" / "deep" / "nested" / "one.bin", "\x01");
    WriteFile(dir / "docs" / "deep" / "nested" / "notes.txt", Text(rng, 70000));
    // Holds no file: archives may carry a directory entry for it, which the oracle listing leaves
    // out.
    fs::create_directories(dir / "emptydir");
}

// The oracle listing: flags, method, size, compressed size and name of every file entry.
const char* const PythonLister = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    if not i.is_dir():
        print(i.flag_bits, i.compress_type, i.file_size, i.compress_size, i.filename, sep="\t")
)";

// One way to make an archive. Name also serves as the work folder and the test name suffix, so it
// must be unique and use only letters, digits and underscores.
struct TProducer {
    const char* Name;
    const char* Tool;
    std::string Command; // run in the input folder; writes ../archive.zip
    bool Streamed;       // entries carry data descriptors
};

// GoogleTest finds this by name when it prints a parameter; without it, failures would show the
// raw bytes of the struct.
void PrintTo(const TProducer& p, std::ostream* os)
{
    *os << p.Name;
}

std::vector<TProducer> Producers()
{
    const std::string py = "python3 -c " + Quote(ziptest::PythonZipWriter) + " ../archive.zip ";
    return {
        {"zip_level0", "zip", "zip -q -r -X -0 ../archive.zip *", false},
        {"zip_level1", "zip", "zip -q -r -X -1 ../archive.zip *", false},
        {"zip_level6", "zip", "zip -q -r -X -6 ../archive.zip *", false},
        {"zip_level9", "zip", "zip -q -r -X -9 ../archive.zip *", false},
        {"zip_streamed", "zip", "zip -q -r - * | cat > ../archive.zip", true},
        {"python_stored", "python3", py + "0 0", false},
        {"python_deflated", "python3", py + "8 0", false},
        {"python_unseekable_stored", "python3", py + "0 1", true},
        {"python_unseekable_deflated", "python3", py + "8 1", true},
        {"sevenzip_mx1", "7z", "7z a -tzip -mx=1 ../archive.zip * >/dev/null", false},
        {"sevenzip_mx5", "7z", "7z a -tzip -mx=5 ../archive.zip * >/dev/null", false},
        {"sevenzip_mx9", "7z", "7z a -tzip -mx=9 ../archive.zip * >/dev/null", false},
        // libarchive writes data descriptors, for stored entries too
        {"bsdtar_deflated", "bsdtar", "bsdtar --format zip -cf ../archive.zip *", true},
        {"bsdtar_stored", "bsdtar", "bsdtar --format zip --options zip:compression=store -cf ../archive.zip *", true},
    };
}

// Filled from the five tab-separated columns of PythonLister, in that order; the script and the
// parser must change together.
struct TOracleEntry {
    uint32_t Flags = 0;
    uint32_t Method = 0;
    int64_t Size = 0;
    int64_t CompressSize = 0;
    std::string Name; // as stored, with '/'
};

std::vector<TOracleEntry> OracleListing(const fs::path& archive, const fs::path& errFile)
{
    const TRun r = RunShell("python3 -c " + Quote(PythonLister) + " " + Quote(archive.string()), errFile);
    // ASSERT_EQ needs a function that returns void. After a failure here the caller's check on the
    // number of entries ends the test.
    EXPECT_EQ(r.Exit, 0) << r.Err;
    std::vector<TOracleEntry> entries;
    std::istringstream lines(r.Out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TOracleEntry e;
        fields >> e.Flags >> e.Method >> e.Size >> e.CompressSize;
        // The >> operator stops in front of this tab. Taking it alone and then the rest of the
        // line keeps names with spaces whole, such as "name with spaces.txt".
        fields.get(); // the tab before the name
        std::getline(fields, e.Name);
        entries.push_back(e);
    }
    return entries;
}

class PeerArchive : public testing::TestWithParam<TProducer> {};

} // namespace

// The producer packs the input tree, Python lists the result and unzip extracts it; the library's
// walk and extraction are then compared with both, entry by entry.
TEST_P(PeerArchive, ListsAndExtractsLikeThePeers)
{
    const TProducer& p = GetParam();
    for (const char* tool : {p.Tool, "unzip", "python3"})
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed (tools/test.sh installs it)";

    const fs::path work = FreshFolder(p.Name);
    const fs::path input = work / "input";
    // The archive lies beside the input folder, not in it, so the * in the commands cannot pick up
    // the archive being written.
    const fs::path archivePath = work / "archive.zip";
    const fs::path errFile = work / "stderr.txt";
    MakeInputs(input);
    const TRun made = RunShell("cd " + Quote(input.string()) + " && " + p.Command, errFile);
    ASSERT_EQ(made.Exit, 0) << made.Err;

    const std::vector<TOracleEntry> oracle = OracleListing(archivePath, errFile);
    // MakeInputs writes nine files; a change there must change this number.
    ASSERT_EQ(oracle.size(), 9u) << "every input file is in the archive";
    bool anyDeferred = false, anyDeflated = false;
    for (const TOracleEntry& e : oracle) {
        // Bit 3 of the flags marks an entry whose CRC and sizes follow its data. One such entry is
        // enough, as for deflated ones below: a tool may store a file that does not shrink, such
        // as empty.txt.
        anyDeferred = anyDeferred || (e.Flags & 8);
        anyDeflated = anyDeflated || e.Method == 8;
    }
    const std::string name = p.Name;
    EXPECT_EQ(anyDeferred, p.Streamed) << "entries with data descriptors";
    EXPECT_EQ(anyDeflated, name != "zip_level0" && name.find("stored") == std::string::npos) << "deflated entries";

    keel::TFileStream archive(archivePath.string(), keel::TFileMode::OpenRead);
    ASSERT_TRUE(archive.IsOpen());
    TZipRec rec;
    size_t i = 0;
    int32_t rc = ZipFirstEntry(&archive, rec);
    // Entries are matched by position, so the walk must return files only, in the order of the
    // central directory. The body moves the archive's position between calls, and the walk must
    // carry on regardless.
    for (; rc == ZipOk; rc = ZipNextEntry(rec), ++i) {
        // Has to stop the test, since the next line indexes the oracle with i.
        ASSERT_LT(i, oracle.size()) << "more entries than the peers list: " << rec.EntryName;
        const TOracleEntry& e = oracle[i];
        SCOPED_TRACE(e.Name);
        // Works on a copy because the conversion is in place: docs/readme.txt is expected as
        // docs\readme.txt, while unzip and the input path still need the slashes.
        std::string expectedName = e.Name;
        SlashesToBackslashes(expectedName);
        EXPECT_EQ(rec.EntryName, expectedName);
        EXPECT_EQ(rec.Size, e.Size);
        EXPECT_EQ(rec.CompressSize, e.CompressSize);

        const TRun unzip = RunShell("unzip -p " + Quote(archivePath.string()) + " " + Quote(e.Name), errFile);
        ASSERT_EQ(unzip.Exit, 0) << unzip.Err;
        // Compares unzip with the original file, which tells a bad archive or peer apart from a
        // decoder error.
        EXPECT_EQ(unzip.Out, ReadFile(input / e.Name)) << "the oracle itself";

        // with the central size, as a directory walk has it; and without, as after a plain seek
        for (const int64_t centralSize : {rec.CompressSize, int64_t{-1}}) {
            keel::TMemoryStream out;
            // The previous extraction moved the stream, so each one starts again at the entry's
            // header.
            archive.Seek(rec.HeaderOffset);
            EXPECT_EQ(ZipExtractEntry(&archive, &out, centralSize), ZipOk) << "central size " << centralSize;
            // EXPECT_TRUE keeps a mismatch in large.bin from printing megabytes; the message gives
            // both sizes instead.
            EXPECT_TRUE(out.View() == unzip.Out) << "central size " << centralSize << ": " << out.View().size()
                                                 << " bytes, unzip gives " << unzip.Out.size();
        }
    }
    // Any code other than ZipOk ends the loop, so this tells the regular end of the directory from
    // an error midway.
    EXPECT_EQ(rc, ZipErrNoEntry);
    EXPECT_EQ(i, oracle.size());
    ZipCloseEntries(rec);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchive, testing::ValuesIn(Producers()),
                         [](const testing::TestParamInfo<TProducer>& info) { return std::string(info.param.Name); });
