// Finding the end record, walking the central directory, looking entries up, path helpers.
#include "EntrySpans.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>
#include <vector>

using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

struct TListing {
    int32_t FirstRc = 0;
    int32_t LastRc = 0;
    std::vector<std::string> Names;
    int32_t EntryIndex = 0;
    bool CountDisagrees = false;
};

TListing List(const std::string& archive, bool returnFolders = false)
{
    keel::TMemoryStream stream(archive);
    TListing listing;
    TZipRec rec;
    rec.ReturnFolders = returnFolders;
    int32_t rc = listing.FirstRc = ZipFirstEntry(&stream, rec);
    for (; rc == ZipOk; rc = ZipNextEntry(rec))
        listing.Names.push_back(rec.EntryName);
    listing.LastRc = rc;
    listing.EntryIndex = rec.EntryIndex;
    listing.CountDisagrees = rec.CountDisagrees;
    ZipCloseEntries(rec);
    return listing;
}

// A stream of `length` zero bytes but for `placed` at `at`, that notes how many
// bytes were read and the lowest position read from: a file of gigabytes that
// takes no memory.
class TSparseStream final : public keel::TStream {
public:
    TSparseStream(int64_t length, int64_t at, std::vector<uint8_t> placed)
        : Length(length), At(at), Placed(std::move(placed))
    {
    }
    int64_t Size() override { return Length; }
    int64_t Seek(int64_t position) override { return Pos = position; }
    int64_t Position() override { return Pos; }
    int32_t Read(void* buffer, int32_t count) override
    {
        const auto n = static_cast<int32_t>(std::clamp<int64_t>(Length - Pos, 0, count));
        auto* out = static_cast<uint8_t*>(buffer);
        std::fill_n(out, n, uint8_t{0});
        for (int32_t i = 0; i < n; ++i)
            if (Pos + i >= At && Pos + i - At < static_cast<int64_t>(Placed.size()))
                out[i] = Placed[static_cast<size_t>(Pos + i - At)];
        BytesRead += n;
        Lowest = std::min(Lowest, Pos);
        Pos += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }

    int64_t BytesRead = 0;
    int64_t Lowest = INT64_MAX;

private:
    int64_t Length, At, Pos = 0;
    std::vector<uint8_t> Placed;
};

} // namespace

