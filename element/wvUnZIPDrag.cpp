// Dragging entries out as files: the picked entries are written at once into a
// fresh folder inside the element's private one, and the paths of what the picked
// names became there go back to the list the user drags from.
#include "wvUnZIP.h"

#include "keel/FileSystem.h"
#include "keel/SafePath.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Where a picked name (an entry's, or a folder's ending in '/') lies below `folder`
// (ending in '\'), by the writer's own split of it, in the system's form; empty
// when the writer refuses it.
std::string PlaceBelow(const std::string& folder, std::string_view picked)
{
    const bool isFolder = picked.ends_with('/');
    if (isFolder)
        picked.remove_suffix(1);
    const keel::TRelativePath split = keel::SplitRelativePath(picked, keel::WindowsNamesHere, isFolder);
    if (!split.Refusal.empty())
        return {};
    std::string path = folder;
    for (const std::string_view name : split.Folders)
        (path += name) += '\\';
    path += split.Name;
    if (path.size() > folder.size() && path.back() == '\\')
        path.pop_back(); // a folder's path, as a file manager takes it
    return path.size() > folder.size() ? keel::NativePath(path) : std::string();
}

// The failure of the drag's own folder: "WriteErr: /tmp/quillon-open-x/drag1: why".
std::string FolderFailure(const std::string& folder, std::string_view why)
{
    std::string text(UnZipErrorText(ZipErrWrite));
    text += ": " + EscapeName(keel::NativePath(std::string_view(folder).substr(0, folder.size() - 1)));
    return (text += ": ") += why;
}

} // namespace

void TWVUnZip::doDragEntries(core::TData& value, uint16_t)
{
    std::vector<std::string> files;
    // the answer goes out whatever happens: the list waits for it to finish the drop
    const auto answer = [&] {
        onDragFiles.Send(core::TData::FromRows(std::make_shared<core::TVectorRows>(std::move(files))));
    };
    if (!WorkerFree()) {
        answer();
        return;
    }
    TEntryPick pick(value.ToText());
    if (pick.Empty()) {
        answer();
        return;
    }
    // A walk of its own, folder entries included: Entry is the listing's cursor.
    TZipRec rec;
    rec.ReturnFolders = true;
    ZipStream->Seek(0);
    int32_t walk = ZipFirstEntry(ZipStream, rec);
    if (walk != ZipOk) {
        ZipCloseEntries(rec);
        onError.SendText(ArchiveFailure(walk));
        answer();
        return;
    }
    std::vector<TZipEntry> entries;
    for (; walk == ZipOk; walk = ZipNextEntry(rec))
        if (pick.Takes(rec.Entry))
            entries.push_back(std::move(rec.Entry));
    ZipCloseEntries(rec);

    if (!HavePrivateFolder("Not dragged", pick.Names().front())) {
        answer();
        return;
    }
    // A fresh folder for every drag: what an earlier drop handed over stays as it was.
    const std::string folder = PrivateFolder + "drag" + std::to_string(++Drags) + '\\';
    if (!keel::CreateFolder(std::string_view(folder).substr(0, folder.size() - 1))) {
        onError.SendText(FolderFailure(folder, "the folder cannot be made"));
        answer();
        return;
    }

    // The copies to hand over, written as doOpenEntry writes its file: no
    // permission bits of the archive's, and a link entry is a file holding its target.
    TExtractOptions options;
    options.KeepGoing = true;
    options.Overwrite = TOverwrite::Replace;
    options.RestoreModes = false;
    options.RestoreLinks = false;
    if (Password)
        options.Password = std::string_view(*Password);
    int32_t failed = 0;
    std::string firstFailure;
    std::vector<std::string_view> written; // the picked names that gave a file or folder, in archive order
    std::unordered_set<std::string_view> seen;
    options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome& outcome) {
        if (outcome.Failed()) {
            if (++failed == 1)
                firstFailure = OutcomeText(e, outcome);
            return;
        }
        if (const std::string_view picked = pick.PickedName(e); !picked.empty() && seen.insert(picked).second)
            written.push_back(picked);
    };
    std::vector<const TZipEntry*> order;
    order.reserve(entries.size());
    for (const TZipEntry& e : entries)
        order.push_back(&e);
    const TExtractSummary summary = ExtractEntries(*ZipStream, order, folder, keel::TPathForm::Keel, options);
    if (summary.FolderFailed && ++failed == 1)
        firstFailure = FolderFailure(folder, summary.FolderReason);
    if (walk != ZipErrNoEntry && ++failed == 1)
        firstFailure = std::string(UnZipErrorText(ZipErrCentral)) +
                       ": the archive's central directory is damaged; the entries after the first " +
                       std::to_string(entries.size()) + " were not reached";

    for (const std::string_view picked : written)
        if (std::string path = PlaceBelow(folder, picked); !path.empty())
            files.push_back(std::move(path));
    if (failed > 0)
        onError.SendText(failed == 1 ? firstFailure : firstFailure + " (and " + std::to_string(failed - 1) + " more)");
    if (const std::vector<std::string> notFound = pick.NotFound(); !notFound.empty())
        onError.SendText("Not dragged, no entry of the archive has this name: " + notFound.front() +
                         ". List the archive again to see its entries.");
    answer();
}
