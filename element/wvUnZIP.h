// TWVUnZip, the UnZip element: holds one archive as a stream, lists it (names,
// detail lines, folders, summary), extracts one entry into a memory stream or
// every entry into a folder on a worker thread, and reports failures as texts.
#pragma once
#include "EntryPick.h"
#include "ExtractToFile.h"
#include "Extractor.h"
#include "KeelUnzip.h"
#include "core/Points.h"
#include "core/Rows.h"
#include "keel/StringList.h"
#include "keel/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

// Where doLoadZip takes the archive from.
enum class TUnZipMode : uint8_t {
    Stream = 0, // a stream
    Folder = 1, // a file name; the file is opened for reading
};

// The element's own failures, beside the decoder's result codes (ZipResult.h).
constexpr int32_t UnZipErrMissing = -500;    // doLoadZip in Stream mode got no stream
constexpr int32_t UnZipErrNoFolder = -501;   // the destination folder is empty or cannot be created
constexpr int32_t UnZipErrBusy = -502;       // a request while the extraction worker runs
constexpr int32_t UnZipErrListing = -503;    // a request while a listing lets messages through
constexpr int32_t UnZipErrUnsafePath = -504; // an entry name that would land outside the destination

// The most bytes doUnZipFile puts into the memory stream it sends: pages of text
// for a text pane, and a cost of milliseconds for an entry of any size.
constexpr int64_t DefaultMaxStreamSize = int64_t{1} << 20;

// The scale of onByteProgress: thousandths of the bytes.
constexpr int32_t ByteProgressScale = 1000;

// The fixed text of a result code; empty for a code without one. The one place
// where the element's failure texts live.
std::string_view UnZipErrorText(int32_t code);

class TWVUnZip : public core::TElement {
public:
    TWVUnZip();
    // Stops a running extraction (between entries, or inside an entry at its next
    // output flush), waits for it and removes the file it had begun.
    ~TWVUnZip() override;

    // ---- settings -----------------------------------------------------------------------------
    TUnZipMode Mode = TUnZipMode::Stream;
    // Setting and data point in one member each: the archive file name (Folder mode),
    // the entry name of doUnZipFile and the destination folder of doUnZipAll.
    core::TTextInput ZIPFile;
    core::TTextInput FileName;
    core::TTextInput OutDIR;
    // The Stream setting: an archive held from the start, owned by the element from
    // now on. It becomes ZipStream, and when it is larger than 100 bytes the start
    // list loads it (doLoadZip without a value).
    void SetStream(std::unique_ptr<keel::TStream> stream);
    // The most bytes of an entry that doUnZipFile decodes into memory. A longer entry
    // is decoded no further: its first MaxStreamSize bytes are sent on onStream, and
    // onStatusInfo says that only they are shown. Below 0 counts as 0.
    int64_t MaxStreamSize = DefaultMaxStreamSize;

