// The UnZip element: loading and listing an archive, extracting one entry into
// memory, extracting every entry into a folder on the worker thread.
#include "wvUnZIP.h"

#include "EntryProperties.h"
#include "EntryText.h"
#include "Extractor.h"
#include "LibraryMethods.h"
#include "PlatformCrypto.h"
#include "ZipCrypto.h"
#include "keel/Application.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/MemoryStream.h"
#include "keel/SafePath.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <limits>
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
    {ZipErrAborted, "UserAbort"},
    {ZipErrMethod, "NotSupported"},
    {ZipErrEncrypted, "Encrypted"},
    {ZipErrPassword, "WrongPassword"},
    {ZipErrPasswordOrData, "WrongPasswordOrDamaged"},
    {ZipErrCentral, "Error in zip format"},
    {ZipErrNoEntry, "NoMoreItems"},
    {ZipErrNoEndRecord, "Error Accessing file"},
    {ZipErrNotZip, "not a zip file"},
    {ZipErrMemory, "serious error"},
    {UnZipErrMissing, "missing parameter"},
    {UnZipErrNoFolder, "Not directory exists"},
    {UnZipErrBusy, "Busy: an extraction is running, the request was not carried out"},
    {UnZipErrListing, "Busy: the archive is being listed, the request was not carried out"},
    {UnZipErrUnsafePath, "Extraction stopped, this entry would land outside the folder: "},
    {ZipErrOverrun, "Damaged entry, its data go on past its declared size: "},
    {ZipErrOverlap, "Entry shares its data with another one (a zip bomb), not extracted: "},
    {ZipErrRefused, "Not written, the path is refused: "},
};
static_assert(std::size(ErrorTexts) == 22);

// What the decoder's code of an entry means for that entry, in words.
std::string DataReason(int32_t code, const TZipEntry& entry)
{
    switch (code) {
    case ZipErrMethod:
        return "method " + std::to_string(entry.Method) + " (" + ZipMethodName(entry.Method) + ") cannot be read";
    case ZipErrEncrypted:
        return "the entry is encrypted: a password is needed";
    case ZipErrPassword:
        return "the password is wrong";
    case ZipErrPasswordOrData:
        return "the password is wrong or its data are damaged";
    case ZipErrCrc:
        return "its data do not match their checksum (CRC): the archive is damaged";
    case ZipErrData:
    case ZipErrCentral:
        return "its data are damaged";
    case ZipErrInput:
        return "the archive ends before the entry's data do";
    case ZipErrMemory:
        return "out of memory";
    default:
        return {};
    }
}

// The text of a failure about one entry: the code's text, the entry's name (escaped)
// and the reason ("No space left on device", "method 12 (bzip2) cannot be read").
std::string EntryFailureText(int32_t code, std::string_view name, std::string_view reason)
{
    std::string text(UnZipErrorText(code));
    if (!name.empty()) {
        if (!text.empty() && text.back() != ' ')
            text += ": ";
        text += EscapeName(name);
    }
    if (!reason.empty()) {
        text += ": ";
        text += reason;
    }
    return text;
}

// A destination folder as the user reads it: the system's separators, none at the end.
std::string ShownFolder(std::string_view folder)
{
    if (folder.size() > 1 && folder.back() == '\\')
        folder.remove_suffix(1);
    return EscapeName(keel::NativePath(folder));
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

// A folder entry: its name ends in a separator. The walk returns one only when it
// holds data; it still names a folder.
bool IsFolderName(std::string_view name)
{
    return !name.empty() && name.back() == '\\';
}

// The output of doUnZipFile: the memory stream, filled up to a limit. A write past
// the limit takes only what fits, so the decoder stops there (ZipErrWrite); a write
// the memory cannot hold takes nothing instead of throwing.
class TLimitedSink final : public keel::TStream {
public:
    TLimitedSink(keel::TMemoryStream& memory, int64_t limit) : Memory(memory), Limit(std::max<int64_t>(limit, 0)) {}

    bool Full() const { return ReachedLimit; }
    bool OutOfMemory() const { return NoMemory; }

    int64_t Size() override { return Memory.Size(); }
    int64_t Seek(int64_t position) override { return Memory.Seek(position); }
    int64_t Position() override { return Memory.Position(); }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0 || NoMemory)
            return 0;
        const int64_t room = std::max<int64_t>(Limit - Memory.Position(), 0);
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, room));
        ReachedLimit = ReachedLimit || n < count;
        if (n == 0)
            return 0;
        try {
            // grow geometrically, but never past the limit (nor past what a size_t
            // holds, on a 32-bit system: reserving that much fails as it should)
            const auto end = static_cast<uint64_t>(Memory.Position()) + static_cast<uint64_t>(n);
            if (const uint64_t capacity = Memory.Vector().capacity(); end > capacity)
                Memory.Reserve(static_cast<size_t>(std::min<uint64_t>(
                    {std::max(end, capacity * 2), static_cast<uint64_t>(Limit), std::numeric_limits<size_t>::max()})));
            return Memory.Write(buffer, n);
        } catch (const std::exception&) {
            NoMemory = true;
            return 0;
        }
    }

