// The UnZip element: loading and listing an archive, extracting one entry into
// memory, extracting every entry into a folder on the worker thread.
#include "wvUnZIP.h"

#include "EntryText.h"
#include "keel/Application.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/MemoryStream.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct TErrorText {
    int32_t Code;
    std::string_view Text;
};

// Every failure text of the element. The entry name follows the last two.
constexpr TErrorText ErrorTexts[] = {
    {ZipErrCrc, "CRCErr"},
    {ZipErrWrite, "WriteErr"},
    {ZipErrInput, "ReadErr"},
    {ZipErrData, "ZipFileErr"},
    {-5, "UserAbort"},
    {ZipErrMethod, "NotSupported"},
    {ZipErrEncrypted, "Encrypted"},
    {ZipErrCentral, "Error in zip format"},
    {ZipErrNoEntry, "NoMoreItems"},
    {ZipErrNoEndRecord, "Error Accessing file"},
    {-12, "not a zip file"},
    {ZipErrMemory, "serious error"},
    {UnZipErrMissing, "missing parameter"},
    {UnZipErrNoFolder, "Not directory exists"},
    {UnZipErrBusy, "Busy: an extraction is running, the request was not carried out"},
    {UnZipErrListing, "Busy: the archive is being listed, the request was not carried out"},
    {UnZipErrUnsafePath, "Extraction stopped, this entry would land outside the folder: "},
    {UnZipErrTooLarge, "Entry of 2 GiB or more, not extracted: "},
};
static_assert(std::size(ErrorTexts) == 18);

// The output file of one entry during extract-all. Once the worker is asked to
// stop it takes no more bytes, so the decoder gives up at its next window flush
// (at most 32 KiB later) instead of finishing a large entry.
class TStoppableFile final : public keel::TStream {
public:
    TStoppableFile(std::string_view path, const keel::TStopFlag& stop)
        : File(path, keel::TFileMode::CreateWrite), Stop(stop)
    {
    }

    int64_t Size() override { return File.Size(); }
    int64_t Seek(int64_t position) override { return File.Seek(position); }
    int64_t Position() override { return File.Position(); }
    int32_t Read(void* buffer, int32_t count) override { return File.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (Stop.Requested())
            return 0;
        const int32_t written = File.Write(buffer, count);
        Written += written;
        return written;
    }
    bool SetEndHere() { return File.SetEndHere(); }
    int64_t BytesWritten() const { return Written; }

private:
    keel::TFileStream File;
    const keel::TStopFlag& Stop;
    int64_t Written = 0;
};

// Writes the entry that rec describes to target, creating the missing folders.
// A file that a stop request cut short is removed, unless it existed before and
// nothing was written to it.
int32_t ExtractEntryToFile(keel::TStream* archive, const std::string& target, const TZipRec& rec,
                           const keel::TStopFlag& stop)
{
    CreateFolderPath(PathFolder(target));
    const bool existed = keel::FileExists(target);
    int32_t rc = ZipOk;
    bool wrote = false;
    {
        TStoppableFile file(target, stop);
        archive->Seek(rec.HeaderOffset);
        rc = ZipExtractEntry(archive, &file, rec.CompressSize);
        // an empty entry writes nothing: cut off what an older file of that name held
        if (rc == ZipOk && !file.SetEndHere())
            rc = ZipErrWrite;
        wrote = file.BytesWritten() > 0;
    }
    if (rc != ZipOk && stop.Requested() && (wrote || !existed))
        keel::RemoveFile(target);
    return rc;
}

// Marks a listing as running for as long as it lives.
class TListingMark {
public:
    explicit TListingMark(bool& mark) : Mark(mark) { Mark = true; }
    ~TListingMark() { Mark = false; }
    TListingMark(const TListingMark&) = delete;
    TListingMark& operator=(const TListingMark&) = delete;

private:
    bool& Mark;
};

} // namespace

std::string_view UnZipErrorText(int32_t code)
{
    for (const TErrorText& e : ErrorTexts)
        if (e.Code == code)
            return e.Text;
    return {};
}

bool IsUnsafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '\\' || name.find(':') != std::string_view::npos)
        return true;
    if (name.find_first_not_of('\\') == std::string_view::npos)
        return true;
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('\\', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        // ".." climbs a level; Windows also drops the trailing dots and blanks of a
        // name part, so ". ." and "..." climb there too.
        if (part.find_first_not_of(". ") == std::string_view::npos && std::count(part.begin(), part.end(), '.') >= 2)
            return true;
        start = end + 1;
    }
    return false;
}

// ---- element ----------------------------------------------------------------------------------------

TWVUnZip::TWVUnZip() : OwnedStream(std::make_unique<keel::TMemoryStream>())
{
    ZipStream = OwnedStream.get();
}

TWVUnZip::~TWVUnZip()
{
    // A worker waiting for the window thread to take a progress value gives up on
    // the stop request, so this join cannot wait for the window thread itself.
    Worker.RequestStop();
    if (keel::TApplication* app = keel::TApplication::Instance())
        app->WakeSenders();
    Worker.Join();
}

