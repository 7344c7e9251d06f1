// Names and comments decoded to UTF-8 in the directory walk: the UTF-8 flag, the
// Unicode path and comment fields, valid UTF-8, code page 437, a caller's code page.
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>
#include <vector>

using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

// Builds one-entry archives in memory whose names and comments are stored in chosen bytes, walks
// them and compares the decoded UTF-8 with what is expected. Named and UnicodeBlock shape an
// entry, Walk turns it into an archive and hands back copies of the first entry's strings, and the
// table tests run their cases through it. A caller's code page has to be set on the TZipRec before
// the walk or search begins. The last test looks entries up by name instead, and so covers
// matching as well as decoding.
constexpr uint16_t FlagUtf8 = 1 << 11;

// An Info-ZIP Unicode path (0x7075) or comment (0x6375) block: version, the CRC-32
// of the stored bytes it stands for, the UTF-8 text.
std::vector<uint8_t> UnicodeBlock(uint16_t id, std::string_view stored, std::string_view utf8, uint8_t version = 1)
{
    std::vector<uint8_t> block;
    ziptest::Put16(block, id);
    // The size counts what follows it: one version byte, four CRC bytes and the text. For "€.txt",
    // 7 bytes in UTF-8, it is 12.
    ziptest::Put16(block, static_cast<uint32_t>(5 + utf8.size()));
    block.push_back(version);
    // The CRC ties the block to one stored name or comment. Passing a different string as stored
    // gives a block whose CRC does not match, which is how the case of a field kept from an older
    // name is made.
    ziptest::Put32(block, Crc32(reinterpret_cast<const uint8_t*>(stored.data()), static_cast<int32_t>(stored.size())));
    ziptest::PutBytes(block, utf8);
    return block;
}

TEntryLayout Named(std::string stored, uint16_t flags = 0, std::vector<uint8_t> extra = {})
{
    TEntryLayout e;
    e.Name = std::move(stored);
    e.Data = ziptest::Bytes("x");
    e.Flags = flags;
    e.Extra = std::move(extra);
    return e;
}

// A code page of a few Cyrillic letters of code page 866, which fails on any other
// byte, as a system converter fails on bytes that its code page does not have.
class TFewCp866 final : public TNameCharset {
public:
    // Appends to utf8 as it goes, so a failure can leave partial text behind: for 8F FF the letter
    // П is already there when FF returns false. The code page 437 fallback expected for that name
    // must show no trace of it.
    bool Decode(std::string_view bytes, std::string& utf8) const override
    {
        static const std::map<unsigned char, std::string> Letters = {{0x8F, "П"}, {0xE0, "р"}, {0xA8, "и"}, {0xA2, "в"},
                                                                     {0xA5, "е"}, {0xE2, "т"}, {0x95, "Х"}};
        for (const char c : bytes) {
            // Where char is signed, 0x8F would be negative, pass the test below 0x80 and be copied
            // unconverted.
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                utf8 += c;
            } else if (const auto it = Letters.find(b); it != Letters.end()) {
                utf8 += it->second;
            } else {
                return false;
            }
        }
        return true;
    }
};

struct TNamed {
    std::string Name, Stored, Comment;
};

TNamed Walk(const TEntryLayout& entry, const TNameCharset* charset = nullptr)
{
    keel::TMemoryStream stream(TZipBuilder().Add(entry).BuildString());
    TZipRec rec;
    rec.NameCharset = charset;
    // A failed walk is recorded but does not stop the helper, so the calling test goes on to
    // compare whatever the record holds.
    EXPECT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    // The strings are copied out before the record is closed, so the result does not depend on it
    // afterwards.
    TNamed named{rec.Entry.Name, rec.Entry.StoredName(), rec.Entry.Comment};
    ZipCloseEntries(rec);
    return named;
}

struct TNameCase {
    const char* What;
    TEntryLayout Entry;
    const char* Shown;
};

