// The UnZip element on the window thread: loading and listing, the input
// precedence, the start-up load, failure texts and doUnZipFile, driven through
// real links by test elements.
#include "ElementRig.h"
#include "EntryText.h"
#include "RawDeflate.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

using namespace rig;
using ziptest::CentralHeaderAt;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Overwrites four bytes in place, lowest byte first as ZIP fields are stored. `at + 4` must not
// pass the end of `bytes`. The function of the same name in ziptest appends instead.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> 8 * i);
}

// An entry without data. The '/' at the end of the name is what makes it a folder, so the caller
// has to include it.
TEntryLayout Folder(std::string name)
{
    TEntryLayout e;
    e.Name = std::move(name);
    return e;
}

// a/b/c.txt, a/d.txt and e.txt, with the folder entries a zip tool writes.
std::vector<uint8_t> ThreeFiles()
{
    // The files hold 3 + 1536 + 0 = 1539 bytes. The two folder entries come first, so central
    // header 0 belongs to "a/" and not to a file.
    return TZipBuilder()
        .Add(Folder("a/"))
        .Add(Folder("a/b/"))
        .Stored("a/b/c.txt", "ccc")
        .Stored("a/d.txt", std::string(1536, 'd'))
        .Stored("e.txt", "")
        .Build();
}

constexpr const char* Date = "12.04.2025  12:00:00"; // the builder's default entry date

// Files open in this process whose path is `path`.
int OpenCount(const fs::path& path)
{
    // Counts by reading the links in /proc/self/fd, one for each open descriptor. A result of -1
    // means the folder could not be read, which no expected count matches.
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    // The links hold resolved paths, so `path` has to be resolved too before they can be compared.
    // fs::canonical throws when the file does not exist.
    const std::string wanted = fs::canonical(path).string();
    while (const dirent* d = readdir(dir)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + d->d_name;
        // readlink writes no terminating zero, so the text is built from the returned length. For
        // "." and ".." it returns -1, and the test on n skips them.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == wanted)
            ++count;
    }
    closedir(dir);
    return count;
}

// An archive of `count` entries named f0, f1, ... of one stored byte each, whose
// central headers say other sizes: those of 0xFFFFFFFF and more in a zip64 field.
std::vector<uint8_t> SizedEntries(int count, uint64_t size, uint64_t compressSize)
{
    // 0xFFFFFFFF itself counts as wide: in the 32-bit field that value is the marker for "look in
    // the zip64 field", so it cannot stand there as a size.
    const bool wideSize = size >= 0xFFFFFFFF;
    const bool wideCompress = compressSize >= 0xFFFFFFFF;
    std::vector<uint8_t> extra;
    if (wideSize || wideCompress) {
        ziptest::Put16(extra, Zip64ExtraId);
        // The length of the field's content is 8 bytes for each wide value, so 8 or 16.
        ziptest::Put16(extra, 8 * (wideSize + wideCompress));
        // The order is fixed by the format: uncompressed size first, then compressed size. A value
        // is present only if its 32-bit field holds the marker. If only the compressed size is
        // wide, it is the first and only value.
        for (const auto& [wide, value] : {std::pair{wideSize, size}, std::pair{wideCompress, compressSize}})
            if (wide) {
                // Each 64-bit value is written as two 32-bit halves, the low half first.
                ziptest::Put32(extra, static_cast<uint32_t>(value));
                ziptest::Put32(extra, static_cast<uint32_t>(value >> 32));
            }
    }
    TZipBuilder builder;
    for (int i = 0; i < count; ++i) {
        TEntryLayout e;
        e.Name = "f" + std::to_string(i);
        e.Data = ziptest::Bytes("x");
        e.Extra = extra;
        builder.Add(e);
    }
    std::vector<uint8_t> bytes = builder.Build();
    // The false sizes are put in after Build, and only in the central headers. At +20 lies the
    // compressed size, at +24 the uncompressed one.
    for (int i = 0; i < count; ++i) {
        const size_t central = CentralHeaderAt(bytes, i);
        Put32(bytes, central + 20, wideCompress ? Zip64Marker : static_cast<uint32_t>(compressSize));
        Put32(bytes, central + 24, wideSize ? Zip64Marker : static_cast<uint32_t>(size));
    }
    return bytes;
}

// An archive whose first entry, big.bin, holds 1 GiB of zeros deflated into about
// 1 MB, followed by small.txt ("small"). Built once: one MiB of zeros compressed up
// to a full flush refers to nothing before it, so 1024 copies of it and an empty
// last block are the whole stream.
const std::vector<uint8_t>& GigabyteOfZeros()
{
    // The lambda runs on the first call only. Later calls return a reference to the same bytes, so
    // callers must not expect a copy of their own.
    static const std::vector<uint8_t> archive = [] {
        constexpr uInt chunk = 1 << 20;
        const std::vector<uint8_t> zeros(chunk);
        // A full flush ends on a byte boundary and forgets the window, which is why copies of the
        // piece can be put one after the other. With a plain flush a later block could refer back
        // to data before it.
        const std::vector<uint8_t> piece = ziptest::RawDeflate(zeros, 9, Z_FULL_FLUSH);

        TEntryLayout big;
        big.Name = "big.bin";
        big.Method = 8;
        for (int i = 0; i < 1024; ++i)
            big.Data.insert(big.Data.end(), piece.begin(), piece.end());
        big.Data.insert(big.Data.end(), {0x03, 0x00}); // last block, fixed codes: its end at once
        // Plain was left unset for big.bin, as holding it would take the whole gigabyte. Its CRC
        // and uncompressed size are therefore put into the headers by hand below.
        std::vector<uint8_t> bytes = TZipBuilder().Add(big).Stored("small.txt", "small").Build();

        const uLong chunkCrc = crc32(0, zeros.data(), chunk);
        // crc32_combine joins the CRCs of two neighbouring parts from the length of the second.
        // The CRC of the gigabyte thus comes from 1024 joins of one chunk's CRC, without running
        // over the data.
        uLong crc = 0;
        for (int i = 0; i < 1024; ++i)
            crc = crc32_combine(crc, chunkCrc, chunk);
        const size_t central = CentralHeaderAt(bytes, 0);
        // The first local header starts at offset 0. In both headers the uncompressed size lies 8
        // bytes after the CRC (14 and 22, 16 and 24), so one loop serves both. The compressed size
        // between them stays as built. 1 << 30 is 1024 chunks of 1 << 20.
        for (const size_t crcAt : {size_t{14}, central + 16}) { // local and central header
            Put32(bytes, crcAt, static_cast<uint32_t>(crc));
            Put32(bytes, crcAt + 8, uint32_t{1} << 30);
        }
        return bytes;
    }();
    return archive;
}