void TWVUnZip::SetStream(std::unique_ptr<keel::TStream> stream)
{
    if (RefuseWhileBusy())
        return; // the stream goes with the refusal
    const std::unique_ptr<keel::TStream> previous = std::move(SettingStream); // released on return
    SettingStream = std::move(stream);
    HoldArchive(SettingStream.get());
    if (!StartLoadRegistered) {
        StartLoadRegistered = true;
        RegisterStart([this] { StartLoad(); });
    }
}

void TWVUnZip::StartLoad()
{
    // An archive of 100 bytes or less is not loaded at start-up.
    if (ZipStream->Size() > 100) {
        core::TData none;
        doLoadZip(none, 0);
    }
}

void TWVUnZip::SendError(int32_t code, std::string_view detail)
{
    std::string text(UnZipErrorText(code));
    text += detail;
    onError.SendText(text);
}

bool TWVUnZip::RefuseWhileBusy()
{
    if (IsExtracting()) {
        SendError(UnZipErrBusy);
        return true;
    }
    if (Listing) {
        SendError(UnZipErrListing);
        return true;
    }
    return false;
}

void TWVUnZip::HoldArchive(keel::TStream* stream)
{
    if (stream == nullptr) {
        OwnedStream = std::make_unique<keel::TMemoryStream>();
        stream = OwnedStream.get();
    } else if (stream != OwnedStream.get()) {
        OwnedStream.reset();
    }
    ZipStream = stream;
}

keel::TStream* TWVUnZip::ReadStreamInput(core::TData& request)
{
    if (Stream.IsLinked()) {
        const core::TData pulled = Stream.Pull();
        if (pulled.HasValue())
            return pulled.Kind == core::TDataKind::Stream ? pulled.Stream : nullptr;
    }
    if (SettingStream)
        return SettingStream.get();
    if (request.Kind == core::TDataKind::Stream) {
        keel::TStream* stream = request.Stream;
        request.Consume();
        return stream;
    }
    return nullptr;
}

// ---- doLoadZip and the listing ------------------------------------------------------------------------

void TWVUnZip::doLoadZip(core::TData& value, uint16_t)
{
    if (RefuseWhileBusy())
        return;
    if (Mode == TUnZipMode::Folder) {
        ZipName = ZIPFile.Read(value);
        // a missing file opens as an empty stream and fails the test below
        auto file = std::make_unique<keel::TFileStream>(ZipName, keel::TFileMode::OpenRead);
        ZipStream = file.get();
        OwnedStream = std::move(file); // closes the file held before
    } else {
        keel::TStream* stream = ReadStreamInput(value);
        if (stream == nullptr) {
            SendError(UnZipErrMissing); // nothing to read: keep the archive held
            return;
        }
        HoldArchive(stream);
    }

    ZipStream->Seek(0);
    if (const int32_t rc = ZipFirstEntry(ZipStream, Entry); rc != ZipOk) {
        SendError(rc);
        return;
    }
    if (!onLoadZIP.IsLinked())
        return; // held and tested, not listed

    // receivers clear what they show
    onLoadZIP.SendText("");
    onAllInfo.SendText("");
    onStatusInfo.SendText("");
    ListArchive();
    onLoadZIP.SendText(NameList.Text());
    onAllInfo.SendText(InfoList.Text());
    if (onStatusInfo.IsLinked()) {
        StatusText = FormatSummary(FolderCount, FileCount, AllSize, AllCompressSize, ZipName, Ratio);
        onStatusInfo.SendText(StatusText);
    }
}

void TWVUnZip::ListArchive()
{
    NameList.Clear();
    FolderList.Clear();
    InfoList.Clear();
    FolderSet.clear();
    FileCount = 0;
    FolderCount = 0;
    AllSize = 0;
    AllCompressSize = 0;

    const TListingMark mark(Listing); // requests that arrive while messages run are refused
    onStateMarquee.SendInt(1);
    keel::TApplication* app = keel::TApplication::Instance();
    ZipStream->Seek(0);
    // Any non-zero code ends the walk: the end of the directory and a damaged
    // header alike; what was listed until then stands.
    for (int32_t rc = ZipFirstEntry(ZipStream, Entry); rc == ZipOk; rc = ZipNextEntry(Entry)) {
        NameList.Add(Entry.EntryName);
        const TEntrySizes sizes = ReadEntrySizes(Entry);
        AllSize += sizes.Size;
        AllCompressSize += sizes.CompressSize;
        ++FileCount;
        if (FileCount % 100 == 0 && app != nullptr && app->IsUiThread())
            app->ProcessMessages();
        // folders of files only: a folder that holds nothing but folders is not counted
        if (TSplitFolder split = SplitFolder(Entry.EntryName);
            split.HasFolder && FolderSet.insert(split.Folder).second) {
            FolderList.Add(split.Folder);
            ++FolderCount;
        }
        InfoList.Add(FormatEntryLine(Entry, sizes));
    }
    onStateMarquee.SendInt(0);
}