TEST(Directory, EndRecordSearch)
{
    const std::string plain = TZipBuilder().Stored("a.txt", "A").BuildString();
    const std::string longComment(65535, 'c');
    // the signature inside a comment, 22 or more bytes before the end, is taken as the record
    std::string trap = "xx";
    trap += std::string("PK\x05\x06", 4) + std::string(18, '\0') + std::string(30, 'z');
    struct {
        const char* what;
        std::string archive;
        int32_t rc;
        size_t names;
    } cases[] = {
        {"empty stream", "", ZipErrNoEndRecord, 0},
        {"21 bytes", std::string(21, 'P'), ZipErrNoEndRecord, 0},
        {"22 bytes, not a record", std::string(22, 'x'), ZipErrNoEndRecord, 0},
        {"no comment", plain, ZipOk, 1},
        {"comment of 65535 bytes", TZipBuilder().Stored("a", "A").ArchiveComment(longComment).BuildString(), ZipOk, 1},
        {"comment of 1 byte", TZipBuilder().Stored("a", "A").ArchiveComment("!").BuildString(), ZipOk, 1},
        {"signature in the comment", TZipBuilder().Stored("a", "A").ArchiveComment(trap).BuildString(), ZipErrNoEntry,
         0},
        {"signature only in the last 21 bytes", "0123456789" + std::string("PK\x05\x06", 4) + "0123456789012345",
         ZipErrNoEndRecord, 0},
        {"no entries", TZipBuilder().BuildString(), ZipErrNoEntry, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TListing listing = List(c.archive);
        EXPECT_EQ(listing.FirstRc, c.rc);
        EXPECT_EQ(listing.Names.size(), c.names);
    }
}

// The end record is looked for where a comment can put it, in the last 65,557
// bytes, and nowhere before them: a large file without one is refused at once.
TEST(Directory, EndRecordSearchStaysInTheLastBytes)
{
    constexpr int64_t Length = int64_t{4} << 30;
    constexpr int64_t Span = EndRecordLen + 65535;
    // an empty archive's end record at `at`, announcing a comment of 65,535 bytes
    auto record = [](int64_t at) {
        std::vector<uint8_t> r = ziptest::Hex("50 4B 05 06  00 00 00 00  00 00 00 00  00 00 00 00");
        ziptest::Put32(r, static_cast<uint32_t>(at)); // the directory: none, right before the record
        ziptest::Put16(r, 65535);
        return r;
    };
    const struct {
        const char* what;
        int64_t at; // where the record lies; -1: nowhere
        int32_t rc;
        int64_t lowest;  // no read before this position
        int64_t maxRead; // bytes read at most
    } cases[] = {
        {"4 GiB of zeros", -1, ZipErrNoEndRecord, Length - Span, EndRecordLen + Span},
        // found, its comment is read, and a zip64 locator looked for right before it
        {"a record followed by the longest comment", Length - Span, ZipErrNoEntry, Length - Span - Zip64LocatorLen,
         EndRecordLen + Span + 65535 + Zip64LocatorLen},
        {"a record one byte further back", Length - Span - 1, ZipErrNoEndRecord, Length - Span, EndRecordLen + Span},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSparseStream stream(Length, c.at, c.at < 0 ? std::vector<uint8_t>() : record(c.at));
        TZipRec rec;
        EXPECT_EQ(ZipFirstEntry(&stream, rec), c.rc);
        EXPECT_GE(stream.Lowest, c.lowest);
        EXPECT_LE(stream.BytesRead, c.maxRead);
    }
}

// An end record that counts 0 entries in a directory of 0 bytes: the walk still
// reads the central headers that lie where it says the directory starts, up to
// the record, and notes the count that disagrees; it invents none where none are.
TEST(Directory, CountAndSizeOfZeroBeforeRealHeaders)
{
    const std::string three = TZipBuilder().Stored("a", "1").Stored("b", "22").Stored("c", "333").BuildString();
    const uint32_t directory = 3 * 30 + 3 + 6;
    // a copy of the first central header in the comment, after the end record
    const std::string copy = three.substr(directory, CentralHeaderLen + 1);
    const std::string commented = TZipBuilder().Stored("a", "1").ArchiveComment(copy).BuildString();
    auto emptied = [](std::string archive, size_t commentLen, uint32_t offset) {
        const size_t end = archive.size() - EndRecordLen - commentLen;
        std::fill(archive.begin() + static_cast<ptrdiff_t>(end) + 8, archive.begin() + static_cast<ptrdiff_t>(end) + 16,
                  '\0');
        for (int k = 0; k < 4; ++k)
            archive[end + 16 + k] = static_cast<char>(offset >> 8 * k);
        return archive;
    };
    const auto afterRecord = static_cast<uint32_t>(commented.size() - copy.size());
    const struct {
        const char* what;
        std::string archive;
        std::vector<std::string> names;
        bool disagrees;
    } cases[] = {
        {"offset at three central headers", emptied(three, 0, directory), {"a", "b", "c"}, true},
        {"offset at a local header", emptied(three, 0, 0), {}, false},
        {"offset at the end record", emptied(three, 0, static_cast<uint32_t>(three.size()) - EndRecordLen), {}, false},
        {"offset at a header in the comment", emptied(commented, copy.size(), afterRecord), {}, false},
        {"an empty archive", TZipBuilder().BuildString(), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TListing listing = List(c.archive);
        EXPECT_EQ(listing.Names, c.names);
        EXPECT_EQ(listing.LastRc, ZipErrNoEntry);
        EXPECT_EQ(listing.CountDisagrees, c.disagrees);
    }
}

TEST(Directory, ReadsTheArchiveComment)
{
    keel::TMemoryStream stream(TZipBuilder().Stored("a", "A").ArchiveComment("hello").BuildString());
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.ArchiveComment, "hello");
}

TEST(Directory, RecordFields)
{
    TEntryLayout e;
    e.Name = "dir/sub/file.txt";
    e.Data = ziptest::Bytes("12345");
    e.MadeBy = 0; // MS-DOS: the low byte of the external attributes becomes Attr
    e.ExternalAttr = 0x1234;
    e.DosDateTime = 0x12345678;
    e.Comment = "entry comment";
    e.Extra = ziptest::Bytes("XXXXXXXX");
    TEntryLayout unix = e;
    unix.Name = "b";
    unix.MadeBy = 0x0314; // made on Unix: Attr stays 0
    const std::string archive = TZipBuilder().Add(e).Add(unix).BuildString();
    keel::TMemoryStream stream(archive);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.EntryName, "dir\\sub\\file.txt");
    EXPECT_EQ(rec.EntryComment, "entry comment");
    EXPECT_EQ(rec.Size, 5);
    EXPECT_EQ(rec.CompressSize, 5);
    EXPECT_EQ(rec.HeaderOffset, 0);
    EXPECT_EQ(rec.DateTime, 0x12345678u);
    EXPECT_EQ(rec.Attr, 0x34);
    ASSERT_EQ(ZipNextEntry(rec), ZipOk);
    EXPECT_EQ(rec.EntryName, "b");
    EXPECT_EQ(rec.Attr, 0);
    EXPECT_GT(rec.HeaderOffset, 0);
    EXPECT_EQ(ZipNextEntry(rec), ZipErrNoEntry);
    EXPECT_EQ(ZipNextEntry(rec), ZipErrNoEntry);
}