// Loads GigabyteOfZeros in `mode`: from a file in `dir`, or held in memory.
void LoadZeros(TUnZipRig& rig, const fs::path& dir)
{
    // The mode decides how the archive gets in. Folder mode takes the file's name with the
    // request. Stream mode hands the element a stream it owns, and the request then carries no
    // value.
    if (rig.UnZip->Mode == TUnZipMode::Folder) {
        WriteFile(dir / "zeros.zip", GigabyteOfZeros());
        rig.LoadZip((dir / "zeros.zip").string());
    } else {
        rig.UnZip->SetStream(std::make_unique<keel::TMemoryStream>(GigabyteOfZeros()));
        rig.LoadZip();
    }
}

// Keeps only the size of the streams it is sent, and the texts.
class TSizeRecorder : public core::TElement {
public:
    // Stays -1 until a stream arrives and goes back to -1 for a value without one, while 0 means
    // an empty stream came. Only the size is asked for: copying the content, as TRecorder does,
    // would spoil the memory tests.
    int64_t StreamSize = -1;
    std::string Text;
    void doStream(core::TData& value, uint16_t) { StreamSize = value.Stream ? value.Stream->Size() : -1; }
    void doText(core::TData& value, uint16_t) { Text = value.ToText(); }
};

} // namespace

using Listing = TElementTest;

// Compares the whole log of one load, so a message too many, too few or out of order fails. First
// four empty values clear the receivers, then the marquee goes on and off, then names, details and
// summary follow.
TEST_F(Listing, NamesDetailLinesFoldersAndSummaryInOrder)
{
    const fs::path zip = ThisTestDir() / "three.zip";
    WriteFile(zip, ThreeFiles());
    TUnZipRig rig;
    rig.LoadZip(zip.string());

    // 1536 / 1024 gives the 1.5 Kb. Folder entries get no line, and the separators of the archive
    // turn into backslashes.
    const std::string details = std::string(Date) + "\t3 Byte\t3 Byte\t0%\ta\\b\\c.txt\r\n" + Date +
                                "\t1.5 Kb\t1.5 Kb\t0%\ta\\d.txt\r\n" + Date + "\t0 Byte\t0 Byte\t0%\te.txt\r\n";
    const Lines expected = {
        "onLoadZIP: ",
        "onAllInfo: ",
        "onStatusInfo: ",
        "onStream:  @end", // a viewer clears what it showed
        "onStateMarquee: 1",
        "onStateMarquee: 0",
        "onLoadZIP: a\\b\\c.txt\r\na\\d.txt\r\ne.txt\r\n",
        "onAllInfo: " + details,
        "onStatusInfo: Folder count - 2  FileCount - 3   FilesAllSize - 1.5 Kb   CompressSize - 1.5 Kb   "
        "Ratio - 0%   " +
            zip.string(),
    };
    EXPECT_EQ(rig.Log->Got, expected);
    EXPECT_EQ(rig.UnZip->FileCount, 3);
    EXPECT_EQ(rig.UnZip->FolderCount, 2);
    // "a\b" stands before "a", although the archive has the entry "a/" first: the order follows
    // the files, whose first one lies in a\b.
    EXPECT_EQ(rig.UnZip->FolderList.Vector(), (Lines{"a\\b", "a"}));
    EXPECT_EQ(rig.UnZip->AllSize, 1539);
    EXPECT_EQ(rig.UnZip->ZipName, zip.string());
}

// Both lists are one listing's rows, shared: the names are the last cell of the
// detail lines. A name's tab or line break, escaped, never makes another row or cell.
TEST_F(Listing, NamesAndDetailLinesAreRowsOfOneListing)
{
    const fs::path zip = ThisTestDir() / "hostile.zip";
    // 65535 is the longest name a ZIP header can state, as its length field has 16 bits.
    const std::string longName(65535, 'n');
    WriteFile(zip, TZipBuilder()
                       .Stored("tab\tin.txt", "1")
                       .Stored("line\r\nbreak.txt", "22")
                       .Stored(longName, "")
                       .Stored("folder/", "")
                       .Stored("folder/plain.txt", "333")
                       .Build());
    TUnZipRig rig;
    core::TData names;
    core::TData details;
    // The recorder calls this for each delivery, and the last one wins: the empty values that
    // clear the receivers come first and are overwritten by the lists.
    rig.Log->OnRecord = [&](uint16_t point, const core::TData& value) {
        if (point == PointLoadZIP)
            names = value;
        if (point == PointAllInfo)
            details = value;
    };
    rig.LoadZip(zip.string());
    // ASSERT and not EXPECT, because the checks below go through Rows and index four of them.
    ASSERT_EQ(names.Kind, core::TDataKind::Rows);
    ASSERT_EQ(details.Kind, core::TDataKind::Rows);
    ASSERT_EQ(details.Rows->Count(), 4u);
    ASSERT_EQ(names.Rows->Count(), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        const std::string_view line = details.Rows->Row(k);
        // Four tabs make the five cells of a line: date, size, compressed size, ratio and name. A
        // raw tab left in a name would give a fifth.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line.substr(0, 80);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos);
        EXPECT_EQ(names.Rows->Row(k), core::RowCell(line, EntryNameColumn, '\t'));
    }
    EXPECT_EQ(names.Rows->Row(0), EscapeName("tab\tin.txt"));
    EXPECT_EQ(names.Rows->Row(2), longName);
    EXPECT_EQ(names.Rows->Row(3), "folder\\plain.txt");
    // as text, each row followed by CR LF, as before
    EXPECT_EQ(names.ToText(), EscapeName("tab\tin.txt") + "\r\n" + EscapeName("line\r\nbreak.txt") + "\r\n" + longName +
                                  "\r\nfolder\\plain.txt\r\n");
}

