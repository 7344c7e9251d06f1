// doOpenEntry: the entry written into the element's private temporary folder (one
// per element, for this user only), its path sent on onOpenFile, an earlier copy
// replaced, folders and unknown names refused in words, Cancel leaving no file,
// and the folder removed with the element.
#include "ElementRig.h"
#include "keel/FileSystem.h"

#include <sys/stat.h>

#include <memory>

using namespace rig;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Holds one element and its archive for a test. App is declared before Rig, so it is destroyed
// after it. Rig sits behind a pointer so that a test can swap elements or destroy one while App
// lives on.
struct TOpenRun {
    keel::TApplication App;
    std::unique_ptr<TUnZipRig> Rig = std::make_unique<TUnZipRig>();
    fs::path Dir = ThisTestDir();

    // The path sent on onOpenFile is recorded under PointAllInfo, which is why the tests find it
    // as "onAllInfo: " plus the path.
    TOpenRun() { core::Link(Rig->UnZip->onOpenFile, Rig->Log, &TRecorder::doRecord, PointAllInfo); }
    void Load(const std::vector<uint8_t>& bytes)
    {
        WriteFile(Dir / "a.zip", bytes);
        Rig->LoadZip((Dir / "a.zip").string());
        Rig->Log->Got.clear();
    }
    // Clears the log, sends the request and pumps messages until the worker has ended, so the
    // lines returned belong to this one request.
    Lines Open(std::string_view name)
    {
        Rig->Log->Got.clear();
        Request(*Rig->UnZip, &TWVUnZip::doOpenEntry, name);
        EXPECT_TRUE(PumpUntil(App, [&] { return !Rig->UnZip->IsWorkerRunning(); })) << "the worker did not end";
        return Rig->Log->Got;
    }
};

std::vector<uint8_t> Archive()
{
    return TZipBuilder().Stored("docs/", "").Stored("docs/a.txt", "alpha").Stored("b.txt", "bravo").Build();
}

} // namespace

using OpenEntry = TElementTest;

TEST_F(OpenEntry, WritesIntoAPrivateFolderAndRemovesItWithTheElement)
{
    TOpenRun run;
    run.Load(Archive());
    const Lines got = run.Open("docs\\a.txt");
    // The path comes third, before progress goes back to 0, so a receiver gets it while the
    // request still counts as running.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "onProgresMax: 1");
    EXPECT_EQ(got[1], "onProgress: 1");
    EXPECT_EQ(got[3], "onProgress: 0");
    ASSERT_TRUE(got[2].starts_with("onAllInfo: ")) << got[2];
    // "onAllInfo: " is 11 characters long; what follows is the path.
    const fs::path file = got[2].substr(11);
    EXPECT_EQ(ReadFile(file), "alpha");
    EXPECT_EQ(file.filename(), "a.txt");
    // The entry keeps its own folder below the private one, as in folder/docs/a.txt, so two steps
    // up reach the private folder.
    const fs::path folder = file.parent_path().parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(keel::NativePath(keel::TempPath())).parent_path());
    EXPECT_TRUE(folder.filename().string().starts_with("quillon-open-")) << folder;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "for this user alone";

    // an earlier copy, changed meanwhile, is replaced; the folder stays the same
    WriteFile(file, "changed");
    // Forward slashes name the same entry as the backslashes used above.
    const Lines again = run.Open("docs/a.txt");
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[2], "onAllInfo: " + file.string());
    EXPECT_EQ(ReadFile(file), "alpha");

    const Lines other = run.Open("b.txt");
    ASSERT_EQ(other.size(), 4u);
    EXPECT_EQ(other[2], "onAllInfo: " + (folder / "b.txt").string());

    // another element has a folder of its own
    std::unique_ptr<TUnZipRig> first = std::move(run.Rig);
    // The first element stays alive in first while the second opens its file, so both folders
    // exist together and must differ.
    run.Rig = std::make_unique<TUnZipRig>();
    // The constructor linked only the first element, so the new one needs its own link.
    core::Link(run.Rig->UnZip->onOpenFile, run.Rig->Log, &TRecorder::doRecord, PointAllInfo);
    run.Load(Archive());
    const Lines theirs = run.Open("b.txt");
    ASSERT_EQ(theirs.size(), 4u);
    const fs::path theirFile = theirs[2].substr(11);
    EXPECT_NE(theirFile.parent_path(), folder);

    first.reset();
    EXPECT_FALSE(fs::exists(folder)) << "removed with the element";
    EXPECT_TRUE(fs::exists(theirFile)) << "not the other element's";
}

TEST_F(OpenEntry, FoldersAndUnknownNamesAreRefusedInWords)
{
    TOpenRun run;
    run.Load(Archive());
    // The trailing separator marks a folder, refused with a single message and no progress events.
    // Without it, "docs" is looked up as a file name and the refusal comes between progress
    // events.
    EXPECT_EQ(run.Open("docs\\"), Lines{"onError: Not opened: docs\\ is a folder. Open a file in it."});
    EXPECT_EQ(run.Open("docs"), (Lines{"onProgresMax: 0",
                                       "onError: Not opened, no file of the archive has this name: docs. List the "
                                       "archive again to see its entries.",
                                       "onProgress: 0"}));
    EXPECT_EQ(run.Open("\r\n"), Lines{"onError: Nothing opened: no entry was named. Pick a file to open first."});
}

TEST_F(OpenEntry, CancelLeavesNoFile)
{
    TOpenRun run;
    // 64 MB (64 << 20 = 67,108,864 bytes), stored uncompressed, leaves time for byte progress to
    // arrive and the cancel to take effect.
    run.Load(TZipBuilder().Stored("big.bin", std::string(64 << 20, 'b')).Stored("small.txt", "s").Build());
    struct TCanceller : core::TElement {
        TWVUnZip* UnZip = nullptr;
        void doBytes(core::TData& v, uint16_t)
        {
            core::TData none;
            // A count of 0 is passed over, so the cancel comes only after some bytes are reported.
            if (v.ToInt() > 0)
                UnZip->doCancel(none, 0);
        }
    } canceller;
    canceller.UnZip = run.Rig->UnZip;
    core::Link(run.Rig->UnZip->onByteProgress, &canceller, &TCanceller::doBytes);
    const Lines got = run.Open("big.bin");
    EXPECT_EQ(got, (Lines{"onProgresMax: 1", "onProgress: 0"})) << "no file to open";
    // the private folder holds nothing of it: no file cut short, no temporary file
    core::Unlink(run.Rig->UnZip->onByteProgress);
    // With the canceller unlinked this request runs to its end, and its path reveals the private
    // folder, which the cancelled request never sent.
    const Lines small = run.Open("small.txt");
    ASSERT_EQ(small.size(), 4u);
    // Both entries lie at the top of the archive, so any remains of big.bin in the private folder
    // would be listed here beside small.txt.
    EXPECT_EQ(FolderNames(fs::path(small[2].substr(11)).parent_path()), Lines{"small.txt"});
}
