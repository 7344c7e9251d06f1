// The UnZip element feeding a Preview: the entry's size goes before its stream, so
// the preview of an entry cut short at MaxStreamSize says that only its start is shown.
#include "ElementRig.h"
#include "elements/wvPreview.h"

using namespace rig;
using ziptest::TZipBuilder;

using PreviewLink = TElementTest;

TEST_F(PreviewLink, AnEntryCutShortIsSaidToBe)
{
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("long.txt", std::string(5000, 'x')).Stored("short.txt", "s").Build());
    TUnZipRig rig;
    TWVPreview previewElement;
    TWVPreview* preview = &previewElement;
    core::Link(rig.UnZip->onEntrySize, preview, &TWVPreview::doTotalSize);
    core::Link(rig.UnZip->onStream, preview, &TWVPreview::doPreview);
    core::Link(preview->onText, rig.Log, &TRecorder::doRecord, PointAllInfo);
    rig.UnZip->MaxStreamSize = 1024;
    rig.LoadZip((dir / "a.zip").string()); // the listing clears the pane
    rig.Log->Got.clear();

    rig.UnZipFile("long.txt");
    rig.UnZipFile("short.txt");
    EXPECT_EQ(
        rig.Log->On(PointAllInfo),
        (std::vector<std::string>{
            std::string(1024, 'x') + "\r\n\xe2\x80\x94 only the first 1 KB of 4.9 KB is shown \xe2\x80\x94", "s"}));
}