// A failed load names the file and what is wrong with it, after the element's own
// text; the receivers clear what they showed of the archive held before, so that
// nothing shown belongs to an archive no longer held.
TEST_F(Listing, FailuresNameTheFileAndTheReasonAndClearWhatWasShown)
{
    const fs::path dir = ThisTestDir();
    std::vector<uint8_t> damagedFirst = ThreeFiles();
    // Breaks the signature of the first central header, so that not even one entry can be read.
    damagedFirst[CentralHeaderAt(damagedFirst, 0)] = 'X';
    std::vector<uint8_t> cut = ThreeFiles();
    // Half of the bytes keeps the start of the archive but loses the end record. The expected text
    // differs from the one for a file that never was an archive.
    cut.resize(cut.size() / 2);
    // In `text`, {} stands for the path of the case's own file, which is known only inside the
    // loop.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool file; // false: no file at all
        const char* text;
    } cases[] = {
        {"only folder entries", TZipBuilder().Add(Folder("a/")).Add(Folder("a/b/")).Build(), true,
         "NoMoreItems: {}: the archive holds no files"},
        {"no entries", TZipBuilder().Build(), true, "NoMoreItems: {}: the archive holds no files"},
        {"not an archive", ziptest::Bytes(std::string(300, 't')), true, "Error Accessing file: {}: not a ZIP archive"},
        {"empty file", {}, true, "Error Accessing file: {}: the file is empty"},
        {"cut short", cut, true, "Error Accessing file: {}: the end of the archive is missing: the file is cut short"},
        {"shorter than an end record", ziptest::Bytes("PK\x05\x06"), true,
         "Error Accessing file: {}: not a ZIP archive"},
        {"missing file", {}, false, "Error Accessing file: {}: no such file"},
        {"damaged first central header", damagedFirst, true,
         "Error in zip format: {}: the archive's central directory is damaged"},
    };
    WriteFile(dir / "good.zip", ThreeFiles());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = dir / ("case" + std::to_string(n++) + ".zip");
        if (c.file)
            WriteFile(zip, c.bytes);
        TUnZipRig rig;
        // A good archive is loaded first, so that each failing load has something shown to clear
        // and counts to set back to zero.
        rig.LoadZip((dir / "good.zip").string());
        // Drops the records of the good load, and what is compared below belongs to the failing
        // one alone.
        rig.Log->Got.clear();
        rig.LoadZip(zip.string());
        std::string text = c.text;
        text.replace(text.find("{}"), 2, zip.string());
        // The four clearing values come before the error. No marquee message is among them: the
        // load fails before the listing starts.
        EXPECT_EQ(rig.Log->Got,
                  (Lines{"onLoadZIP: ", "onAllInfo: ", "onStatusInfo: ", "onStream:  @end", "onError: " + text}));
        EXPECT_EQ(rig.UnZip->FileCount, 0);
        EXPECT_TRUE(rig.UnZip->FolderList.Vector().empty());
    }
}

// Unlike a damaged first header, which fails the whole load, damage further on keeps what was
// read. The error and the summary both say that the list is incomplete.
TEST_F(Listing, ADamagedDirectoryAfterTheFirstEntryListsWhatItCouldAndSaysSo)
{
    std::vector<uint8_t> bytes = TZipBuilder().Stored("one", "1").Stored("two", "2").Stored("three", "3").Build();
    // Breaks the third of three headers, so the walk ends after "one" and "two".
    bytes[CentralHeaderAt(bytes, 2)] = 'X';
    const fs::path zip = ThisTestDir() / "damaged.zip";
    WriteFile(zip, bytes);
    TUnZipRig rig;
    rig.LoadZip(zip.string());
    // The empty first value is the clearing at the start of the load, the second is the partial
    // list.
    EXPECT_EQ(rig.Log->On(PointLoadZIP), (Lines{"", "one\r\ntwo\r\n"}));
    EXPECT_EQ(rig.Log->On(PointError), Lines{"Error in zip format: the archive's central directory is damaged after "
                                             "2 files; the entries after them are not listed"});
    ASSERT_EQ(rig.Log->On(PointStatusInfo).size(), 2u);
    EXPECT_TRUE(rig.Log->On(PointStatusInfo)[1].starts_with("Damaged directory: only the first 2 files are listed.   "
                                                            "Folder count - 0  FileCount - 2"))
        << rig.Log->On(PointStatusInfo)[1];
    EXPECT_EQ(rig.UnZip->FileCount, 2);
}

// The link on onLoadZIP decides whether a load lists at all. Without it nothing is sent, not even
// the clearing values or a summary, but the archive is still opened and held.
TEST_F(Listing, WithoutALinkOnLoadZIPTheArchiveIsTestedButNotListed)
{
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "good.zip", ThreeFiles());
    TUnZipRig rig;
    core::Unlink(rig.UnZip->onLoadZIP);
    rig.LoadZip((dir / "good.zip").string());
    EXPECT_TRUE(rig.Log->Got.empty());
    EXPECT_EQ(rig.UnZip->FileCount, 0) << "not listed";
    // the archive is held: an entry can be extracted from it
    rig.UnZipFile("a\\b\\c.txt");
    EXPECT_EQ(rig.Log->Got, Lines{"onStream: ccc @end"});

    // A failing load is still reported without that link, as the error alone: no clearing values
    // go before it.
    rig.Log->Got.clear();
    rig.LoadZip((dir / "missing.zip").string());
    EXPECT_EQ(rig.Log->Got,
              Lines{"onError: Error Accessing file: " + (dir / "missing.zip").string() + ": no such file"});
}

