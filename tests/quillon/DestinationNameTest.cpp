// The FOLDER operand of quillon extract is the system's own path: outside Windows
// a '\' in it is a letter of a name, so the folder it names is the one made and
// the one written into, on one thread as with several workers.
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