    // ---- method points (the index of a link is ignored) -----------------------------------------
    // Extracts the entry named by FileName into a memory stream and sends it on
    // onStream; no more than MaxStreamSize bytes of it.
    void doUnZipFile(core::TData& value, uint16_t index);
    // Extracts every entry below OutDIR on the worker thread. An entry that fails is
    // reported and the others are written; files already there are kept unless the
    // receiver of onAsk answers to replace them.
    void doUnZipAll(core::TData& value, uint16_t index);
    // Takes an archive (Mode says from where), tests it and lists it. During an
    // extraction a file name (Folder mode) is taken when the extraction ends.
    void doLoadZip(core::TData& value, uint16_t index);
    // Stops a running extraction at its next buffer; the entry being written leaves
    // no file. No effect when none runs.
    void doCancel(core::TData& value, uint16_t index);
    // Takes the password of the archive's encrypted entries: a text, the bytes as
    // typed. It serves every entry of the archive held and is forgotten (wiped)
    // when another archive is taken.
    void doPassword(core::TData& value, uint16_t index);
    // Extracts the entries named by the value below OutDIR on the worker thread, as
    // doUnZipAll extracts all of them: names one per line as the listing shows them;
    // a name ending in a separator picks that folder and everything below it. Names
    // that match no entry are reported at the end.
    void doUnZipSelected(core::TData& value, uint16_t index);
    // Answers onAsk while it lasts: "Replace", "Keep", "Replace all" or "Keep all".
    void doAnswer(core::TData& value, uint16_t index);
    // Sends on onProperties the properties of the entries named by the value (names
    // one per line, as listed), one "Label: value" line each: every property of one
    // entry, the totals of several or of a folder, those of the archive when the
    // value is empty.
    void doProperties(core::TData& value, uint16_t index);
    // Tests every entry of the archive held on the worker thread: decodes it and
    // checks its CRC, writes nothing. Progress and Cancel as in doUnZipAll, a
    // password asked as there; at the end onTestResult says what was found.
    void doTest(core::TData& value, uint16_t index);
    // Extracts the entry named by the value (one name, as listed) on the worker into
    // the element's private temporary folder, progress and Cancel as in doUnZipAll,
    // and sends the written file's full path on onOpenFile. A file left there by an
    // earlier open is replaced; the folder goes with the element.
    void doOpenEntry(core::TData& value, uint16_t index);
    // Extracts the entries named by the value (names one per line, as listed; a
    // folder's name picks everything below it) at once, on this thread, into a
    // fresh folder inside the private temporary folder, and sends on onDragFiles
    // what the names became there: for a list that lets the user drag entries out
    // as files. An entry that fails (a damaged one, a wrong password) is left out
    // and reported on onError; the password known serves, none is asked for.
    void doDragEntries(core::TData& value, uint16_t index);

    // ---- event points ---------------------------------------------------------------------------
    // The extracted entry's memory stream, alive while the event lasts. An empty one
    // when a listing starts and before the failure text of an entry, so that a
    // viewer never goes on showing what it showed before.
    core::TEvent onStream;
    // The whole size in bytes of the entry that doUnZipFile shows, sent just before
    // its stream on onStream: a viewer given a shorter stream knows it holds only
    // the start (MaxStreamSize).
    core::TEvent onEntrySize;
    // The entry names: rows shared with onAllInfo's (the name column of the detail
    // lines); as text, each followed by CR LF.
    core::TEvent onLoadZIP;
    core::TEvent onError; // a failure text
    // Files written (or tested) so far by a worker run; 0 when it ends.
    core::TEvent onProgress;
    // FileCount, when doUnZipAll starts; for doUnZipSelected, doTest and doOpenEntry
    // the files picked, once the worker has walked the directory.
    core::TEvent onProgresMax;
    core::TEvent onStateMarquee; // 1 when a listing starts, 0 when it ends
    // The detail lines as rows (FormatEntryLine); as text, each followed by CR LF.
    core::TEvent onAllInfo;
    // The summary line. After doUnZipFile sent only the start of an entry, or after
    // an extraction or a listing cut short, the same line led by a note that says so;
    // the next entry shown brings the plain line back.
    core::TEvent onStatusInfo;
    core::TEvent onByteProgresMax; // ByteProgressScale, when doUnZipAll starts
    core::TEvent onByteProgress;   // thousandths of the bytes written by doUnZipAll; 0 when it ends
    core::TEvent onExtracting;     // 1 when doUnZipAll's worker starts, 0 once it has sent its last value
    // Asks for a password: an encrypted entry is to be shown or extracted and no
    // password is known, or the one known is wrong. The text is the question
    // ("Password for secret.txt in a.zip:"). A receiver answers through doPassword
    // while the event lasts (a dialog); no answer lets the entry fail. Asked at
    // most three times for one entry.
    core::TEvent onPassword;
    // Asks whether to replace a file that is already where an entry goes (doUnZipAll,
    // doUnZipSelected), on the window thread: the text is the question. A receiver
    // answers through doAnswer while the event lasts; no answer keeps the file, and
    // the end report counts it as kept. Unlinked, every such file is kept unasked.
    core::TEvent onAsk;
    core::TEvent onProperties; // the text of doProperties
    // The end of doTest, for a result dialog: a summary line ("No errors: 12 entries
    // of a.zip tested.", "3 of 12 entries of a.zip failed:", "Test cancelled after
    // 5 of 12 entries."), then one line per failed entry: its name as listed, ": ",
    // and what is wrong with it.
    core::TEvent onTestResult;
    // The full path of the file that doOpenEntry wrote, in the system's form: for
    // the program to hand to the system's default application.
    core::TEvent onOpenFile;
    // The answer of doDragEntries, always sent: rows of full paths in the system's
    // form, one for each name that gave a file or folder, in archive order; no rows
    // when none did (a worker runs, nothing could be written).
    core::TEvent onDragFiles;