// ---- doUnZipFile ------------------------------------------------------------------------------------

void TWVUnZip::doUnZipFile(core::TData& value, uint16_t)
{
    if (RefuseWhileBusy())
        return;
    ZipStream->Seek(0);
    const std::string name = FileName.Read(value);
    TZipRec found;
    const int32_t offset = ZipFindEntry(ZipStream, name, found);
    if (const int32_t rc = ZipFirstEntry(ZipStream, Entry); rc != ZipOk) {
        SendError(rc);
        return;
    }
    if (offset == ZipNotFound)
        return;
    if (IsTooLargeForDecoder(ReadEntrySizes(found))) {
        SendError(UnZipErrTooLarge, name);
        return;
    }

    // Receivers may use the stream only while onStream lasts.
    keel::TMemoryStream memory;
    ZipStream->Seek(offset);
    if (const int32_t rc = ZipExtractEntry(ZipStream, &memory, found.CompressSize); rc != ZipOk) {
        // so that a viewer does not go on showing another entry's content
        SendError(rc);
        return;
    }
    onStream.Send(core::TData::FromStream(&memory));
}

// ---- doUnZipAll and its worker ------------------------------------------------------------------------

void TWVUnZip::doUnZipAll(core::TData& value, uint16_t)
{
    if (Listing) {
        SendError(UnZipErrListing);
        return;
    }
    // A worker whose last value has been taken is only returning: wait for it
    // rather than refuse a request that follows its final progress value at once.
    if (Worker.Running() && HandedOver.load(std::memory_order_acquire))
        Worker.Join();
    // Refused while a worker still reads the archive or hands over its last values.
    if (Worker.Running()) {
        SendError(UnZipErrBusy);
        return;
    }
    std::string folder = OutDIR.Read(value);
    SlashesToBackslashes(folder); // Windows takes either separator; ours is '\'
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    OutFolder = folder;
    ZipStream->Seek(0);
    onProgresMax.SendInt(FileCount); // of the last listing, whatever archive is held now
    if (Worker.Running()) {
        SendError(UnZipErrBusy); // a receiver of onProgresMax started one
        return;
    }

    // An empty destination is refused rather than taken as the current folder.
    if (!folder.empty())
        CreateFolderPath(std::string_view(folder).substr(0, folder.size() - 1));
    if (folder.empty() || !keel::FolderExists(folder)) {
        SendError(UnZipErrNoFolder);
        return;
    }
    Extracting.store(true, std::memory_order_release);
    HandedOver.store(false, std::memory_order_release);
    Worker.Start([this](const keel::TStopFlag& stop) { ExtractAll(stop); });
}

void TWVUnZip::SendFromWorker(const core::TEvent& event, core::TData value, const keel::TStopFlag& stop,
                              bool last)
{
    // After the last value has been taken, the worker only returns (see doUnZipAll).
    const auto deliver = [this, &event, &value, last] {
        event.Send(value);
        if (last)
            HandedOver.store(true, std::memory_order_release);
    };
    keel::TApplication* app = keel::TApplication::Instance();
    if (app == nullptr) {
        deliver();
        return;
    }
    // Waits until the window thread has taken the value; gives up on a stop request.
    app->SendToUiThread(deliver, &stop);
}

void TWVUnZip::ExtractAll(const keel::TStopFlag& stop)
{
    ZipStream->Seek(0);
    int32_t written = 0;
    int32_t failure = ZipOk;
    std::string failedName;
    TZipRec rec; // the worker's own cursor: Entry belongs to the window thread
    int32_t rc = ZipFirstEntry(ZipStream, rec);
    for (; rc == ZipOk && !stop.Requested(); rc = ZipNextEntry(rec)) {
        if (IsUnsafeEntryName(rec.EntryName)) {
            failure = UnZipErrUnsafePath;
            failedName = rec.EntryName;
            break;
        }
        if (IsTooLargeForDecoder(ReadEntrySizes(rec))) {
            failure = UnZipErrTooLarge;
            failedName = rec.EntryName;
            break;
        }
        const int32_t result = ExtractEntryToFile(ZipStream, OutFolder + rec.EntryName, rec, stop);
        if (stop.Requested())
            break;
        if (result != ZipOk) {
            failure = result;
            break;
        }
        ++written;
        SendFromWorker(onProgress, core::TData::FromInt(written), stop);
    }
    // A walk that ends on anything but the end of the directory (no archive, a
    // damaged header) has not written every entry either.
    if (failure == ZipOk && rc != ZipOk && rc != ZipErrNoEntry)
        failure = rc;
    ZipCloseEntries(rec);
    Extracting.store(false, std::memory_order_release); // ZipStream is free again

    if (stop.Requested())
        return; // the element is going away: nobody to tell
    if (failure != ZipOk)
        SendFromWorker(onError, core::TData::FromText(std::string(UnZipErrorText(failure)) + failedName), stop);
    SendFromWorker(onProgress, core::TData::FromInt(0), stop, true);
}