TEST(Names, DecodedByTheFirstRuleThatApplies)
{
    // The cases fix the order: flag 11 if the bytes are valid UTF-8, then a version 1 field with
    // matching CRC and valid text, then the stored bytes as UTF-8, then code page 437. The name C2
    // 9B 32 4A 80 shows that validity is judged on the whole name: C2 9B alone would be valid
    // UTF-8, but the trailing 80 is not, so every byte is read as code page 437. Its literal is
    // split because the escape \x9b would otherwise take in the digit 2.
    const TNameCase cases[] = {
        {"flag 11 and UTF-8", Named("Ελληνικά/日本語.txt", FlagUtf8), "Ελληνικά/日本語.txt"},
        {"UTF-8 without the flag (macOS and Linux writers)", Named("€_for_Dollar.txt"), "€_for_Dollar.txt"},
        {"code page 437 without the flag", Named("caf\x82 \x9b\xe1.txt"), "café ¢ß.txt"},
        {"flag 11 on bytes that are no UTF-8: code page 437", Named("\x80\xff", FlagUtf8), "Ç\u00a0"},
        {"C1 bytes of code page 437 are letters, not controls",
         Named("\xc2\x9b"
               "2J\x80"),
         "┬¢2JÇ"},
        {"the Unicode path field of a Windows writer",
         Named("\x80_for_Dollar.txt", 0, UnicodeBlock(0x7075, "\x80_for_Dollar.txt", "€_for_Dollar.txt")),
         "€_for_Dollar.txt"},
        {"a Unicode path field kept from an older name is not the name's",
         Named("\x80_new.txt", 0, UnicodeBlock(0x7075, "\x80_old.txt", "€_old.txt")), "Ç_new.txt"},
        {"a Unicode path field of an unknown version",
         Named("\x80.txt", 0, UnicodeBlock(0x7075, "\x80.txt", "€.txt", 2)), "Ç.txt"},
        {"a Unicode path field that is no UTF-8", Named("\x80.txt", 0, UnicodeBlock(0x7075, "\x80.txt", "\xff.txt")),
         "Ç.txt"},
        {"flag 11 wins over the field", Named("ü.txt", FlagUtf8, UnicodeBlock(0x7075, "ü.txt", "other.txt")), "ü.txt"},
        {"backslashes of Windows writers, code page 437 or not", Named("dir\\caf\x82.txt"), "dir/café.txt"},
        {"a field may lead outside: the extractor's policy sees it",
         Named("a.txt", 0, UnicodeBlock(0x7075, "a.txt", "../a.txt")), "../a.txt"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TNamed named = Walk(c.Entry);
        EXPECT_EQ(named.Name, c.Shown);
        EXPECT_EQ(named.Stored, c.Entry.Name) << "the stored bytes are kept";
    }
}

// Every byte of code page 437's upper half as the C library's converter reads it.
TEST(Names, CodePage437AsIconvReadsIt)
{
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // No character of this code page needs more than three bytes in UTF-8, so the buffer holds all
    // 128.
    std::string all, expected(3 * 128, '\0');
    for (int b = 0x80; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    char* in = all.data();
    char* out = expected.data();
    size_t inLeft = all.size(), outLeft = expected.size();
    ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
    // iconv lowers outLeft by what it writes, so this cuts off the unused tail.
    expected.resize(expected.size() - outLeft);
    iconv_close(cd);
    // All 128 bytes form one name. It starts with 0x80, a continuation byte, so it cannot pass as
    // UTF-8 and reaches the code page 437 rule.
    EXPECT_EQ(Walk(Named(all)).Name, expected);
}

TEST(Names, CallersCodePageForNamesNotGivenInUtf8)
{
    const TFewCp866 cp866;
    const TNameCase cases[] = {
        {"its code page", Named("\x8f\xe0\xa8\xa2\xa5\xe2.txt"), "Привет.txt"},
        {"ASCII as it is", Named("plain\\name.txt"), "plain/name.txt"},
        {"bytes it cannot read: code page 437", Named("\x8f\xff.txt"), "Å\u00a0.txt"},
        {"the UTF-8 flag still wins", Named("Привет.txt", FlagUtf8), "Привет.txt"},
        {"the Unicode path field still wins", Named("\x8f.txt", 0, UnicodeBlock(0x7075, "\x8f.txt", "Ж.txt")), "Ж.txt"},
        {"the second byte of a character is no separator", Named("\x95\\\x95.txt"), "Х/Х.txt"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Walk(c.Entry, &cp866).Name, c.Shown);
    }
    // without the caller's code page, the same bytes are code page 437
    EXPECT_EQ(Walk(Named("\x8f\xe0\xa8\xa2\xa5\xe2.txt")).Name, "Åα¿óÑΓ.txt");
}

TEST(Names, CommentsFollowTheNamesRules)
{
    TEntryLayout flagged = Named("a.txt", FlagUtf8);
    flagged.Comment = "€ sign";
    TEntryLayout fielded = Named("b.txt");
    fielded.Comment = "caf\x82";
    // The CRC here covers the stored comment, not the entry's name.
    fielded.Extra = UnicodeBlock(0x6375, "caf\x82", "café, from its field");
    TEntryLayout dos = Named("c.txt");
    dos.Comment = "caf\x82";
    EXPECT_EQ(Walk(flagged).Comment, "€ sign");
    EXPECT_EQ(Walk(fielded).Comment, "café, from its field");
    EXPECT_EQ(Walk(dos).Comment, "café");

    keel::TMemoryStream stream(TZipBuilder().Stored("a", "x").ArchiveComment("\x82t\x82").BuildString());
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.ArchiveComment, "été");
    ZipCloseEntries(rec);
}

TEST(Names, FoundByTheDecodedName)
{
    const std::string archive =
        TZipBuilder()
            .Add(Named("\x80_for_Dollar.txt", 0, UnicodeBlock(0x7075, "\x80_for_Dollar.txt", "€_for_Dollar.txt")))
            .Add(Named("dir\\caf\x82.txt"))
            .BuildString();
    keel::TMemoryStream stream(archive);
    EXPECT_NE(ZipFindEntry(&stream, "€_for_Dollar.txt"), ZipNotFound);
    // The query may use a backslash too, although the walk shows this name with a slash.
    EXPECT_NE(ZipFindEntry(&stream, "dir\\café.txt"), ZipNotFound);
    // The stored bytes do not match, because the entry's name now comes from its Unicode path
    // field.
    EXPECT_EQ(ZipFindEntry(&stream, "\x80_for_Dollar.txt"), ZipNotFound);

    const TFewCp866 cp866;
    keel::TMemoryStream russian(TZipBuilder().Add(Named("\x8f\xe0\xa8\xa2\xa5\xe2.txt")).BuildString());
    TZipRec found;
    found.NameCharset = &cp866;
    EXPECT_EQ(ZipFindEntry(&russian, "Привет.txt", found), ZipOk);
}

} // namespace