TEST(Directory, SkipsFolderEntries)
{
    TListing onlyFolders = List(TZipBuilder().Stored("a/", "").Stored("a/b/", "").Stored("c:", "").BuildString());
    EXPECT_EQ(onlyFolders.FirstRc, ZipErrNoEntry);
    EXPECT_EQ(onlyFolders.EntryIndex, 3); // every folder entry counts

    TListing mixed =
        List(TZipBuilder().Stored("a/", "").Stored("a/x", "1").Stored("b/", "").Stored("y", "2").BuildString());
    EXPECT_EQ(mixed.Names, (std::vector<std::string>{"a\\x", "y"}));
    EXPECT_EQ(mixed.LastRc, ZipErrNoEntry);

    // a caller that lists folders too asks for them
    TListing all = List(TZipBuilder().Stored("a/", "").Stored("a/x", "1").Stored("c:", "").BuildString(), true);
    EXPECT_EQ(all.Names, (std::vector<std::string>{"a\\", "a\\x", "c:"}));
}

TEST(Directory, DamagedHeaderAfterTheFirst)
{
    std::string archive = TZipBuilder().Stored("one", "1").Stored("two", "2").Stored("three", "3").BuildString();
    const size_t second = archive.find(std::string("PK\x01\x02", 4), archive.find(std::string("PK\x01\x02", 4)) + 1);
    archive[second + 1] = 'X';
    keel::TMemoryStream stream(archive);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.EntryName, "one");
    EXPECT_EQ(ZipNextEntry(rec), ZipErrCentral);
    EXPECT_EQ(rec.EntryName, "one");             // the fields still describe the previous entry
    EXPECT_EQ(ZipNextEntry(rec), ZipErrCentral); // the same position is read again
    EXPECT_EQ(ZipNextEntry(rec), ZipErrNoEntry); // until all announced headers are counted
}

TEST(Directory, HeaderCutShortByTheEndOfTheStream)
{
    std::string archive = TZipBuilder().Stored("one", "1").BuildString();
    // a directory size that reaches past the end of the stream: the second header is cut short
    const size_t end = archive.size() - 22;
    archive[end + 10] = 2;
    archive[end + 12] = static_cast<char>(archive[end + 12] + 60);
    keel::TMemoryStream stream(archive);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(ZipNextEntry(rec), ZipErrCentral);
}

TEST(Directory, FindEntry)
{
    const std::string archive = TZipBuilder()
                                    .Stored("d/", "")
                                    .Stored("d/x.txt", "first")
                                    .Stored("d/x.txt", "second")
                                    .Stored("Y", "y")
                                    .BuildString();
    keel::TMemoryStream stream(archive);
    const int32_t first = ZipFindEntry(&stream, "d\\x.txt");
    EXPECT_GT(first, 0);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(first, rec.HeaderOffset);                       // the first of two equal names
    EXPECT_EQ(ZipFindEntry(&stream, "d/x.txt"), ZipNotFound); // names use '\'
    EXPECT_EQ(ZipFindEntry(&stream, "d\\"), ZipNotFound);     // never a folder entry
    EXPECT_EQ(ZipFindEntry(&stream, "y"), ZipNotFound);       // case matters
    keel::TMemoryStream junk(std::string(100, 'j'));
    EXPECT_EQ(ZipFindEntry(&junk, "Y"), ZipNotFound);
}