private:
    keel::TMemoryStream& Memory;
    const int64_t Limit;
    bool ReachedLimit = false;
    bool NoMemory = false;
};

// The element's result code of an entry that the extractor did not write, and
// the words that go with it.
int32_t ElementCode(const TZipEntry& entry, const TEntryOutcome& outcome, std::string& reason)
{
    reason = outcome.Reason;
    switch (outcome.Failure) {
    case TExtractFailure::Outside:
        return UnZipErrUnsafePath;
    case TExtractFailure::Refused:
        return ZipErrRefused;
    case TExtractFailure::FolderInWay:
        reason = "a folder of that name is in the way";
        return ZipErrWrite;
    case TExtractFailure::Data:
        reason = DataReason(outcome.Code, entry);
        return outcome.Code;
    default:
        return ZipErrWrite;
    }
}

// Takes an entry's bytes to check them and writes them nowhere; takes nothing once
// a cancel is asked for, so the decoder stops at its next write.
class TCheckSink final : public keel::TStream {
public:
    TCheckSink(const keel::TStopFlag& cancel, const std::function<void(int64_t)>& onBytes)
        : Cancel(cancel), OnBytes(onBytes)
    {
    }
    int64_t Size() override { return Taken; }
    int64_t Seek(int64_t) override { return Taken; }
    int64_t Position() override { return Taken; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        if (count <= 0 || Cancel.Requested())
            return 0;
        Taken += count;
        if (OnBytes)
            OnBytes(count);
        return count;
    }

private:
    const keel::TStopFlag& Cancel;
    const std::function<void(int64_t)>& OnBytes;
    int64_t Taken = 0;
};

// What a test found wrong with an entry, in words.
std::string TestReason(int32_t code, const TZipEntry& entry)
{
    if (std::string reason = DataReason(code, entry); !reason.empty())
        return reason;
    switch (code) {
    case ZipErrOverrun:
        return "its data go on past its declared size: the archive is damaged";
    case ZipErrOverlap:
        return "its data are shared with another entry (a zip bomb)";
    default:
        const std::string_view text = UnZipErrorText(code);
        return "error " + std::to_string(code) + (text.empty() ? std::string() : " (" + std::string(text) + ")");
    }
}

} // namespace

std::string_view UnZipErrorText(int32_t code)
{
    for (const TErrorText& e : ErrorTexts)
        if (e.Code == code)
            return e.Text;
    return {};
}

// ---- element ----------------------------------------------------------------------------------------

TWVUnZip::TWVUnZip() : OwnedStream(std::make_unique<keel::TMemoryStream>())
{
    ZipStream = OwnedStream.get();
    ByteBox->Owner = this;
    // every program with the element extracts bzip2, LZMA, xz and Zstandard entries too
    InstallLibraryMethods();
    InstallPlatformCrypto(); // and AES-encrypted ones, once a password is given
}

TWVUnZip::~TWVUnZip()
{
    // A worker waiting for the window thread to take a progress value gives up on
    // the stop request, so this join cannot wait for the window thread itself.
    Worker.RequestStop();
    Cancel.Request(); // the extractor looks at this one
    if (keel::TApplication* app = keel::TApplication::Instance())
        app->WakeSenders();
    Worker.Join();
    ByteBox->Owner = nullptr;
    ForgetPassword();
    // the files opened go with the element: nothing else keeps them
    if (!PrivateFolder.empty())
        keel::RemoveFolderTree(PrivateFolder);
}

