// Names in any encoding, as quillon shows and writes them: UTF-8 from Python's and
// 7-Zip's archives, Info-ZIP's Unicode path field, code page 437, and -O for the
// code page of another system.
#include "QuillonRig.h"

using namespace qrig;
using ziptest::TZipBuilder;

namespace {

fs::path Dir()
{
    return ThisTestDir("quillon-names");
}

std::string Lines(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

// The names that `quillon list ARGUMENTS` shows, one per line, in the archive's order.
std::string NamesOf(const fs::path& dir, const std::string& arguments)
{
    const TResult r = Quillon(dir, "list " + arguments);
    EXPECT_EQ(r.Exit, 0) << r.Err;
    std::string names;
    for (size_t at = 0; at < r.Out.size();) {
        const size_t end = r.Out.find('\n', at);
        const std::string line = r.Out.substr(at, end - at);
        names += line.substr(line.rfind('\t') + 1) + "\n";
        at = end + 1;
    }
    return names;
}

} // namespace

// Peers write the names: Python's zipfile (flag 11), 7-Zip (flag 11), Info-ZIP zip
// (raw bytes plus the Unicode path field when they are not ASCII).
TEST(Names, AsPeersWriteThem)
{
    const fs::path dir = Dir();
    // in the order of their bytes
    const std::vector<std::string> names = {"Ελληνικά/日本語.txt", "Привет мир.txt", "€_for_Dollar.txt"};
    fs::create_directories(dir / "src/Ελληνικά");
    for (const std::string& name : names)
        WriteFile(dir / "src" / name, name);
    ASSERT_EQ(RunShell("cd " + Quote((dir / "src").string()) +
                       " && python3 -c \"import sys, zipfile\n"
                       "with zipfile.ZipFile('../python.zip', 'w') as z:\n"
                       "    [z.write(n) for n in sys.argv[1:]]\" '€_for_Dollar.txt' 'Ελληνικά/日本語.txt' "
                       "'Привет мир.txt'"
                       " && LANG=C.UTF-8 7z a -tzip -bd ../7z.zip '€_for_Dollar.txt' 'Ελληνικά/日本語.txt' "
                       "'Привет мир.txt' >/dev/null"
                       " && LANG=C.UTF-8 zip -q -D ../infozip.zip '€_for_Dollar.txt' 'Ελληνικά/日本語.txt' "
                       "'Привет мир.txt'")
                  .Exit,
              0);
    for (const char* archive : {"python.zip", "7z.zip", "infozip.zip"}) {
        SCOPED_TRACE(archive);
        const TResult sorted = Quillon(dir, std::string("list ") + archive, "</dev/null | cut -f3 | LC_ALL=C sort");
        EXPECT_EQ(sorted.Out, Lines(names)); // 7-Zip writes them in an order of its own
        const TResult x = Quillon(dir, std::string("extract -q ") + archive + " out-" + archive);
        EXPECT_EQ(x.Exit, 0) << x.Err;
        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(dir / ("out-" + std::string(archive)) / name), name);
    }
}

// Archives made on Windows in Russian or Japanese hold names in that system's code
// page, unmarked. unzip -O reads them as -O does here; without it they are code page 437.
TEST(Names, CodePageNamedByTheUser)
{
    const fs::path dir = Dir();
    WriteFile(dir / "ru.zip", TZipBuilder()
                                  .Stored("\x8f\xe0\xa8\xa2\xa5\xe2\\\xac\xa8\xe0.txt", "hi") // Привет\мир.txt
                                  .Stored("plain.txt", "ascii")
                                  .Build());
    WriteFile(dir / "ja.zip", TZipBuilder().Stored("\x95\x5c.txt", "hyou").Build()); // 表.txt: 5C is its second byte

    EXPECT_EQ(NamesOf(dir, "-O CP866 ru.zip"), "Привет/мир.txt\nplain.txt\n");
    EXPECT_EQ(NamesOf(dir, "-O866 ru.zip"), "Привет/мир.txt\nplain.txt\n");
    EXPECT_EQ(NamesOf(dir, "ru.zip"), "Åα¿óÑΓ/¼¿α.txt\nplain.txt\n");
    EXPECT_EQ(NamesOf(dir, "-O CP932 ja.zip"), "表.txt\n");

    const TResult x = Quillon(dir, "extract -q -O CP866 ru.zip out 'Привет/*'");
    EXPECT_EQ(x.Exit, 0) << x.Err;
    EXPECT_EQ(Tree(dir / "out"), (std::vector<std::string>{"Привет/", "Привет/мир.txt"}));
    // the oracle: Python's zipfile reads the same names in the code page it is given
    EXPECT_EQ(RunShell("cd " + Quote(dir.string()) +
                       " && /usr/bin/python3 -c \"import zipfile\n"
                       "for i in zipfile.ZipFile('ru.zip', metadata_encoding='cp866').infolist():\n"
                       "    print(i.filename.replace(chr(92), '/'))\"")
                  .Out,
              NamesOf(dir, "-O CP866 ru.zip"));
    const TResult print = Quillon(dir, "print -O CP932 ja.zip '表.txt'");
    EXPECT_EQ(print.Out, "hyou");

    const TResult unknown = Quillon(dir, "list -O NO-SUCH-CODE-PAGE ru.zip");
    EXPECT_EQ(unknown.Exit, 3);
    EXPECT_EQ(unknown.Err, "quillon: list: unknown character set 'NO-SUCH-CODE-PAGE'\nTry 'quillon help list'.\n");
    const TResult missing = Quillon(dir, "list ru.zip -O");
    EXPECT_EQ(missing.Exit, 3);
    EXPECT_NE(missing.Err.find("option '-O' needs a value"), std::string::npos) << missing.Err;
}