    // ---- data points ----------------------------------------------------------------------------
    core::TDataPoint Stream; // the archive for doLoadZip in Stream mode

    // ---- state (read only for others) -----------------------------------------------------------
    // The archive held: the initial empty memory stream, a file opened in Folder mode,
    // the Stream setting's stream, or a stream lent by a request or the Stream data
    // point (the lender keeps it alive while the element holds it). Nothing may move
    // it while an extraction runs.
    keel::TStream* ZipStream = nullptr;
    TZipRec Entry;                // cursor of the listing and of the first-entry tests
    int32_t FileCount = 0;        // file entries of the last listing (a folder entry holding data is none)
    int32_t FolderCount = 0;      // distinct folders of the last listing
    keel::TStringList FolderList; // those folders, in order of first appearance
    int64_t AllSize = 0;          // sum of the listed uncompressed sizes; stops at INT64_MAX, never wraps
    int64_t AllCompressSize = 0;  // sum of the listed compressed sizes; stops at INT64_MAX, never wraps
    int32_t Ratio = 0;            // percent saved over the archive, set with the summary
    std::string StatusText;       // the last summary line
    std::string ZipName;          // the archive file name last taken in Folder mode
    std::string OutFolder;        // destination of the last doUnZipAll, ending in '\'

    // True while the extraction worker reads ZipStream. Any thread.
    bool IsExtracting() const { return Extracting.load(std::memory_order_acquire); }
    // True from the start of an extraction until its worker has handed over its last
    // value (onProgress 0, which waits for the window thread when there is an
    // application object). Any thread.
    bool IsWorkerRunning() const { return Worker.Running(); }

private:
    std::unique_ptr<keel::TStream> OwnedStream;   // the initial stream or a file opened in Folder mode
    std::unique_ptr<keel::TStream> SettingStream; // the Stream setting's stream
    bool StartLoadRegistered = false;
    bool Listing = false;                   // a listing runs (it lets messages through)
    bool PartShown = false;                 // onStatusInfo carries a note before the summary
    bool ArchiveOpened = true;              // the file of the archive held could be opened
    bool ArchiveGiven = false;              // an archive was given (doLoadZip or the Stream setting)
    std::optional<std::string> PendingLoad; // a file name that came during an extraction, loaded at its end
    std::optional<std::string> Password;    // the archive's password (doPassword); window thread only
    bool PasswordAnswered = false;          // doPassword came while onPassword lasted
    keel::TStopFlag Cancel;                 // doCancel's request to the worker
    // The byte progress on its way to the window thread: the worker never waits for
    // it. The latest value wins; one call at a time is posted. Owner is cleared by
    // the destructor (both on the window thread), so a late call reaches nobody.
    struct TByteProgressBox {
        std::atomic<int32_t> Value{0};
        std::atomic<bool> Posted{false};
        TWVUnZip* Owner = nullptr;
    };
    std::shared_ptr<TByteProgressBox> ByteBox = std::make_shared<TByteProgressBox>();
    std::unordered_set<std::string> FolderSet; // FolderList's items, for a quick lookup
    std::optional<TAnswer> Answer;             // doAnswer's, while onAsk lasts; window thread only
    // doOpenEntry's folder, made at the first open, ending in '\'; removed with
    // everything in it by the destructor.
    std::string PrivateFolder;
    int32_t Drags = 0; // doDragEntries's folders made so far
    keel::TThread Worker;
    std::atomic<bool> Extracting{false};
    // Set once the receivers have taken the worker's last value: the worker then
    // only returns, so joining it cannot wait for the window thread.
    std::atomic<bool> HandedOver{false};