void TWVUnZip::SetStream(std::unique_ptr<keel::TStream> stream)
{
    if (RefuseWhileBusy())
        return;                                                               // the stream goes with the refusal
    const std::unique_ptr<keel::TStream> previous = std::move(SettingStream); // released on return
    SettingStream = std::move(stream);
    HoldArchive(SettingStream.get());
    ArchiveGiven = SettingStream != nullptr;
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

std::string TWVUnZip::ArchiveFailure(int32_t code)
{
    std::string why;
    const int64_t size = ZipStream->Size();
    if (!ArchiveGiven) {
        why = "no archive is loaded";
    } else if (code == ZipErrNoEndRecord) {
        char head[4] = {};
        ZipStream->Seek(0);
        const bool local = ZipStream->Read(head, 4) == 4 && std::string_view(head, 4) == "PK\x03\x04";
        if (!ArchiveOpened)
            why = ZipName.empty()               ? "no file name was given"
                  : keel::FolderExists(ZipName) ? "it is a folder"
                  : !keel::FileExists(ZipName)  ? "no such file"
                                                : "the file cannot be opened for reading";
        else if (size == 0)
            why = "the file is empty";
        else if (local)
            why = "the end of the archive is missing: the file is cut short";
        else
            why = "not a ZIP archive";
    } else if (code == ZipErrNoEntry) {
        why = "the archive holds no files";
    } else if (code == ZipErrCentral) {
        why = "the archive's central directory is damaged";
    }
    // the archive's file is named like an entry
    return EntryFailureText(code, Mode == TUnZipMode::Folder ? std::string_view(ZipName) : std::string_view(), why);
}

void TWVUnZip::ClearViewer()
{
    keel::TMemoryStream empty;
    onStream.Send(core::TData::FromStream(&empty));
}

void TWVUnZip::ResetListing()
{
    FolderList.Clear();
    FolderSet.clear();
    FileCount = 0;
    FolderCount = 0;
    AllSize = 0;
    AllCompressSize = 0;
}

void TWVUnZip::ClearShown()
{
    PartShown = false;
    onLoadZIP.SendText("");
    onAllInfo.SendText("");
    onStatusInfo.SendText("");
    ClearViewer();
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
    // A file picked during an extraction opens when it ends: the archive held stays
    // whole meanwhile, and what the path box shows is what will be held.
    keel::TApplication* app = keel::TApplication::Instance();
    if (Mode == TUnZipMode::Folder && IsExtracting() && !Listing && app != nullptr && app->IsUiThread()) {
        PendingLoad = ZIPFile.Read(value);
        ShowPartNote("An extraction is running: " + EscapeName(*PendingLoad) + " opens when it ends.");
        return;
    }
    if (RefuseWhileBusy())
        return;
    if (Mode == TUnZipMode::Folder) {
        ZipName = ZIPFile.Read(value);
        // a missing file opens as an empty stream and fails the test below
        auto file = std::make_unique<keel::TFileStream>(ZipName, keel::TFileMode::OpenRead);
        ArchiveOpened = file->IsOpen();
        ZipStream = file.get();
        OwnedStream = std::move(file); // closes the file held before
    } else {
        keel::TStream* stream = ReadStreamInput(value);
        if (stream == nullptr) {
            SendError(UnZipErrMissing); // nothing to read: keep the archive held
            return;
        }
        HoldArchive(stream);
        ArchiveOpened = true;
    }

    ArchiveGiven = true;
    ForgetPassword(); // it was the last archive's
    ZipStream->Seek(0);
    const int32_t rc = ZipFirstEntry(ZipStream, Entry);
    if (rc != ZipOk) {
        // What the receivers show belongs to the archive held before: they clear it,
        // so that nothing shown and no request acts on an archive no longer held.
        if (onLoadZIP.IsLinked()) {
            ResetListing();
            Ratio = 0;
            StatusText.clear();
            ClearShown();
        }
        onError.SendText(ArchiveFailure(rc));
        return;
    }
    if (!onLoadZIP.IsLinked())
        return; // held and tested, not listed

    // Requests that arrive while messages run are refused until the receivers have
    // everything: the walk and the receivers of the lists let messages through.
    const TListingMark mark(Listing);
    ClearShown();
    // One listing, shared by every receiver: the list takes its name column, the
    // table its lines; neither copies a row.
    auto listing = std::make_shared<core::TArenaRows>();
    const int32_t end = ListArchive(*listing);
    const core::TRows rows = std::move(listing);
    onLoadZIP.Send(core::TData::FromRows(std::make_shared<core::TColumnRows>(rows, EntryNameColumn, '\t')));
    // The window answers between the receivers of the two lists.
    if (app != nullptr && app->IsUiThread())
        app->ProcessMessages();
    onAllInfo.Send(core::TData::FromRows(rows));
    StatusText = FormatSummary(FolderCount, FileCount, AllSize, AllCompressSize, ZipName, Ratio);
    if (end != ZipErrNoEntry) {
        // The walk stopped at a damaged header: what came before it is listed, and
        // the user is told that the rest is missing.
        const std::string listed = std::to_string(FileCount) + (FileCount == 1 ? " file" : " files");
        onError.SendText(std::string(UnZipErrorText(ZipErrCentral)) +
                         ": the archive's central directory is damaged after " + listed +
                         "; the entries after them are not listed");
        ShowPartNote("Damaged directory: only the first " + listed + " are listed.");
    } else if (onStatusInfo.IsLinked()) {
        onStatusInfo.SendText(StatusText);
    }
}

int32_t TWVUnZip::ListArchive(core::TArenaRows& rows)
{
    ResetListing();

    onStateMarquee.SendInt(1);
    keel::TApplication* app = keel::TApplication::Instance();
    const bool pump = app != nullptr && app->IsUiThread();
    // Messages pass after every hundredth file, and whenever this long has gone by
    // since the last pass (entries of long names, folder entries): the window
    // answers input within it.
    constexpr auto PumpInterval = std::chrono::milliseconds(30);
    auto pumped = std::chrono::steady_clock::now();
    ZipStream->Seek(0);
    // Any non-zero code ends the walk: the end of the directory (ZipErrNoEntry) or a
    // damaged header; what was listed until then stands.
    int32_t rc = ZipFirstEntry(ZipStream, Entry);
    if (rc == ZipOk)
        rows.Reserve(ZipEntriesToReserve(Entry), EntryKeyColumns); // room for every row's start and keys at once
    std::string line;                                              // one buffer for every line
    for (; rc == ZipOk; rc = ZipNextEntry(Entry)) {
        // a folder entry that holds data is no file: extraction makes the folder and checks them
        const bool file = !IsFolderName(Entry.EntryName);
        if (file) {
            AllSize = AddSizes(AllSize, Entry.Size);
            AllCompressSize = AddSizes(AllCompressSize, Entry.CompressSize);
            ++FileCount;
        }
        // the clock is read at every 16th header only: it costs as much as a short entry
        if (pump && ((file && FileCount % 100 == 0) ||
                     (Entry.EntryIndex % 16 == 0 && std::chrono::steady_clock::now() - pumped >= PumpInterval))) {
            app->ProcessMessages();
            pumped = std::chrono::steady_clock::now();
        }
        if (!file)
            continue;
        // folders of files only: a folder that holds nothing but folders is not counted
        if (TSplitFolder split = SplitFolder(Entry.EntryName);
            split.HasFolder && FolderSet.insert(split.Folder).second) {
            FolderList.Add(split.Folder);
            ++FolderCount;
        }
        // the name escaped: a line break or tab in it never makes two rows or cells
        FormatEntryLine(Entry, line);
        rows.Add(line, EntryKeys(Entry));
    }
    rows.Shrink();
    // The walk's record of the ranges taken by the entries is needed no more.
    Entry.Spans.reset();
    ZipCloseEntries(Entry);
    onStateMarquee.SendInt(0);
    return rc;
}

// ---- doUnZipFile ------------------------------------------------------------------------------------

void TWVUnZip::doUnZipFile(core::TData& value, uint16_t)
{
    if (RefuseWhileBusy())
        return;
    ZipStream->Seek(0);
    const std::string name = FileName.Read(value);
    // The name may be one the listing showed: escaped control bytes are found too.
    TZipRec found;
    int32_t lookup = ZipFindEntry(ZipStream, UnescapeName(name), found);
    if (lookup != ZipOk && UnescapeName(name) != name)
        lookup = ZipFindEntry(ZipStream, name, found);
    if (const int32_t rc = ZipFirstEntry(ZipStream, Entry); rc != ZipOk) {
        ShowPartNote({});
        ClearViewer();
        onError.SendText(ArchiveFailure(rc));
        return;
    }
    if (lookup != ZipOk)
        return;

    // Receivers may use the stream only while onStream lasts. The decoder writes
    // through the sink, which holds the output to MaxStreamSize bytes.
    keel::TMemoryStream memory;
    TLimitedSink sink(memory, MaxStreamSize);
    int32_t rc = ZipOk;
    for (int asked = 0;; ++asked) {
        TDecodeOptions options;
        if (Password)
            options.Password = std::string_view(*Password);
        // a missing or wrong password fails before any byte is written: the sink is still empty
        rc = ZipExtractEntry(ZipStream, &sink, found, options);
        if ((rc != ZipErrEncrypted && rc != ZipErrPassword) || asked == PasswordAsks ||
            !AskPassword(found.EntryName, rc))
            break;
    }
    if (sink.OutOfMemory()) {
        ShowPartNote({});
        ClearViewer();
        onError.SendText(EntryFailureText(ZipErrMemory, found.EntryName,
                                          "out of memory with " + FormatSize(memory.Size()) + " of it held"));
        return;
    }
    // Stopped at the limit: the start of the entry is shown, unchecked.
    const bool shortened = rc == ZipErrWrite && sink.Full();
    if (shortened)
        rc = ZipOk;
    if (rc != ZipOk) {
        ShowPartNote({});
        // so that a viewer does not go on showing another entry's content
        ClearViewer();
        onError.SendText(EntryFailureText(rc, found.EntryName, DataReason(rc, found.Entry)));
        return;
    }
    onEntrySize.SendInt(found.Size);
    onStream.Send(core::TData::FromStream(&memory));
    ShowPartNote(shortened ? "Only the first " + FormatSize(memory.Size()) + " of " + EscapeName(found.EntryName) +
                                 " (" + FormatSize(found.Size) + ") are shown"
                           : std::string());
}

void TWVUnZip::ShowPartNote(std::string_view note)
{
    if (note.empty() && !PartShown)
        return;
    PartShown = !note.empty();
    if (!onStatusInfo.IsLinked())
        return;
    std::string text(note);
    if (!note.empty() && !StatusText.empty())
        text += "   ";
    text += StatusText;
    onStatusInfo.SendText(text);
}

// ---- doProperties ------------------------------------------------------------------------------------

void TWVUnZip::doProperties(core::TData& value, uint16_t)
{
    if (RefuseWhileBusy())
        return;
    TEntryPick pick(value.ToText());
    // A walk of its own, folder entries included: Entry is the listing's cursor.
    TZipRec rec;
    rec.ReturnFolders = true;
    ZipStream->Seek(0);
    int32_t rc = ZipFirstEntry(ZipStream, rec);
    if (rc != ZipOk && !(rc == ZipErrNoEntry && pick.Empty())) {
        ZipCloseEntries(rec);
        onError.SendText(ArchiveFailure(rc));
        return;
    }
    TPropertyTotals totals;
    std::string one; // every property of the first entry picked
    int64_t picked = 0;
    int64_t walked = 0;
    for (; rc == ZipOk; rc = ZipNextEntry(rec)) {
        ++walked;
        if (!pick.Empty() && !pick.Takes(rec.Entry))
            continue;
        if (++picked == 1 && !pick.Empty())
            one = EntryProperties(rec);
        AddToTotals(totals, rec);
    }
    const std::vector<std::string> notFound = pick.NotFound();
    std::string text;
    if (pick.Empty())
        text = ArchiveProperties(Mode == TUnZipMode::Folder ? keel::NativePath(ZipName) : std::string(),
                                 ZipStream->Size(), totals, rec);
    else if (picked == 1 && pick.Names().size() == 1 && notFound.empty() && !pick.Names()[0].ends_with('\\') &&
             !pick.Names()[0].ends_with('/'))
        text = one;
    else
        text = SelectionProperties(totals, notFound);
    ZipCloseEntries(rec);
    if (rc != ZipErrNoEntry)
        text += "Warning: the archive's central directory is damaged; the entries after the first " +
                std::to_string(walked) + " were not read\r\n";
    onProperties.SendText(text);
}

// ---- doUnZipAll and its worker ------------------------------------------------------------------------

// ---- passwords -----------------------------------------------------------------------------------------

void TWVUnZip::doPassword(core::TData& value, uint16_t)
{
    ForgetPassword();
    Password = value.TakeText(); // the sender's buffer, taken over: no copy is left behind
    PasswordAnswered = true;
}

void TWVUnZip::ForgetPassword()
{
    if (Password)
        ZipWipe(Password->data(), Password->size());
    Password.reset();
}

std::optional<std::string> TWVUnZip::AskPassword(std::string_view entryName, int32_t code)
{
    if (!onPassword.IsLinked())
        return std::nullopt;
    std::string question = code == ZipErrPassword ? "Wrong password. Password for " : "Password for ";
    question += EscapeName(entryName);
    if (!ZipName.empty() && Mode == TUnZipMode::Folder) {
        std::string archive = ZipName;
        SlashesToBackslashes(archive);
        question += " in " + EscapeName(PathFileName(archive));
    }
    question += ':';
    PasswordAnswered = false;
    onPassword.SendText(question);
    if (!PasswordAnswered || !Password)
        return std::nullopt;
    return Password;
}

void TWVUnZip::doCancel(core::TData&, uint16_t)
{
    if (IsExtracting())
        Cancel.Request();
}

bool TWVUnZip::WorkerFree()
{
    if (Listing) {
        SendError(UnZipErrListing);
        return false;
    }
    // A worker whose last value has been taken is only returning: wait for it
    // rather than refuse a request that follows its final progress value at once.
    if (Worker.Running() && HandedOver.load(std::memory_order_acquire))
        Worker.Join();
    // Refused while a worker still reads the archive or hands over its last values.
    if (Worker.Running()) {
        SendError(UnZipErrBusy);
        return false;
    }
    return true;
}

void TWVUnZip::doUnZipAll(core::TData& value, uint16_t)
{
    if (!WorkerFree())
        return;
    StartExtraction(OutDIR.Read(value), TJob{});
}

void TWVUnZip::doUnZipSelected(core::TData& value, uint16_t)
{
    if (!WorkerFree())
        return;
    TJob job;
    job.Kind = TJobKind::ExtractPicked;
    job.Pick = std::make_shared<TEntryPick>(value.ToText());
    if (job.Pick->Empty()) {
        onError.SendText("Nothing extracted: no entry was picked. Pick the files or folders to extract first.");
        return;
    }
    // the value holds the names: the folder comes from OutDIR's link or setting alone
    core::TData none;
    StartExtraction(OutDIR.Read(none), std::move(job));
}

void TWVUnZip::StartExtraction(std::string folder, TJob job)
{
    SlashesToBackslashes(folder); // Windows takes either separator; ours is '\'
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    OutFolder = folder;
    ZipStream->Seek(0);
    // The picked entries are counted by the worker's walk, which sends their number.
    if (job.Kind == TJobKind::ExtractAll) {
        onProgresMax.SendInt(FileCount); // of the last listing, whatever archive is held now
        if (Worker.Running()) {
            SendError(UnZipErrBusy); // a receiver of onProgresMax started one
            return;
        }
    }
    // An archive that fails its test is named with the reason, and no folder is made for it.
    if (!ArchiveReadable())
        return;

    // An empty destination is refused rather than taken as the current folder.
    if (!folder.empty())
        CreateFolderPath(std::string_view(folder).substr(0, folder.size() - 1));
    if (folder.empty() || !keel::FolderExists(folder)) {
        SendError(UnZipErrNoFolder,
                  folder.empty() ? ": no folder was given" : ": " + ShownFolder(folder) + " cannot be made");
        return;
    }
    job.Folder = std::move(folder);
    StartJob(std::move(job));
}

void TWVUnZip::StartJob(TJob job)
{
    Cancel.Clear();
    Extracting.store(true, std::memory_order_release);
    HandedOver.store(false, std::memory_order_release);
    onExtracting.SendInt(1);
    onByteProgresMax.SendInt(ByteProgressScale);
    // the worker's own copy: a password given meanwhile replaces the element's
    job.Password = Password;
    job.ArchiveName = "the archive";
    if (Mode == TUnZipMode::Folder && !ZipName.empty()) {
        std::string archive = ZipName;
        SlashesToBackslashes(archive);
        job.ArchiveName = EscapeName(PathFileName(archive));
    }
    Worker.Start([this, job = std::move(job)](const keel::TStopFlag& stop) mutable {
        RunJob(stop, job);
        if (job.Password)
            ZipWipe(job.Password->data(), job.Password->size());
    });
}

bool TWVUnZip::ArchiveReadable()
{
    TZipRec probe;
    probe.ReturnFolders = true; // an archive of folders only is readable too
    ZipStream->Seek(0);
    const int32_t rc = ZipFirstEntry(ZipStream, probe);
    ZipCloseEntries(probe);
    if (rc != ZipOk)
        onError.SendText(ArchiveFailure(rc));
    return rc == ZipOk;
}

void TWVUnZip::doTest(core::TData&, uint16_t)
{
    if (!WorkerFree())
        return;
    if (!ArchiveReadable())
        return;
    TJob job;
    job.Kind = TJobKind::Test;
    StartJob(std::move(job));
}

void TWVUnZip::doOpenEntry(core::TData& value, uint16_t)
{
    if (!WorkerFree())
        return;
    std::string name = value.ToText();
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    if (name.empty()) {
        onError.SendText("Nothing opened: no entry was named. Pick a file to open first.");
        return;
    }
    if (name.back() == '\\' || name.back() == '/') {
        onError.SendText("Not opened: " + name + " is a folder. Open a file in it.");
        return;
    }
    if (!ArchiveReadable())
        return;
    if (!HavePrivateFolder("Not opened", name))
        return;
    TJob job;
    job.Kind = TJobKind::Open;
    job.Pick = std::make_shared<TEntryPick>(name, false);
    job.Folder = PrivateFolder;
    StartJob(std::move(job));
}

bool TWVUnZip::HavePrivateFolder(std::string_view what, std::string_view name)
{
    if (PrivateFolder.empty())
        PrivateFolder = keel::MakePrivateTempFolder("quillon-open-");
    if (PrivateFolder.empty())
        onError.SendText(std::string(what) + ": " + std::string(name) + ": no private folder could be made in " +
                         ShownFolder(keel::TempPath()) + ". Check that the temporary folder exists and is writable.");
    return !PrivateFolder.empty();
}

std::string TWVUnZip::OutcomeText(const TZipEntry& entry, const TEntryOutcome& outcome)
{
    std::string reason;
    const int32_t code = ElementCode(entry, outcome, reason);
    std::string name = entry.Name;
    SlashesToBackslashes(name);
    return EntryFailureText(code, name, reason);
}

void TWVUnZip::doAnswer(core::TData& value, uint16_t)
{
    static const struct {
        std::string_view Text;
        TAnswer Answer;
    } answers[] = {
        {"Replace", TAnswer::Yes}, {"Keep", TAnswer::No}, {"Replace all", TAnswer::All}, {"Keep all", TAnswer::None}};
    const std::string text = value.ToText();
    for (const auto& a : answers)
        if (text == a.Text)
            Answer = a.Answer;
}

TAnswer TWVUnZip::AskReplace(const TZipEntry& entry)
{
    if (!onAsk.IsLinked())
        return TAnswer::No;
    Answer.reset();
    onAsk.SendText("\"" + EscapeName(entry.Name) + "\" already exists in " + ShownFolder(OutFolder) + ". Replace it?");
    const TAnswer answer = Answer.value_or(TAnswer::No); // no answer keeps the file
    Answer.reset();
    return answer;
}

void TWVUnZip::OnWindowThread(const std::function<void()>& call, const keel::TStopFlag& stop)
{
    keel::TApplication* app = keel::TApplication::Instance();
    if (app == nullptr) {
        call();
        return;
    }
    // Waits until the window thread has run it; gives up on a stop request.
    app->SendToUiThread(call, &stop);
}

void TWVUnZip::SendFromWorker(const core::TEvent& event, core::TData value, const keel::TStopFlag& stop)
{
    OnWindowThread([&event, &value] { event.Send(value); }, stop);
}

void TWVUnZip::PostByteProgress(int32_t value)
{
    keel::TApplication* app = keel::TApplication::Instance();
    if (app == nullptr) {
        onByteProgress.SendInt(value);
        return;
    }
    ByteBox->Value.store(value, std::memory_order_relaxed);
    if (ByteBox->Posted.exchange(true, std::memory_order_acq_rel))
        return; // the call on its way takes the latest value
    // Calls run in the order posted: this one comes before the worker's last values.
    app->Post([box = ByteBox] {
        box->Posted.store(false, std::memory_order_release);
        if (box->Owner != nullptr)
            box->Owner->onByteProgress.SendInt(box->Value.load(std::memory_order_relaxed));
    });
}

void TWVUnZip::RunJob(const keel::TStopFlag& stop, const TJob& job)
{
    ZipStream->Seek(0);
    // The worker's own walk (Entry belongs to the window thread), folder entries
    // included; a walk that ends on anything but the end of the directory (a
    // damaged header) has not reached every entry.
    std::vector<TZipEntry> entries;
    TZipRec rec;
    rec.ReturnFolders = true;
    int32_t walk = ZipFirstEntry(ZipStream, rec);
    for (; walk == ZipOk && !stop.Requested() && !Cancel.Requested(); walk = ZipNextEntry(rec))
        if (!job.Pick || job.Pick->Takes(rec.Entry))
            entries.push_back(std::move(rec.Entry));
    ZipCloseEntries(rec);
    std::vector<const TZipEntry*> order;
    order.reserve(entries.size());
    int64_t total = 0;
    int32_t files = 0;
    for (const TZipEntry& e : entries) {
        order.push_back(&e);
        total = AddSizes(total, e.IsFolder() ? 0 : e.Size);
        files += e.IsFolder() ? 0 : 1;
    }
    if (job.Kind != TJobKind::ExtractAll)
        SendFromWorker(onProgresMax, core::TData::FromInt(files), stop);

    // The extractor writes through one destination: no link in it is followed, a
    // file appears under its name only when complete and checked, and times,
    // permissions, links inside the folder and empty folders are restored. An
    // entry that fails is counted and the next one goes on; a file already at an
    // entry's path is kept unless the receiver of onAsk says to replace it.
    int32_t written = 0;
    int32_t failed = 0;
    int32_t kept = 0;
    std::string firstFailure;
    int64_t done = 0;
    int32_t shown = 0; // thousandths of the bytes last sent
    TExtractOptions options;
    options.KeepGoing = true;
    options.Overwrite = onAsk.IsLinked() ? TOverwrite::Ask : TOverwrite::Keep;
    std::string opened; // the Open job's file, in the system's form
    if (job.Kind == TJobKind::Open) {
        // the file of an earlier open is replaced; a copy to look at needs no
        // permission bits of the archive's, and a link there would lead elsewhere
        options.Overwrite = TOverwrite::Replace;
        options.RestoreModes = false;
        options.RestoreLinks = false;
    }
    options.Stop = &Cancel;
    if (job.Password)
        options.Password = std::string_view(*job.Password);
    options.Ask = [&](const TZipEntry& e) {
        TAnswer answer = TAnswer::No;
        OnWindowThread([&] { answer = AskReplace(e); }, stop);
        return answer;
    };
    // asked on the window thread; the extractor keeps the answer for the entries after it and wipes it
    // A question left unanswered (Cancel) is not put again in this run: the
    // encrypted entries after it fail as that one did.
    bool declined = false;
    options.AskPassword = [&](const TZipEntry& e, int32_t code) -> std::optional<std::string> {
        std::optional<std::string> answer;
        if (onPassword.IsLinked() && !declined)
            OnWindowThread([&] { answer = AskPassword(e.Name, code); }, stop);
        declined = declined || !answer;
        return answer;
    };
    options.OnBytes = [&](int64_t bytes) {
        done = AddSizes(done, bytes);
        const auto now = static_cast<int32_t>(total > 0 ? static_cast<double>(std::min(done, total)) /
                                                              static_cast<double>(total) * ByteProgressScale
                                                        : 0);
        if (now != shown) {
            shown = now;
            PostByteProgress(now);
        }
    };
    if (job.Kind == TJobKind::Test) {
        TestEntries(stop, job, entries, walk, options.OnBytes);
        return;
    }
    options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome& outcome) {
        // kept: unasked, answered "Keep", or nobody answered
        if (outcome.Failure == TExtractFailure::Kept || (outcome.Skipped && !outcome.Failed())) {
            ++kept;
            return;
        }
        if (outcome.Failed()) {
            if (++failed == 1)
                firstFailure = OutcomeText(e, outcome);
            return;
        }
        if (e.IsFolder())
            return; // no file: no progress value
        if (job.Kind == TJobKind::Open) {
            // where the writer put it: its folder parts and name below the folder
            const keel::TRelativePath split = keel::SplitRelativePath(e.Name, keel::WindowsNamesHere);
            std::string path = job.Folder;
            for (const std::string_view part : split.Folders)
                (path += part) += '\\';
            opened = keel::NativePath(path += split.Name);
        }
        ++written;
        SendFromWorker(onProgress, core::TData::FromInt(written), stop);
    };
    const TExtractSummary summary = ExtractEntries(*ZipStream, order, job.Folder, keel::TPathForm::Keel, options);
    if (summary.FolderFailed && ++failed == 1)
        firstFailure = EntryFailureText(ZipErrWrite, {}, ShownFolder(job.Folder) + ": " + summary.FolderReason);
    const bool cancelled = Cancel.Requested() && !stop.Requested();
    if (walk != ZipOk && walk != ZipErrNoEntry && !cancelled && ++failed == 1)
        firstFailure = std::string(UnZipErrorText(ZipErrCentral)) +
                       ": the archive's central directory is damaged; the entries after the first " +
                       std::to_string(entries.size()) + " were not reached";
    Extracting.store(false, std::memory_order_release); // ZipStream is free again

    if (stop.Requested())
        return; // the element is going away: nobody to tell

    if (job.Kind == TJobKind::Open) {
        const std::vector<std::string> notFound = job.Pick->NotFound();
        OnWindowThread(
            [&] {
                if (failed > 0)
                    onError.SendText(firstFailure);
                else if (!notFound.empty() && !cancelled)
                    onError.SendText("Not opened, no file of the archive has this name: " + notFound.front() +
                                     ". List the archive again to see its entries.");
                else if (!opened.empty() && !cancelled)
                    onOpenFile.SendText(opened);
                FinishRun();
            },
            stop);
        return;
    }

    // The end, in words: the failures in the text pane (the first one's text, and
    // how many more), the counts on the status line; picked names that are not in
    // the archive are named on both.
    const std::vector<std::string> notFound =
        job.Pick && !cancelled ? job.Pick->NotFound() : std::vector<std::string>();
    const char* what = job.Kind == TJobKind::ExtractAll ? "UnZipAll" : "Extract";
    std::string note = std::string(what) + (cancelled ? " cancelled: " : ": ");
    note +=
        std::to_string(written) + (written == 1 ? " file written to " : " files written to ") + ShownFolder(job.Folder);
    if (kept > 0)
        note += ", " + std::to_string(kept) + " kept (a file of that name was there)";
    if (failed > 0)
        note += ", " + std::to_string(failed) + " failed";
    if (!notFound.empty())
        note += ", " + std::to_string(notFound.size()) + " not in the archive (" + notFound.front() +
                (notFound.size() > 1 ? ", ...)" : ")");
    note += '.';
    std::string missing;
    if (!notFound.empty()) {
        missing = "Not extracted, no entry of the archive has this name: " + notFound.front();
        if (notFound.size() > 1)
            missing += " (and " + std::to_string(notFound.size() - 1) + " more)";
        missing += ". List the archive again to see its entries.";
    }
    OnWindowThread(
        [&] {
            if (failed > 0)
                onError.SendText(failed == 1 ? firstFailure
                                             : firstFailure + " (and " + std::to_string(failed - 1) + " more)");
            if (!missing.empty())
                onError.SendText(missing);
            ShowPartNote(note);
            FinishRun();
        },
        stop);
}