// For 250 entries the walk lets messages in after the 100th and the 200th, and once more between
// the two lists: 3 passes. For 99 entries only the pass between the lists is left.
TEST_F(Listing, LetsTheWindowSystemInAfterEveryHundredthEntryAndBetweenTheLists)
{
    keel::TApplication app;
    const struct {
        int entries;
        int64_t passes; // one per hundred entries walked, and one between the names and the details
    } cases[] = {{99, 1}, {100, 2}, {250, 3}, {300, 4}};
    const fs::path dir = ThisTestDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        TZipBuilder builder;
        for (int i = 0; i < c.entries; ++i)
            builder.Stored("f" + std::to_string(i), "");
        const fs::path zip = dir / (std::to_string(c.entries) + ".zip");
        WriteFile(zip, builder.Build());
        TUnZipRig rig;
        // The count belongs to the application object, which all cases share, so only the
        // difference over one load says something.
        const int64_t before = app.ProcessMessagesCount();
        rig.LoadZip(zip.string());
        EXPECT_EQ(app.ProcessMessagesCount() - before, c.passes);
        EXPECT_EQ(rig.UnZip->FileCount, c.entries);
    }
}

// Post only queues the closure. The load's first message pass, after the hundredth of 150 entries,
// is what runs it, so the three requests arrive in the middle of the walk.
TEST_F(Listing, ARequestOfItsOwnDuringTheMessagePassIsRefused)
{
    keel::TApplication app;
    TZipBuilder builder;
    for (int i = 0; i < 150; ++i)
        builder.Stored("f" + std::to_string(i), "x");
    const fs::path dir = ThisTestDir();
    const fs::path zip = dir / "150.zip";
    WriteFile(zip, builder.Build());
    TUnZipRig rig;
    // what the user did meanwhile reaches the element while the listing runs
    app.Post([&] {
        rig.UnZipFile("f1");
        rig.LoadZip(zip.string());
        rig.UnZipAll((dir / "out").string());
    });
    rig.LoadZip(zip.string());
    // One refusal for each of the three requests. The listing itself goes on undisturbed to all
    // 150 entries, and no output folder is made.
    EXPECT_EQ(rig.Log->On(PointError), Lines(3, "Busy: the archive is being listed, the request was not carried out"));
    EXPECT_EQ(rig.UnZip->FileCount, 150);
    EXPECT_EQ(rig.Log->On(PointStream), Lines{" @end"}) << "only the viewer's clearing";
    EXPECT_TRUE(rig.Log->On(PointProgresMax).empty());
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(Listing, ARequestWhileTheReceiversTakeTheListsIsRefused)
{
    // The receivers of the lists let messages through too (a table that takes
    // 65,000 rows): what the user did then is refused like during the walk.
    keel::TApplication app;
    const fs::path zip = ThisTestDir() / "two.zip";
    WriteFile(zip, TZipBuilder().Stored("a.txt", "A").Stored("b.txt", "B").Build());
    TUnZipRig rig;
    rig.Log->OnRecord = [&](uint16_t point, const core::TData& value) {
        // The clearing values arrive on the same two points, and the test for text skips them.
        // That leaves one delivery of names and one of details with two requests each, hence the
        // four refusals below.
        if ((point == PointLoadZIP || point == PointAllInfo) && !value.ToText().empty()) {
            rig.UnZipFile("a.txt");
            rig.LoadZip(zip.string());
        }
    };
    rig.LoadZip(zip.string());
    EXPECT_EQ(rig.Log->On(PointError), Lines(4, "Busy: the archive is being listed, the request was not carried out"));
    EXPECT_EQ(rig.Log->On(PointStream), Lines{" @end"}) << "only the viewer's clearing";
    EXPECT_EQ(rig.Log->On(PointStatusInfo).size(), 2u); // cleared, then the one summary

    // Once listed, the same requests are carried out.
    rig.Log->OnRecord = nullptr;
    // Shows that the refusal ends with the listing and that the element is not left busy.
    rig.UnZipFile("a.txt");
    EXPECT_EQ(rig.Log->On(PointStream), (Lines{" @end", "A @end"}));
}

// Both patched sizes have the top bit set and would be negative as signed 32-bit numbers.
TEST_F(Listing, SizesOfTwoGigabytesAndMoreAreCountedUnsigned)
{
    std::vector<uint8_t> bytes = TZipBuilder().Stored("big.bin", "x").Stored("small.txt", "hello").Build();
    const size_t central = CentralHeaderAt(bytes, 0);
    // Only the central header of big.bin is changed. Its local header and its one byte of data
    // stay as built, which lets the extraction at the end succeed.
    Put32(bytes, central + 20, 0x80000000); // compressed size: 2 GiB
    Put32(bytes, central + 24, 0xC0000000); // uncompressed size: 3 GiB
    const fs::path zip = ThisTestDir() / "big.zip";
    WriteFile(zip, bytes);
    TUnZipRig rig;
    rig.LoadZip(zip.string());
    // 2 GiB of 3 GiB saves a third, 33.3 percent, which is shown as 34%.
    EXPECT_EQ(rig.Log->On(PointAllInfo).back(),
              std::string(Date) + "\t3 Gb\t2 Gb\t34%\tbig.bin\r\n" + Date + "\t5 Byte\t5 Byte\t0%\tsmall.txt\r\n");
    // 3 GiB plus the 5 bytes of small.txt. The total needs more than 32 signed bits.
    EXPECT_EQ(rig.UnZip->AllSize, 0xC0000005);
    EXPECT_EQ(rig.UnZip->AllCompressSize, 0x80000005);
    EXPECT_TRUE(
        rig.Log->On(PointStatusInfo)
            .back()
            .starts_with(
                "Folder count - 0  FileCount - 2   FilesAllSize - 3 Gb   CompressSize - 2 Gb   Ratio - 34%   "));

    // sizes of 2 GiB or more no longer stop an extraction: the entry's own data are taken
    rig.Log->Got.clear();
    rig.UnZipFile("big.bin");
    EXPECT_EQ(rig.Log->Got, Lines{"onStream: x @end"});
}

// Totals stop at the largest int64_t instead of wrapping. 128 entries of 2^56 bytes make 2^63, one
// more than fits. Shown in Gb, that is 2^63 / 2^30 = 8589934592.
TEST_F(Listing, HostileSizesNeitherWrapTheTotalsNorTheRatio)
{
    constexpr int64_t Top = std::numeric_limits<int64_t>::max();
    constexpr uint64_t Wide = std::numeric_limits<uint64_t>::max(); // taken as 2^56, the most a zip64 field holds
    // The ratio is held within limits as well. One byte said to take 4294967294 would be about
    // minus 429 billion percent, and -9900% is expected instead.
    const struct {
        const char* what;
        int count;
        uint64_t size, compressSize; // of each entry
        int64_t allSize, allCompressSize;
        const char* summary; // from the sizes on
    } cases[] = {
        {"zip64 sizes of 2^64 - 1", 200, Wide, Wide, Top, Top,
         "FilesAllSize - 8589934592 Gb   CompressSize - 8589934592 Gb   Ratio - 0%"},
        {"2^56 each: the 128th reaches 2^63", 128, uint64_t{1} << 56, 1, Top, 128,
         "FilesAllSize - 8589934592 Gb   CompressSize - 128 Byte   Ratio - 100%"},
        {"zip64: a byte that grew beyond measure", 200, 1, Wide, 200, Top,
         "FilesAllSize - 200 Byte   CompressSize - 8589934592 Gb   Ratio - -9900%"},
        {"a byte said to take 4 GiB", 1, 1, 0xFFFFFFFE, 1, 0xFFFFFFFE,
         "FilesAllSize - 1 Byte   CompressSize - 4 Gb   Ratio - -9900%"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = ThisTestDir() / ("sizes" + std::to_string(n++) + ".zip");
        WriteFile(zip, SizedEntries(c.count, c.size, c.compressSize));
        TUnZipRig rig;
        rig.LoadZip(zip.string());
        EXPECT_EQ(rig.UnZip->FileCount, c.count);
        EXPECT_EQ(rig.UnZip->AllSize, c.allSize);
        EXPECT_EQ(rig.UnZip->AllCompressSize, c.allCompressSize);
        EXPECT_GE(rig.UnZip->Ratio, MinSavedPercent);
        EXPECT_LE(rig.UnZip->Ratio, 100);
        // Compares the whole summary line: the numbers as text must agree with the fields checked
        // above.
        EXPECT_EQ(rig.UnZip->StatusText, "Folder count - 0  FileCount - " + GroupDigits(std::to_string(c.count), ' ') +
                                             "   " + c.summary + "   " + zip.string());
    }
}

// In folder mode the archive file stays open after the load, since entries are read from it later.
// Loading another archive has to close the first, or each load would leave a descriptor open.
TEST_F(Listing, TwoLoadsInFolderModeCloseTheFirstFile)
{
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "first.zip", ThreeFiles());
    WriteFile(dir / "second.zip", TZipBuilder().Stored("x", "x").Build());
    TUnZipRig rig;
    rig.LoadZip((dir / "first.zip").string());
    EXPECT_EQ(OpenCount(dir / "first.zip"), 1);
    rig.LoadZip((dir / "second.zip").string());
    EXPECT_EQ(OpenCount(dir / "first.zip"), 0);
    EXPECT_EQ(OpenCount(dir / "second.zip"), 1);
    EXPECT_EQ(rig.Log->On(PointLoadZIP).back(), "x\r\n");
}

using InputPrecedence = TElementTest;

// The name comes from the linked source if it gives a value, else from a non-empty setting, else
// from the request. The request is consumed only if it was the one used.
TEST_F(InputPrecedence, ArchiveFileName)
{
    const fs::path dir = ThisTestDir();
    const std::string fromSetting = (dir / "setting.zip").string();
    const std::string fromRequest = (dir / "request.zip").string();
    const std::string fromSource = (dir / "source.zip").string();
    WriteFile(fromSetting, TZipBuilder().Stored("setting", "").Build());
    WriteFile(fromRequest, TZipBuilder().Stored("request", "").Build());
    WriteFile(fromSource, TZipBuilder().Stored("source", "").Build());

    const struct {
        const char* what;
        bool linkSource;
        core::TData sourceValue;
        // The names of the listed entries tell which archive was opened: each of the three files
        // holds one entry named after its origin.
        std::string setting;
        const char* listed;
        bool requestConsumed;
    } cases[] = {
        {"non-empty setting wins over the request", false, {}, fromSetting, "setting\r\n", false},
        {"empty setting: the request", false, {}, "", "request\r\n", true},
        {"linked source wins", true, core::TData::FromText(fromSource), fromSetting, "source\r\n", false},
        {"source without a value: setting", true, core::TData::NoValue(), fromSetting, "setting\r\n", false},
        {"source without a value, no setting: request", true, core::TData::NoValue(), "", "request\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnZipRig rig;
        TSource source;
        source.Value = c.sourceValue;
        if (c.linkSource)
            core::LinkData(rig.UnZip->ZIPFile, &source, &TSource::Get);
        rig.UnZip->ZIPFile = c.setting;
        core::TData request = core::TData::FromText(fromRequest);
        // A second value chained behind the file name makes the consumption visible. If the
        // request is used, "next" moves to the front, otherwise the file name is still there.
        request.Append(core::TData::FromText("next"));
        rig.UnZip->doLoadZip(request, 7);
        EXPECT_EQ(rig.Log->On(PointLoadZIP).back(), c.listed);
        EXPECT_EQ(request.ToText(), c.requestConsumed ? "next" : fromRequest);
    }
}

// The same order as for file names, with one difference to note: a linked source that answers with
// something other than a stream is an error, and the setting is not tried in its place.
TEST_F(InputPrecedence, ArchiveStream)
{
    keel::TMemoryStream fromSource(TZipBuilder().Stored("source", "").BuildString());
    keel::TMemoryStream fromRequest(TZipBuilder().Stored("request", "").BuildString());
    const std::string settingBytes = TZipBuilder().Stored("setting", "").BuildString();

    const struct {
        const char* what;
        bool linkSource;
        core::TData sourceValue;
        bool setting;
        Lines got; // the error, else the last onLoadZIP
    } cases[] = {
        {"source", true, core::TData::FromStream(&fromSource), true, {"onLoadZIP: source\r\n"}},
        {"source not a stream", true, core::TData::FromText("x"), true, {"onError: missing parameter"}},
        {"source without a value: setting", true, core::TData::NoValue(), true, {"onLoadZIP: setting\r\n"}},
        {"no source: setting", false, {}, true, {"onLoadZIP: setting\r\n"}},
        {"no setting: the request", false, {}, false, {"onLoadZIP: request\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnZipRig rig(TUnZipMode::Stream);
        TSource source;
        source.Value = c.sourceValue;
        if (c.linkSource)
            core::LinkData(rig.UnZip->Stream, &source, &TSource::Get);
        // SetStream takes over the stream it gets, so each case builds a new one from the same
        // bytes. The source and request streams stay with the test and are used by several cases.
        if (c.setting)
            rig.UnZip->SetStream(std::make_unique<keel::TMemoryStream>(settingBytes));
        core::TData request = core::TData::FromStream(&fromRequest);
        rig.UnZip->doLoadZip(request, 0);
        const Lines errors = rig.Log->On(PointError);
        // Folds both outcomes into one line for the comparison. An error takes precedence, since a
        // case that failed has no list to show.
        const Lines last = {errors.empty() ? "onLoadZIP: " + rig.Log->On(PointLoadZIP).back()
                                           : "onError: " + errors[0]};
        EXPECT_EQ(last, c.got);
    }

    // no stream anywhere: nothing is read, the failure says so
    TUnZipRig rig(TUnZipMode::Stream);
    rig.LoadZip();
    EXPECT_EQ(rig.Log->Got, Lines{"onError: missing parameter"});
    // a consumed request stream leaves the chained value
    core::TData request = core::TData::FromStream(&fromRequest);
    request.Append(core::TData::FromInt(5));
    // The stream is taken out of the request, and the integer chained behind it becomes its first
    // value.
    rig.UnZip->doLoadZip(request, 0);
    EXPECT_EQ(request.Kind, core::TDataKind::Integer);
}

using StartUp = TElementTest;

// Puts one archive on each side of the limit: exactly 100 bytes is not loaded at the run step, 101
// bytes is.
TEST_F(StartUp, AStreamSettingOfMoreThanHundredBytesIsLoadedAtTheRunStep)
{
    const std::string hundred = TZipBuilder().Stored("a", "").BuildString(); // 30+1 + 46+1 + 22 bytes
    // One byte of data more than the archive above, all else being equal.
    const std::string hundredOne = TZipBuilder().Stored("a", "A").BuildString();
    ASSERT_EQ(hundred.size(), 100u);
    ASSERT_EQ(hundredOne.size(), 101u);

    // SetUp has already opened the delivery. It is closed again here, so that the settings are
    // made before the run step as in a starting program.
    core::ResetDelivery(); // as a container is built: before the run step
    TUnZipRig small(TUnZipMode::Stream);
    small.UnZip->SetStream(std::make_unique<keel::TMemoryStream>(hundred));
    TUnZipRig large(TUnZipMode::Stream);
    large.UnZip->SetStream(std::make_unique<keel::TMemoryStream>(hundredOne));
    EXPECT_TRUE(large.Log->Got.empty()) << "nothing before the run step";

    core::RunStartStep();
    EXPECT_TRUE(small.Log->Got.empty());
    EXPECT_EQ(large.Log->On(PointLoadZIP), (Lines{"", "a\r\n"}));
    // A stream has no file name, so the summary ends with the three blanks that otherwise come
    // before the path.
    EXPECT_EQ(large.Log->On(PointStatusInfo).back(),
              "Folder count - 0  FileCount - 1   FilesAllSize - 1 Byte   CompressSize - 1 Byte   Ratio - 0%   ");

    // the setting stays the archive held: the small one can still be loaded by request
    small.LoadZip();
    EXPECT_EQ(small.Log->On(PointLoadZIP).back(), "a\r\n");
}

using UnZipFile = TElementTest;

// Three outcomes: a found entry is sent as one stream, a name that is not in the archive sends
// nothing at all, and an entry that cannot be extracted sends an empty stream and then the reason.
TEST_F(UnZipFile, SendsTheEntryOrItsFailure)
{
    TEntryLayout badCrc;
    badCrc.Name = "bad.txt";
    badCrc.Data = ziptest::Bytes("payload");
    badCrc.Plain = ziptest::Bytes("PAYLOAD"); // the CRC of other bytes
    TEntryLayout encrypted;
    encrypted.Name = "secret.txt";
    encrypted.Data = ziptest::Bytes("x");
    // Bit 0 of the flags marks an entry as encrypted. The data are a plain "x", but the flag alone
    // is enough to ask for a password.
    encrypted.Flags = 1;
    TEntryLayout unsupported;
    unsupported.Name = "m97.bin";
    unsupported.Data = ziptest::Bytes("x");
    unsupported.Method = 97; // WavPack: no decoder for it
    unsupported.Plain = ziptest::Bytes("x");
    const fs::path zip = ThisTestDir() / "entries.zip";
    WriteFile(zip, TZipBuilder()
                       .Stored("dir/Name.txt", "payload")
                       .Stored("other.txt", "other")
                       .Stored("empty", "")
                       .Add(badCrc)
                       .Add(encrypted)
                       .Add(unsupported)
                       .Build());

    // An empty `got` means silence, not an error. Names are compared exactly, in the element's
    // form with backslashes.
    const struct {
        const char* name;
        Lines got;
    } cases[] = {
        {"dir\\Name.txt", {"onStream: payload @end"}},
        {"empty", {"onStream:  @end"}},
        {"dir\\name.txt", {}}, // case matters
        {"dir/Name.txt", {}},  // backslashes only
        {"dir", {}},
        {"", {}},
        // the viewer clears what it showed, then the failure in words
        {"bad.txt",
         {"onStream:  @end",
          "onError: CRCErr: bad.txt: its data do not match their checksum (CRC): the archive is damaged"}},
        {"secret.txt",
         {"onStream:  @end", "onError: Encrypted: secret.txt: the entry is encrypted: a password is needed"}},
        {"m97.bin", {"onStream:  @end", "onError: NotSupported: m97.bin: method 97 (wavpack) cannot be read"}},
    };
    TUnZipRig rig;
    rig.LoadZip(zip.string());
    // All cases run on one loaded archive, so a failing entry must not keep the later ones from
    // being extracted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.Log->Got.clear();
        rig.UnZipFile(c.name);
        EXPECT_EQ(rig.Log->Got, c.got);
    }
    // a non-empty FileName setting comes before the request's name
    rig.Log->Got.clear();
    // The setting replaces the name in the request, although that name exists in the archive as
    // well.
    rig.UnZip->FileName = "other.txt";
    rig.UnZipFile("dir\\Name.txt");
    EXPECT_EQ(rig.Log->Got, Lines{"onStream: other @end"});
}

// An entry exactly as long as the limit is whole and gets no note, one byte less cuts it. A
// negative limit works like 0, and an empty entry is whole even then.
TEST_F(UnZipFile, TheLimitCutsTheEntryAndTheStatusSaysSo)
{
    const std::string text = [] {
        std::string t;
        for (int i = 0; i < 2000; ++i)
            t += "line " + std::to_string(i) + "\n";
        return t;
    }();
    TEntryLayout deflated;
    deflated.Name = "text.txt";
    deflated.Method = 8;
    deflated.Plain = ziptest::Bytes(text);
    deflated.Data.resize(compressBound(static_cast<uLong>(text.size())));
    uLongf packed = deflated.Data.size();
    // compress wraps the data in the zlib format, with 2 bytes in front and a 4-byte checksum
    // behind. A ZIP entry holds the bare deflate data, so both are cut off in the next line.
    ASSERT_EQ(compress(deflated.Data.data(), &packed, deflated.Plain.data(), deflated.Plain.size()), Z_OK);
    deflated.Data = std::vector<uint8_t>(deflated.Data.begin() + 2, deflated.Data.begin() + packed - 4); // raw deflate
    const fs::path zip = ThisTestDir() / "limits.zip";
    WriteFile(zip, TZipBuilder().Stored("ten.txt", "0123456789").Stored("empty", "").Add(deflated).Build());

    // 5000 / 1024 is shown as 4.88 Kb. The 2000 lines take 12000 bytes for "line " and the line
    // breaks plus 6890 digits: 18890 bytes, or 18.45 Kb.
    const struct {
        int64_t limit;
        const char* name;
        std::string shown;
        const char* note; // leading the summary line; none when the entry is whole
    } cases[] = {
        {10, "ten.txt", "0123456789", nullptr},
        {9, "ten.txt", "012345678", "Only the first 9 Byte of ten.txt (10 Byte) are shown"},
        {0, "ten.txt", "", "Only the first 0 Byte of ten.txt (10 Byte) are shown"},
        {-1, "ten.txt", "", "Only the first 0 Byte of ten.txt (10 Byte) are shown"},
        {0, "empty", "", nullptr},
        {5000, "text.txt", text.substr(0, 5000), "Only the first 4.88 Kb of text.txt (18.45 Kb) are shown"},
        {static_cast<int64_t>(text.size()), "text.txt", text, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " limited to " + std::to_string(c.limit));
        // A new element for each case. On a shared one, a note left by the case before would bring
        // another status message, as the next test shows.
        TUnZipRig rig;
        rig.LoadZip(zip.string());
        // Kept from the load, because a note does not replace the summary but is put in front of
        // it.
        const std::string summary = rig.Log->On(PointStatusInfo).back();
        rig.Log->Got.clear();
        rig.UnZip->MaxStreamSize = c.limit;
        rig.UnZipFile(c.name);
        Lines expected = {"onStream: " + c.shown + " @end"};
        if (c.note != nullptr)
            expected.push_back("onStatusInfo: " + std::string(c.note) + "   " + summary);
        EXPECT_EQ(rig.Log->Got, expected);
    }
}

// Runs with the limit the element starts with. The stream is cut at 1 MiB of the 1 GiB entry and
// no error is reported, although the entry's CRC cannot be checked on a part of it.
TEST_F(UnZipFile, AGigabyteEntryIsShownUpToTheDefaultLimit)
{
    const fs::path dir = ThisTestDir();
    for (const TUnZipMode mode : {TUnZipMode::Folder, TUnZipMode::Stream}) {
        SCOPED_TRACE(mode == TUnZipMode::Folder ? "archive file" : "archive in memory");
        TUnZipRig rig(mode);
        LoadZeros(rig, dir);
        const std::string summary = rig.Log->On(PointStatusInfo).back();
        rig.Log->Got.clear();
        rig.UnZipFile("big.bin");
        const Lines shown = rig.Log->On(PointStream);
        ASSERT_EQ(shown.size(), 1u);
        // Compared inside EXPECT_TRUE, so that a mismatch prints the length and not a megabyte of
        // zeros.
        EXPECT_TRUE(shown[0] == std::string(static_cast<size_t>(DefaultMaxStreamSize), '\0') + " @end")
            << "shown: " << shown[0].size() << " bytes";
        EXPECT_EQ(rig.Log->On(PointError), Lines{});
        EXPECT_EQ(rig.Log->On(PointStatusInfo), Lines{"Only the first 1 Mb of big.bin (1 Gb) are shown   " + summary});

        // the next entry shown brings the plain summary back
        rig.Log->Got.clear();
        // small.txt is shown whole, yet a status message follows it: the note about big.bin has to
        // go. Without a note before it, a whole entry sends no status.
        rig.UnZipFile("small.txt");
        EXPECT_EQ(rig.Log->Got, (Lines{"onStream: small @end", "onStatusInfo: " + summary}));
    }
}

// Each mode runs in a child process, so the memory measured is not mixed with what other tests
// have used.
TEST_F(UnZipFile, AGigabyteEntryTakesBoundedMemory)
{
    const fs::path dir = ThisTestDir();
    GigabyteOfZeros(); // built here, not in each child
    for (const TUnZipMode mode : {TUnZipMode::Folder, TUnZipMode::Stream}) {
        SCOPED_TRACE(mode == TUnZipMode::Folder ? "archive file" : "archive in memory");
        const TChildRun run = RunInChild([&] {
            // The events stay unlinked from the recorder, which would copy the stream into a
            // string. TSizeRecorder takes its place and looks at the size only.
            TUnZipRig rig(mode, false);
            TSizeRecorder sizes;
            core::Link(rig.UnZip->onStream, &sizes, &TSizeRecorder::doStream);
            LoadZeros(rig, dir);
            rig.UnZipFile("big.bin");
            // The child can answer only through its exit code: 0 if the stream had the expected
            // size.
            return sizes.StreamSize == DefaultMaxStreamSize ? 0 : 1;
        });
        EXPECT_EQ(run.Exit, 0);
        // The figure is in KiB, so the bound is 256 MiB, a quarter of the entry. Unpacking all of
        // it into memory would go past that.
        EXPECT_LT(run.AddedRssKiB, 256 * 1024);
    }
}

// The limit on the stream is set above the size of the entry, so all of the 1 GiB would have to be
// held. The child may use 640 MiB, and the memory runs out on the way.
TEST_F(UnZipFile, MemoryRunningOutIsAFailureTextNotAnAbort)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space: it cannot be limited";
#endif
    const fs::path dir = ThisTestDir();
    GigabyteOfZeros();
    const fs::path report = dir / "error.txt";
    const TChildRun run = RunInChild(
        [&] {
            TUnZipRig rig(TUnZipMode::Folder, false);
            TSizeRecorder got;
            core::Link(rig.UnZip->onStream, &got, &TSizeRecorder::doStream);
            core::Link(rig.UnZip->onError, &got, &TSizeRecorder::doText);
            LoadZeros(rig, dir);
            rig.UnZip->MaxStreamSize = int64_t{4} << 30; // more than the entry
            rig.UnZipFile("big.bin");
            // What the child has in memory is lost to the test when it ends, so the error text
            // goes through a file.
            std::ofstream(report) << got.Text;
            // Accepts -1, no stream at all, and 0, the empty stream that clears the viewer. A
            // positive size would mean that part of the entry was sent as if it were good.
            return got.StreamSize <= 0 ? 0 : 1;
        },
        long{640} << 20);
    EXPECT_EQ(run.Exit, 0) << "no stream with data is sent";
    EXPECT_TRUE(ReadFile(report).starts_with("serious error: big.bin: out of memory with ")) << ReadFile(report);
}

// The request fails like an extraction does, with the clearing stream first, and unlike an unknown
// name it is not passed over in silence.
TEST_F(UnZipFile, BeforeAnyArchiveReportsTheEmptyStream)
{
    TUnZipRig rig;
    rig.UnZipFile("anything");
    EXPECT_EQ(rig.Log->Got, (Lines{"onStream:  @end", "onError: Error Accessing file: no archive is loaded"}));
}

// Covers the codes of the unzip library and the element's own two. Texts that end in ": " leave
// room for a name behind them. ZipOk and numbers without a meaning give an empty text.
TEST(UnZipTexts, EveryCodeHasItsText)
{
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {ZipErrCrc, "CRCErr"},
        {ZipErrWrite, "WriteErr"},
        {ZipErrInput, "ReadErr"},
        {ZipErrData, "ZipFileErr"},
        {ZipErrAborted, "UserAbort"},
        {ZipErrMethod, "NotSupported"},
        {ZipErrEncrypted, "Encrypted"},
        {ZipErrPassword, "WrongPassword"},
        {ZipErrPasswordOrData, "WrongPasswordOrDamaged"},
        {ZipErrCentral, "Error in zip format"},
        {ZipErrNoEntry, "NoMoreItems"},
        {ZipErrNoEndRecord, "Error Accessing file"},
        {ZipErrNotZip, "not a zip file"},
        {ZipErrMemory, "serious error"},
        {UnZipErrMissing, "missing parameter"},
        {UnZipErrNoFolder, "Not directory exists"},
        {ZipErrOverrun, "Damaged entry, its data go on past its declared size: "},
        {ZipErrOverlap, "Entry shares its data with another one (a zip bomb), not extracted: "},
        {ZipErrRefused, "Not written, the path is refused: "},
        {ZipOk, ""},
        {-8, ""}, // numbers that no code has
        {-18, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UnZipErrorText(c.code), c.text);
    }
}