    // Sends the text of code (followed by detail, if any) on onError.
    void SendError(int32_t code, std::string_view detail = {});
    // The words of a failed first-entry test of the archive held: what the file is.
    std::string ArchiveFailure(int32_t code);
    // Empties the listing's lists, counts and totals.
    void ResetListing();
    // Receivers clear what they show (lists, summary, viewer).
    void ClearShown();
    // Sends an empty stream on onStream: viewers clear what they show.
    void ClearViewer();
    // Wipes the password known: another archive is taken, or the element goes.
    void ForgetPassword();
    // Asks through onPassword for the password of the entry that failed with `code`
    // (ZipErrEncrypted: none known; ZipErrPassword: a wrong one): the answer, or
    // nothing when no receiver answered. Window thread.
    std::optional<std::string> AskPassword(std::string_view entryName, int32_t code);
    // Refuses a request while the worker reads ZipStream or a listing runs: true
    // when it was refused (and the reason sent).
    bool RefuseWhileBusy();
    // Holds stream as ZipStream; releases the file stream owned before unless it is that stream.
    void HoldArchive(keel::TStream* stream);
    // The stream input of doLoadZip in Stream mode; nullptr when there is none.
    keel::TStream* ReadStreamInput(core::TData& request);
    // Sends the summary line on onStatusInfo led by `note`; an empty note sends the
    // plain line, and only when the last one sent had a note.
    void ShowPartNote(std::string_view note);
    // Walks the directory: counts, folders, and one detail line per file entry in
    // `rows` (the names are their last column). Lets messages through every few
    // milliseconds on the window thread.
    // Returns the walk's last code: ZipErrNoEntry at the end of the directory.
    int32_t ListArchive(core::TArenaRows& rows);
    void StartLoad();

    // What a worker run does with the entries it walks.
    enum class TJobKind : uint8_t {
        ExtractAll,    // writes every entry below Folder
        ExtractPicked, // writes the picked entries below Folder
        Test,          // decodes every entry and checks it, writes nothing
        Open,          // writes the picked entry into the private folder, replacing
    };
    struct TJob {
        TJobKind Kind = TJobKind::ExtractAll;
        std::shared_ptr<TEntryPick> Pick;    // the entries picked; null: every one
        std::optional<std::string> Password; // the archive's, as known when the run began
        std::string Folder;                  // the destination, ending in '\'
        std::string ArchiveName;             // the archive as a report names it
    };
    // True when no listing runs and no worker reads the archive (else the reason is sent).
    bool WorkerFree();
    // The held archive's first entry can be read; else onError names the reason.
    bool ArchiveReadable();
    // doUnZipAll and doUnZipSelected: checks the archive and the destination and
    // starts the worker on job.
    void StartExtraction(std::string folder, TJob job);
    // Starts the worker on job; the checks are done.
    void StartJob(TJob job);
    // Makes the private folder unless it is there; false (and `what` reported, as in
    // "Not opened") when none can be made.
    bool HavePrivateFolder(std::string_view what, std::string_view name);
    // The report of an entry that the extractor did not write: what failed, its
    // name as listed and why.
    static std::string OutcomeText(const TZipEntry& entry, const TEntryOutcome& outcome);
    // Asks through onAsk whether to replace what is at an entry's path. Window thread.
    TAnswer AskReplace(const TZipEntry& entry);

    // ---- worker thread ----
    // Walks the directory, keeps the entries that job picks, writes or tests them
    // and tells the end.
    void RunJob(const keel::TStopFlag& stop, const TJob& job);
    // The Test job on the entries walked; `walk`: the walk's last code.
    void TestEntries(const keel::TStopFlag& stop, const TJob& job, const std::vector<TZipEntry>& entries, int32_t walk,
                     const std::function<void(int64_t)>& onBytes);
    // The last values of a run, on the window thread: progress back to 0, the
    // worker's end, an archive picked meanwhile loaded.
    void FinishRun();
    // Runs call on the window thread when there is an application object (the worker
    // waits until it has run; a stop request gives up), else on this thread.
    void OnWindowThread(const std::function<void()>& call, const keel::TStopFlag& stop);
    // Sends value on event through OnWindowThread.
    void SendFromWorker(const core::TEvent& event, core::TData value, const keel::TStopFlag& stop);
    // Hands the byte progress to the window thread without waiting for it.
    void PostByteProgress(int32_t value);
};