void TWVUnZip::FinishRun()
{
    onProgress.SendInt(0);
    onByteProgress.SendInt(0);
    onExtracting.SendInt(0);
    // After the last value has been taken, the worker only returns (see WorkerFree).
    HandedOver.store(true, std::memory_order_release);
    if (PendingLoad) {
        core::TData name = core::TData::FromText(std::move(*PendingLoad));
        PendingLoad.reset();
        doLoadZip(name, 0);
    }
}

void TWVUnZip::TestEntries(const keel::TStopFlag& stop, const TJob& job, const std::vector<TZipEntry>& entries,
                           int32_t walk, const std::function<void(int64_t)>& onBytes)
{
    // The password asked for one entry serves the entries after it; a question left
    // unanswered is not put again in this run.
    std::optional<std::string> password = job.Password;
    bool declined = false;
    int32_t files = 0;
    int32_t tested = 0;
    std::vector<std::string> failures;
    for (const TZipEntry& e : entries)
        files += e.IsFolder() ? 0 : 1;
    for (const TZipEntry& e : entries) {
        if (e.IsFolder())
            continue; // the extractor makes folders; their data are no file
        if (Cancel.Requested() || stop.Requested())
            break;
        TCheckSink sink(Cancel, onBytes);
        int32_t rc = ZipOk;
        for (int asked = 0;; ++asked) {
            TDecodeOptions options;
            if (password)
                options.Password = std::string_view(*password);
            rc = ZipExtractEntry(ZipStream, &sink, e, options);
            if ((rc != ZipErrEncrypted && rc != ZipErrPassword) || asked == PasswordAsks || declined ||
                !onPassword.IsLinked())
                break;
            std::optional<std::string> answer;
            OnWindowThread([&] { answer = AskPassword(e.Name, rc); }, stop);
            if (!answer) {
                declined = true;
                break;
            }
            if (password)
                ZipWipe(password->data(), password->size());
            password = std::move(answer);
        }
        if (Cancel.Requested() || stop.Requested())
            break; // the entry cut short by the cancel is no failure of its own
        ++tested;
        if (rc != ZipOk) {
            std::string name = e.Name;
            SlashesToBackslashes(name);
            failures.push_back(EscapeName(name) + ": " + TestReason(rc, e));
        }
        SendFromWorker(onProgress, core::TData::FromInt(tested), stop);
    }
    if (password)
        ZipWipe(password->data(), password->size());
    const bool cancelled = Cancel.Requested() && !stop.Requested();
    Extracting.store(false, std::memory_order_release); // ZipStream is free again
    if (stop.Requested())
        return;

    const std::string ofFiles = std::to_string(files) + (files == 1 ? " entry" : " entries");
    const bool damaged = walk != ZipOk && walk != ZipErrNoEntry && !cancelled;
    std::string text;
    if (cancelled)
        text = "Test cancelled after " + std::to_string(tested) + " of " + ofFiles + ".";
    else if (failures.empty() && !damaged)
        text = "No errors: " + ofFiles + " of " + job.ArchiveName + " tested.";
    else
        text = std::to_string(failures.size()) + " of " + ofFiles + " of " + job.ArchiveName + " failed:";
    for (const std::string& failure : failures)
        text += "\r\n" + failure;
    if (damaged)
        text += "\r\nThe archive's central directory is damaged: the entries after the first " +
                std::to_string(entries.size()) + " were not reached and not tested.";
    OnWindowThread(
        [&] {
            onTestResult.SendText(text);
            FinishRun();
        },
        stop);
}
