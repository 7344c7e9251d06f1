// The operands of quillon are the system's own paths: outside Windows a '\' in
// them is a letter of a name, so the folder that extract's FOLDER names is the one
// made and the one written into, on one thread as with several workers, and the
// archive that ARCHIVE names is the one read.
#include "QuillonRig.h"

using namespace qrig;
using ziptest::TZipBuilder;

TEST(DestinationName, ABackslashIsALetterOfTheFolderName)
{
    const fs::path base = ThisTestDir("quillon");
    WriteFile(base / "a.zip", TZipBuilder().Stored("a.txt", "A").Stored("sub/b.txt", "B").Build());

    const struct {
        const char* folder; // as typed in the shell
        std::vector<std::string> tree;
    } cases[] = {
        {"'D\\sub'", {"D\\sub/", "D\\sub/a.txt", "D\\sub/sub/", "D\\sub/sub/b.txt"}},
        {"'E/F\\G'", {"E/", "E/F\\G/", "E/F\\G/a.txt", "E/F\\G/sub/", "E/F\\G/sub/b.txt"}},
        {"'H\\'", {"H\\/", "H\\/a.txt", "H\\/sub/", "H\\/sub/b.txt"}},
    };
    for (const char* threads : {"1", "2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.folder) + ", threads " + threads);
            const fs::path dir = base / "run";
            fs::remove_all(dir);
            fs::create_directories(dir);
            const TResult r = Quillon(dir, std::string("extract ../a.zip ") + c.folder, "</dev/null",
                                      std::string("QUILLON_THREADS=") + threads);
            EXPECT_EQ(r.Exit, 0);
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(Tree(dir), c.tree); // nothing else made, no stray folder
        }
    }
}

TEST(DestinationName, ABackslashIsALetterOfTheArchiveName)
{
    const fs::path dir = ThisTestDir("quillon");
    WriteFile(dir / "a\\b.zip", TZipBuilder().Stored("right.txt", "R").Build());
    WriteFile(dir / "a" / "b.zip", TZipBuilder().Stored("wrong.txt", "W").Build());
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        const TResult r = Quillon(dir, "list 'a\\b.zip'", "</dev/null", std::string("QUILLON_THREADS=") + threads);
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Out, "1\t1\tright.txt\n");
        EXPECT_EQ(Quillon(dir, "test 'a\\b.zip'", "</dev/null", std::string("QUILLON_THREADS=") + threads).Out,
                  "1 entry OK\n");
    }
}
