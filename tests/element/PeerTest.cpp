// The UnZip element on archives made by Info-ZIP zip, Python's zipfile and 7-Zip:
// every text of a listing byte for byte, and every entry through doUnZipFile equal
// to what unzip -p gives.
#include "PeerArchives.h"

using namespace rig;

using PeerArchives = TElementTest;

TEST_F(PeerArchives, ListingAndEveryEntryInMemory)
{
    std::string skipped;
    const std::vector<TPeerArchive> archives = MakePeerArchives(ThisTestDir(), skipped);
    if (!skipped.empty())
        std::printf("not run: %s\n", skipped.c_str());
    if (archives.empty())
        GTEST_SKIP() << skipped;
    const bool haveUnzip = HaveTool("unzip");
    for (const TPeerArchive& archive : archives) {
        SCOPED_TRACE(archive.Variant);
        ASSERT_EQ(archive.Entries.size(), 8u) << "the tree's files, folder entries left out";
        TUnZipRig rig;
        rig.LoadZip(archive.Path.string());
        EXPECT_EQ(rig.Log->Got, ExpectedListing(archive));
        EXPECT_EQ(rig.UnZip->FolderCount, 5) << "a\\b, a, bin, only\\folders\\deep, sp ace";
        if (!haveUnzip) {
            std::printf("%s: entries not extracted (unzip is not installed)\n", archive.Variant.c_str());
            continue;
        }
        for (const TPeerEntry& e : archive.Entries) {
            SCOPED_TRACE(e.Name);
            rig.Log->Got.clear();
            rig.UnZipFile(e.Name);
            ASSERT_EQ(rig.Log->Got.size(), 1u);
            EXPECT_TRUE(rig.Log->Got[0] == "onStream: " + UnzipPrint(archive, e) + " @end")
                << rig.Log->Got[0].substr(0, 80);
        }
    }
}
