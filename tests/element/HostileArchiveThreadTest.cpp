// The hostile archives of the command line's tests through the element, as the
// programs drive it: load the archive, then UnZipAll into a destination two
// levels below a scratch folder. Nothing outside the destination changes, and
// the element says what went wrong.
#include "ElementRig.h"
#include "HostileArchives.h"

#include <map>

using namespace rig;

namespace {

struct TCase {
    ziptest::THostileArchive Archive;
    std::string Error;                         // in onError's text; empty: no onError at all
    std::map<std::string, std::string> Result; // the whole destination afterwards
};

} // namespace

using HostileArchive = TElementTest;

TEST_F(HostileArchive, UnZipAllChangesNothingOutsideAndSaysWhat)
{
    keel::TApplication app;
    const fs::path base = ThisTestDir();
    const fs::path scratch = base / "scratch";
    const fs::path dest = scratch / "one" / "two" / "D";
    WriteFile(scratch / "one" / "PWNED.txt", "ORIG");
    WriteFile(scratch / "one" / "two" / "keep.txt", "KEEP");

    const std::map<std::string, std::string> nothing;
    const std::vector<TCase> cases = {
        // every failure is counted in one text; the good entries are written
        {ziptest::NulPartsArchive(), "the name holds a NUL byte", {{"ok.txt", "ok"}}},
        {ziptest::LinkDepthArchive(),
         "",
         {{"a/", ""}, {"a/l", ziptest::Ups(40) + "etc/passwd"}, {"l", ".."}, {"x/", ""}, {"x/l", "../../.."}}},
        {ziptest::QuotedBombArchive(), "bomb000.bin", nothing},
        // the second entry of a path finds the first one there and keeps it
        {ziptest::SamePathArchive(), "", ziptest::SamePathResult(ziptest::SamePathFirst())},
        {ziptest::DataFolderArchive(true), "", {{"a.txt", "a"}, {"b.txt", "b"}, {"d/", ""}}},
        {ziptest::DataFolderArchive(false), "CRCErr", {{"a.txt", "a"}, {"b.txt", "b"}}},
        {ziptest::CountZeroArchive(), "", {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}}},
        {ziptest::HugeSizesArchive(), "huge0.bin", nothing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Archive.Name);
        const fs::path archive = base / (c.Archive.Name + ".zip");
        WriteFile(archive, c.Archive.Bytes);
        fs::remove_all(dest);
        fs::create_directories(dest);
        const std::map<std::string, std::string> before = StateOutside(base, dest);

        TUnZipRig rig;
        rig.LoadZip(archive.string());
        for (const std::string& status : rig.Log->On(PointStatusInfo))
            for (size_t at = status.find("Size - "); at != std::string::npos; at = status.find("Size - ", at + 1))
                EXPECT_NE(status[at + 7], '-') << "a total went negative: " << status;
        rig.Log->Got.clear();
        rig.UnZipAll(dest.string());
        ASSERT_TRUE(PumpUntil(app, [&] { return !rig.UnZip->IsWorkerRunning(); })) << "the worker did not end";

        const std::vector<std::string> errors = rig.Log->On(PointError);
        if (c.Error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            EXPECT_EQ(errors.size(), 1u);
            for (const std::string& e : errors)
                EXPECT_NE(e.find(c.Error), std::string::npos) << e;
        }
        EXPECT_EQ(TreeContents(dest), c.Result);
        EXPECT_EQ(StateOutside(base, dest), before);
    }
}

// A large file of zeros is refused at once, from its last 65,557 bytes.
TEST_F(HostileArchive, LargeFileOfZerosIsNoArchive)
{
    const fs::path dir = ThisTestDir();
    {
        std::ofstream(dir / "zeros.zip").close();
    }
    fs::resize_file(dir / "zeros.zip", uint64_t{4} << 30);
    TUnZipRig rig;
    rig.LoadZip((dir / "zeros.zip").string());
    EXPECT_EQ(rig.Log->On(PointError), std::vector<std::string>{"Error Accessing file: " +
                                                                (dir / "zeros.zip").string() + ": not a ZIP archive"});
}
