// doProperties: every property of one entry (a stored and a deflated one), the
// totals of several entries or of a folder, and the archive's own.
#include "ElementRig.h"
#include "EntryProperties.h"
#include "RawDeflate.h"

using namespace rig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

// Loads one archive for the tests: three files (notes/a.txt, b.txt, notes/sub/c.txt) and an entry
// for the folder notes/. The folder notes/sub has no entry of its own and is known only from the
// path of c.txt.
struct TPropertiesRun {
    TUnZipRig Rig;
    fs::path Dir = ThisTestDir();
    std::vector<std::string> Got;
    // Collects the texts sent on onProperties apart from the rig's log, so that events of the
    // listing do not mix with them.
    struct TOut : core::TElement {
        std::vector<std::string>* Got = nullptr;
        void doText(core::TData& v, uint16_t) { Got->push_back(v.ToText()); }
    } Out;

    TPropertiesRun()
    {
        // Must be set before the first request, as doText writes through this pointer.
        Out.Got = &Got;
        core::Link(Rig.UnZip->onProperties, &Out, &TOut::doText);
        std::vector<uint8_t> plain(3000, 'x');
        TEntryLayout deflated;
        deflated.Name = "b.txt";
        deflated.Plain = plain;
        deflated.Data = ziptest::RawDeflate(plain);
        deflated.Method = 8;
        deflated.ExternalAttr = 0x21; // read-only, archive
        // The shift binds before the or, so this is 20: a high byte of 0 for the system, shown as
        // MS-DOS or Windows, and a low byte of 20, shown as version 2.0.
        deflated.MadeBy = 0 << 8 | 20;
        // extended timestamp: the modification time only, 2023-11-14 22:13:20 UTC
        deflated.Extra = {0x55, 0x54, 5, 0, 1, 0x00, 0xF1, 0x53, 0x65};
        TEntryLayout stored = ziptest::UnixEntry("notes/a.txt", "stored text", 0100644);
        // The line break is shown as ^J, so a comment cannot add a line to the text that looks
        // like another property.
        stored.Comment = "line\nbreak";
        WriteFile(Dir / "a.zip", TZipBuilder()
                                     .Stored("notes/", "")
                                     .Add(stored)
                                     .Add(deflated)
                                     .Stored("notes/sub/c.txt", "c")
                                     .ArchiveComment("made for tests")
                                     .Build());
        Rig.LoadZip((Dir / "a.zip").string());
    }
    // The answer is there as soon as Request returns, with no messages pumped. Exactly one text is
    // expected; if none came, the check fails and an empty string is returned, since back() needs
    // a non-empty list.
    std::string Properties(std::string_view names)
    {
        Got.clear();
        Request(*Rig.UnZip, &TWVUnZip::doProperties, names);
        EXPECT_EQ(Got.size(), 1u);
        return Got.empty() ? std::string() : Got.back();
    }
};

} // namespace

using Properties = TElementTest;

TEST_F(Properties, OfOneEntry)
{
    TPropertiesRun run;
    // Compared whole, so the order of the lines and the final line break count too. "stored text"
    // is 11 bytes and is stored as it is, hence 0% saved.
    EXPECT_EQ(run.Properties("notes\\a.txt"), "Name: notes\\a.txt\r\n"
                                              "Type: file\r\n"
                                              "Method: Stored\r\n"
                                              "Size: 11 bytes\r\n"
                                              "Compressed: 11 bytes\r\n"
                                              "Ratio: 0% saved\r\n"
                                              "CRC-32: 0FAF01B5\r\n"
                                              "Modified: 12.04.2025  12:00:00\r\n"
                                              "Attributes: -rw-r--r--\r\n"
                                              "Encryption: none\r\n"
                                              "Comment: line^Jbreak\r\n"
                                              "Made by: Unix, version 3.0\r\n"
                                              "Version needed: 2.0\r\n"
                                              "Zip64: no\r\n");
    const std::string deflated = run.Properties("b.txt");
    // Single lines only, because the compressed size depends on what RawDeflate produces. 3000 /
    // 1024 = 2.93. The DOS time and the extended timestamp are set apart, and both must be shown.
    for (const char* line :
         {"Method: Deflated\r\n", "Size: 3 000 bytes (2.93 Kb)\r\n", "CRC-32: 98EE17E7\r\n",
          "Modified: 12.04.2025  12:00:00 (extended timestamp: 2023-11-14 22:13:20 UTC)\r\n",
          "Attributes: R (read-only), A (archive)\r\n", "Made by: MS-DOS or Windows (FAT), version 2.0\r\n"})
        EXPECT_NE(deflated.find(line), std::string::npos) << line << " not in\n" << deflated;
    // 3000 x's deflate to a few dozen bytes at most
    EXPECT_NE(deflated.find("Ratio: 100% saved\r\n"), std::string::npos) << deflated;
    // A comment line appears only where there is a comment, unlike Encryption, which says "none".
    EXPECT_EQ(deflated.find("Comment:"), std::string::npos) << "no comment line without a comment";
}

TEST_F(Properties, OfSeveralEntriesAFolderAndTheArchive)
{
    TPropertiesRun run;
    EXPECT_EQ(run.Properties("notes\\\r\n"), "Selected: 2 files, 2 folders\r\n"
                                             "Size: 12 bytes\r\n"
                                             "Compressed: 12 bytes\r\n"
                                             "Ratio: 0% saved\r\n");
    // An unknown name does not stop the rest: the totals cover the two files found, 3000 + 1 =
    // 3001 bytes, and the missing one is named at the end. A bare \n separates names as well as
    // \r\n does.
    const std::string several = run.Properties("b.txt\nnotes/sub/c.txt\nmissing.txt");
    EXPECT_TRUE(several.starts_with("Selected: 2 files, 2 folders\r\nSize: 3 001 bytes (2.93 Kb)\r\n")) << several;
    EXPECT_TRUE(several.ends_with("Not in the archive: missing.txt\r\n")) << several;

    // No name at all asks for the archive itself. Its sizes add up to 3000 + 11 + 1 = 3012 bytes,
    // and 3012 / 1024 = 2.94.
    const std::string archive = run.Properties("");
    const std::string file = (run.Dir / "a.zip").string();
    EXPECT_TRUE(archive.starts_with("File: " + file + "\r\nArchive size: ")) << archive;
    for (const char* line : {"Entries: 3 files, 2 folders\r\n", "Size: 3 012 bytes (2.94 Kb)\r\n",
                             "Comment: made for tests\r\n", "Zip64: no\r\n"})
        EXPECT_NE(archive.find(line), std::string::npos) << line << " not in\n" << archive;
    EXPECT_EQ(archive.find("Encrypted"), std::string::npos);
}

TEST_F(Properties, UnixModesInLetters)
{
    const struct {
        // Octal, as the leading 0 says. The top digits give the kind of file, the next one the
        // set-id and sticky bits, the last three the rights. 0104755 has set-user-id with execute
        // and gives a small s; 0102644 has set-group-id without group execute and gives a capital
        // S; 0041777 ends in t for sticky.
        uint32_t mode;
        const char* text;
    } cases[] = {
        {0100644, "-rw-r--r--"}, {0040755, "drwxr-xr-x"}, {0120777, "lrwxrwxrwx"},
        {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-Sr--"}, {0041777, "drwxrwxrwt"},
    };
    // A failure prints the mode in octal, as it is written in the table.
    for (const auto& c : cases)
        EXPECT_EQ(UnixModeText(c.mode), c.text) << std::oct << c.mode;
}