// The overlap check against a plain one: every range added so far is compared.
// Directories in archive order, in reverse, and shuffled, with overlapping ranges
// among them, and gaps on both sides of the shortest range's length (ranges in
// order that nearly touch are joined).
TEST(Directory, OverlapCheckInAnyOrder)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (int64_t at = 0; ranges.size() < 40;) {
            const int64_t length = std::uniform_int_distribution<int64_t>(TEntrySpans::ShortestSpan, 80)(random);
            // now and then a range that begins inside the one before
            const int64_t start = round % 3 != 0 && random() % 8 == 0 && at > 0 ? at - length / 2 - 1 : at;
            ranges.emplace_back(std::max<int64_t>(start, 0), start + length);
            const int64_t gap = random() % 2 ? static_cast<int64_t>(random() % 3)
                                             : std::uniform_int_distribution<int64_t>(25, 40)(random);
            at = std::max(at, start + length) + gap;
        }
        if (round % 4 == 1)
            std::reverse(ranges.begin(), ranges.end());
        else if (round % 4 == 2)
            std::shuffle(ranges.begin(), ranges.end(), random);
        else if (round % 4 == 3) // in order, with a few swapped neighbours
            for (size_t i = 1; i < ranges.size(); i += 7)
                std::swap(ranges[i - 1], ranges[i]);
        TEntrySpans spans;
        std::vector<std::pair<int64_t, int64_t>> taken;
        for (const auto& [start, end] : ranges) {
            const bool apart = std::none_of(taken.begin(), taken.end(),
                                            [&](const auto& t) { return start < t.second && t.first < end; });
            ASSERT_EQ(spans.Add(start, end), apart) << "[" << start << ", " << end << ")";
            if (apart)
                taken.emplace_back(start, end);
        }
    }
}

TEST(Paths, Helpers)
{
    std::string s = "a/b\\c/d";
    SlashesToBackslashes(s);
    EXPECT_EQ(s, "a\\b\\c\\d");
    EXPECT_EQ(PathFileName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(PathFileName("C:name"), "name");
    EXPECT_EQ(PathFileName("plain"), "plain");
    EXPECT_EQ(PathFileName("dir\\"), "");
    EXPECT_EQ(PathFileName(std::string(300, 'n')).size(), 255u);
    EXPECT_EQ(PathFolder("a\\b\\c.txt"), "a\\b");
    EXPECT_EQ(PathFolder("c.txt"), "");
    const TSplitFolder nested = SplitFolder("a\\b\\c.txt");
    EXPECT_EQ(nested.Folder, "a\\b");
    EXPECT_TRUE(nested.HasFolder);
    const TSplitFolder flat = SplitFolder("c.txt");
    EXPECT_EQ(flat.Folder, "c.txt");
    EXPECT_FALSE(flat.HasFolder);
    EXPECT_FALSE(SplitFolder("").HasFolder);
}

// Names shown in rows: every control is escaped, the escape is reversed exactly,
// and bytes that are letters in some code page stay as they are.
TEST(Paths, EscapedNamesRoundTrip)
{
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "docs\\a.txt", "docs\\a.txt"},
        {"tab, CR, LF", "a\tb\r\nc", "a^Ib^M^Jc"},
        {"ESC and DEL", "\x1b[31m\x7f", "^[[31m^?"},
        {"a caret before a plain letter stays", "a^b.txt", "a^b.txt"},
        {"a caret that would start an escape is doubled", "x^A^^", "x^^A^^^"},
        {"a caret before a control", "^\n", "^^^J"},
        {"C1 CSI in UTF-8",
         "a\xc2\x9b"
         "2J",
         "a^~[2J"},
        {"C1 first and last (U+0080, U+009F)", "\xc2\x80-\xc2\x9f", "^~@-^~_"},
        {"UTF-8 letters after C1 stay (U+00A0, U+00E9)", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"code page 437 letters 80 to 9F stay (C cedilla, u umlaut)", "\x80\x81\x9f.txt", "\x80\x81\x9f.txt"},
        {"a lone C2 at the end", "a\xc2", "a\xc2"},
        {"C2 80 in a name that is not UTF-8 (code page 437 letters)", "\xc2\x80\xff.txt", "\xc2\x80\xff.txt"},
        {"the escape's own text", "^~[", "^^~["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EscapeName(c.name), c.shown);
        EXPECT_EQ(UnescapeName(c.shown), c.name);
    }
    // a '^' that starts no escape stands for itself, as a user may type it
    EXPECT_EQ(UnescapeName("a^b^~z"), "a^b^~z");
    EXPECT_EQ(UnescapeName("a^^b"), "a^b");
}

// The terminal's form: a terminal decodes C2 9B as CSI whatever bytes surround it,
// so a C1 control is escaped in any name; a caret is a plain letter there.
TEST(Paths, TerminalNamesEscapeEveryControl)
{
    EXPECT_EQ(EscapeName("a\tb\x1b[2J^", TNameNotation::Backslash), "a\\tb\\x1b[2J^");
    EXPECT_EQ(EscapeName("\x80\xc2\x9b"
                         "2J",
                         TNameNotation::Backslash),
              "\x80\\xc2\\x9b"
              "2J");
}
