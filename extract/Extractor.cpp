// Writing entries below a folder: where each lands, what is at its path, the
// file or link or folder itself, and folder times last. Entries are written on
// several threads when their order cannot change the result; outcomes are handed
// on in archive order either way.
#include "Extractor.h"

#include "Parallel.h"
#include "ZipCrypto.h"
#include "keel/SafeFile.h"
#include "keel/SafePath.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <unordered_map>

namespace {

constexpr int64_t LinkTargetLimit = 4096; // longer "targets" are written as files

// Passes the decoder's bytes on to a file and counts them: straight to the
// OnBytes callback when the work runs on the calling thread, else to a counter
// that the calling thread reads.
class TCountedStream final : public keel::TStream {
public:
    TCountedStream(keel::TStream& out, const std::function<void(int64_t)>* direct, std::atomic<int64_t>& shared)
        : Out(out), Direct(direct), Shared(shared)
    {
    }
    int64_t Size() override { return Written; }
    int64_t Seek(int64_t) override { return Written; }
    int64_t Position() override { return Written; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        const int32_t written = Out.Write(buffer, count);
        Written += written;
        if (Direct != nullptr) {
            if (*Direct)
                (*Direct)(written);
        } else {
            Shared.fetch_add(written, std::memory_order_relaxed);
        }
        return written;
    }

private:
    keel::TStream& Out;
    const std::function<void(int64_t)>* Direct;
    std::atomic<int64_t>& Shared;
    int64_t Written = 0;
};

// Takes the decoder's bytes without writing them anywhere: all of them (a folder
// entry's data, checked and dropped), or at most `limit` kept in Bytes (a link's
// target). Nothing once a stop is requested, so the decoder stops at its next write.
class TMemorySink final : public keel::TStream {
public:
    TMemorySink(bool keep, int64_t limit, const keel::TStopFlag* stop) : Keep(keep), Limit(limit), Stop(stop) {}
    std::string Bytes;

    int64_t Size() override { return Taken; }
    int64_t Seek(int64_t) override { return Taken; }
    int64_t Position() override { return Taken; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0 || (Stop != nullptr && Stop->Requested()) || Taken + count > Limit)
            return 0;
        if (Keep)
            Bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        Taken += count;
        return count;
    }

private:
    bool Keep;
    int64_t Limit;
    const keel::TStopFlag* Stop;
    int64_t Taken = 0;
};

// The entry's path below the destination as the writer takes it: the name
// without its trailing separators (the writer splits on '/' itself).
std::string WriterPath(std::string_view name)
{
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return std::string(name);
}

// Where an entry lands below the destination, decided by the writer's own rules
// on the path it will be given: its folder parts and name (empty and "." parts
// dropped), or why it lands nowhere.
keel::TRelativePath EntryPlace(const TZipEntry& e, const std::string& writerPath)
{
    return keel::SplitRelativePath(writerPath, keel::WindowsNamesHere, e.IsFolder());
}

// Name parts as the file system compares them: Windows ignores the case of letters.
struct TPartKey {
    uint32_t Parent; // node of the folder above, 0 for the destination
    std::string_view Part;
};

char FoldCase(char c)
{
    return keel::WindowsNamesHere && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct TPartHash {
    size_t operator()(const TPartKey& k) const noexcept
    {
        uint64_t h = 14695981039346656037ull ^ k.Parent;
        for (const char c : k.Part)
            h = (h ^ static_cast<unsigned char>(FoldCase(c))) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

struct TPartEqual {
    bool operator()(const TPartKey& a, const TPartKey& b) const noexcept
    {
        return a.Parent == b.Parent && a.Part.size() == b.Part.size() &&
               std::equal(a.Part.begin(), a.Part.end(), b.Part.begin(),
                          [](char x, char y) { return FoldCase(x) == FoldCase(y); });
    }
};

// True when the entries can be written in any order, on any number of threads,
// with the result of writing them in archive order: no two land on one path, no
// entry's folder is another entry's file, and there are no links (a link made
// early would change where a later path leads). Paths are compared as the writer
// resolves them ("a/./b" is "a/b"), part by part in a tree of the parts seen, so
// time and memory grow with the total length of the names.
bool OrderFree(const std::vector<const TZipEntry*>& entries, bool links)
{
    struct TNode {
        bool File = false;
        bool Folder = false;
    };
    std::vector<TNode> nodes(1); // 0: the destination
    std::unordered_map<TPartKey, uint32_t, TPartHash, TPartEqual> tree;
    std::vector<std::string> paths(entries.size()); // the parts' bytes, alive as long as the tree
    const auto child = [&](uint32_t parent, std::string_view part) {
        const auto [at, added] = tree.try_emplace(TPartKey{parent, part}, static_cast<uint32_t>(nodes.size()));
        if (added)
            nodes.emplace_back();
        return at->second;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const TZipEntry& e = *entries[i];
        if (links && e.IsSymlink())
            return false;
        paths[i] = WriterPath(e.Name);
        const keel::TRelativePath split = EntryPlace(e, paths[i]);
        if (!split.Refusal.empty())
            continue; // written nowhere
        uint32_t node = 0;
        for (const std::string_view folder : split.Folders) {
            node = child(node, folder);
            if (nodes[node].File)
                return false;
            nodes[node].Folder = true;
        }
        if (e.IsFolder())
            continue;
        node = child(node, split.Name);
        if (nodes[node].File || nodes[node].Folder)
            return false;
        nodes[node].File = true;
    }
    return true;
}

// True when the folder exists and holds something.
bool HoldsAnything(const std::string& folder, keel::TPathForm form)
{
    std::error_code ec;
    return std::filesystem::directory_iterator(keel::FileSystemPath(keel::NativePath(folder, form)), ec) !=
           std::filesystem::directory_iterator();
}

class TRun {
public:
    TRun(const TExtractOptions& options, bool mayExist)
        : Options(options), Overwrite(options.Overwrite), MayExist(mayExist), Password(options.Password)
    {
    }
    ~TRun() { ZipWipe(Asked.data(), Asked.size()); }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    // A folder made, with the time it gets at the end.
    struct TFolder {
        const TZipEntry* Entry;
        int64_t ModTime;
    };

    // Writes one entry, reading the archive through `in` and writing through
    // `dest`. `direct`: on the calling thread (the only one that may ask).
    TEntryOutcome Extract(const TZipEntry& e, keel::TStream& in, keel::TDestination& dest, bool direct,
                          std::vector<TFolder>* folders)
    {
        TEntryOutcome out;
        TWork work{e, in, dest, direct, out, WriterPath(e.Name), 0};
        const keel::TRelativePath split = EntryPlace(e, work.Path);
        if (split.Escapes)
            return Fail(out, TExtractFailure::Outside);
        if (!split.Refusal.empty())
            return Fail(out, TExtractFailure::Refused, split.Refusal);
        work.Depth = split.Folders.size();
        if (e.IsFolder()) {
            ExtractFolder(work, folders);
            return out;
        }
        // Something at the path is asked about before the entry is decoded; without
        // a question, the writer keeps what is there unless it may replace it.
        bool replace = Overwrite == TOverwrite::Replace;
        if (Overwrite == TOverwrite::Ask || (MayExist && Overwrite != TOverwrite::Replace)) {
            const keel::TPathKind kind = dest.Lookup(work.Path);
            if (kind == keel::TPathKind::Folder)
                return Fail(out, TExtractFailure::FolderInWay);
            if (kind != keel::TPathKind::Missing) {
                if (!MayReplace(work))
                    return out;
                replace = true;
            }
        }
        if (Options.RestoreLinks && e.IsSymlink() && e.Size <= LinkTargetLimit)
            ExtractLink(work, replace);
        else
            ExtractFile(work, replace, Options.RestoreModes && !e.IsSymlink() ? e.UnixMode() : 0);
        return out;
    }

    // Folder modes and times last, innermost first: files written into a folder
    // change its time, and a folder without write permission would take no files.
    void FinishFolders(const std::vector<TFolder>& folders, keel::TDestination& dest) const
    {
        for (auto f = folders.rbegin(); f != folders.rend(); ++f)
            dest.SetFolderAttributes(WriterPath(f->Entry->Name), Options.RestoreModes ? f->Entry->UnixMode() : 0,
                                     f->ModTime);
    }

    // The bytes written by workers off the calling thread.
    std::atomic<int64_t> SharedBytes{0};

private:
    struct TWork {
        const TZipEntry& Entry;
        keel::TStream& In;
        keel::TDestination& Dest;
        bool Direct;
        TEntryOutcome& Out;
        std::string Path;
        size_t Depth; // folders above the entry, below the destination
    };

    const TExtractOptions& Options;
    TOverwrite Overwrite; // changes only on the asking thread, in a serial run
    bool MayExist;        // the folder held something when the run began
    // The password in use: the caller's, or the one last given to AskPassword (in
    // Asked), which changes only in a serial run.
    std::optional<std::string_view> Password;
    std::string Asked;

    // Decodes the entry into `out`; an entry whose password is missing or wrong is
    // asked for (on the calling thread) and tried again: the decoder checks the
    // password before it writes a byte.
    int32_t Decode(TWork& w, keel::TStream& out)
    {
        TDecodeOptions decode;
        decode.Password = Password;
        int32_t rc = ZipExtractEntry(&w.In, &out, w.Entry, decode);
        for (int asks = 0;
             asks < PasswordAsks && (rc == ZipErrEncrypted || rc == ZipErrPassword) && w.Direct && Options.AskPassword;
             ++asks) {
            std::optional<std::string> given = Options.AskPassword(w.Entry, rc);
            if (!given)
                break;
            ZipWipe(Asked.data(), Asked.size());
            Asked.swap(*given);
            ZipWipe(given->data(), given->size());
            Password = decode.Password = Asked;
            rc = ZipExtractEntry(&w.In, &out, w.Entry, decode);
        }
        return rc;
    }

    static TEntryOutcome& Fail(TEntryOutcome& out, TExtractFailure failure, std::string reason = {})
    {
        out.Failure = failure;
        out.Reason = std::move(reason);
        return out;
    }

    static void FailData(TEntryOutcome& out, int32_t code)
    {
        out.Failure = TExtractFailure::Data;
        out.Code = code;
    }

    int64_t ModTime(const TZipEntry& e) const { return Options.RestoreTimes ? ZipEntryModTime(e) : keel::SystemTime; }

    void ExtractFolder(TWork& w, std::vector<TFolder>* folders)
    {
        const TZipEntry& e = w.Entry;
        const bool data = e.Size != 0 || e.CompressSize != 0;
        if (!data && !Options.MakeFolders)
            return;
        // a folder entry that holds data: the data are checked, as any entry's, and
        // nothing is made of a damaged one
        if (data) {
            TMemorySink sink(false, INT64_MAX, Options.Stop);
            if (const int32_t rc = Decode(w, sink); rc != ZipOk)
                return FailData(w.Out, rc);
        }
        std::string reason;
        switch (w.Dest.MakeFolders(w.Path, reason)) {
        case keel::TWriteStatus::Ok:
            if (folders != nullptr)
                folders->push_back({&e, ModTime(e)});
            return;
        case keel::TWriteStatus::Refused:
            Fail(w.Out, TExtractFailure::Refused, reason);
            return;
        default:
            Fail(w.Out, TExtractFailure::Write, reason);
            return;
        }
    }

    bool MayReplace(TWork& w)
    {
        switch (Overwrite) {
        case TOverwrite::Replace:
            return true;
        case TOverwrite::Skip:
            w.Out.Skipped = true;
            return false;
        case TOverwrite::Keep:
            Fail(w.Out, TExtractFailure::Kept);
            return false;
        case TOverwrite::Ask:
            break;
        }
        const TAnswer answer = Options.Ask ? Options.Ask(w.Entry) : TAnswer::None;
        if (answer == TAnswer::All)
            Overwrite = TOverwrite::Replace;
        if (answer == TAnswer::None)
            Overwrite = TOverwrite::Skip;
        const bool yes = answer == TAnswer::Yes || answer == TAnswer::All;
        w.Out.Skipped = !yes;
        return yes;
    }

    // After the writer kept or could not replace what is at the path: why.
    void ReportNotPlaced(TWork& w, keel::TWriteStatus status, const std::string& reason)
    {
        if (w.Dest.Lookup(w.Path) == keel::TPathKind::Folder)
            return (void)Fail(w.Out, TExtractFailure::FolderInWay);
        if (status == keel::TWriteStatus::Refused)
            return (void)Fail(w.Out, TExtractFailure::Refused, reason);
        if (status != keel::TWriteStatus::Exists)
            return (void)Fail(w.Out, TExtractFailure::Write, reason);
        if (Overwrite == TOverwrite::Keep || Overwrite == TOverwrite::Ask) // it appeared after the look
            Fail(w.Out, TExtractFailure::Kept);
        else
            w.Out.Skipped = true;
    }

    void ExtractFile(TWork& w, bool replace, uint32_t mode)
    {
        keel::TSafeFile file(w.Dest, w.Path, Options.Stop);
        if (file.Status() != keel::TWriteStatus::Ok)
            return ReportNotPlaced(w, file.Status(), file.Reason());
        TCountedStream out(file, w.Direct ? &Options.OnBytes : nullptr, SharedBytes);
        const int32_t rc = Decode(w, out);
        if (file.Status() != keel::TWriteStatus::Ok)
            return ReportNotPlaced(w, file.Status(), file.Reason());
        if (rc != ZipOk)
            return FailData(w.Out, rc);
        file.SetAttributes(mode, ModTime(w.Entry));
        if (!file.Commit(replace))
            ReportNotPlaced(w, file.Status(), file.Reason());
    }

    void ExtractLink(TWork& w, bool replace)
    {
        TMemorySink target(true, LinkTargetLimit, Options.Stop);
        if (const int32_t rc = Decode(w, target); rc != ZipOk)
            return FailData(w.Out, rc);
        w.Out.Link = TLinkFallback::LeavesFolder;
        w.Out.LinkTarget = target.Bytes;
        if (LinkStaysInside(w.Depth, target.Bytes)) {
            std::string reason;
            const keel::TWriteStatus status = w.Dest.MakeLink(w.Path, target.Bytes, ModTime(w.Entry), replace, reason);
            if (status == keel::TWriteStatus::Ok) {
                w.Out.Link = TLinkFallback::None;
                w.Out.LinkTarget.clear();
                return;
            }
            if (status != keel::TWriteStatus::Refused) { // Windows makes no links: a file then
                w.Out.Link = TLinkFallback::None;
                return ReportNotPlaced(w, status, reason);
            }
            w.Out.Link = TLinkFallback::NoLinks;
            w.Out.Reason = reason;
        }
        ExtractFile(w, replace, 0);
    }
};

} // namespace

bool LinkStaysInside(size_t depth, std::string_view target)
{
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos ||
        target.find('\\') != std::string_view::npos || target.find(':') != std::string_view::npos)
        return false;
    bool climbing = true;
    for (size_t start = 0; start <= target.size();) {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!climbing || depth == 0)
                return false;
            --depth;
        } else {
            climbing = false;
        }
    }
    return true;
}

TExtractSummary ExtractEntries(keel::TStream& in, const std::vector<const TZipEntry*>& entries,
                               const std::string& folder, keel::TPathForm form, const TExtractOptions& options)
{
    TExtractSummary summary;
    TRun run(options, HoldsAnything(folder, form));
    keel::TDestination destination(folder, form);
    if (!destination.IsOpen()) {
        summary.FolderFailed = true;
        summary.FolderReason = destination.Reason();
        return summary;
    }
    std::vector<TRun::TFolder> folders;
    const auto stopRequested = [&] { return options.Stop != nullptr && options.Stop->Requested(); };
    bool failureEnded = false; // a failing entry without KeepGoing ended the run
    // Hands one outcome on; false when the run ends there.
    const auto take = [&](const TZipEntry& e, const TEntryOutcome& outcome) {
        if (stopRequested()) {
            summary.Stopped = true;
            return false; // an entry cut short by the stop is no failure of its own
        }
        summary.Failures += outcome.Failed() ? 1 : 0;
        if (options.OnEntry)
            options.OnEntry(e, outcome);
        if (outcome.Failed() && !options.KeepGoing) {
            summary.Stopped = true;
            failureEnded = true;
            return false;
        }
        return true;
    };

    // Questions are asked on this thread, one entry after the other; a run that
    // stops at the first failure writes nothing past it.
    std::vector<std::unique_ptr<keel::TStream>> more;
    if (options.Threads > 1 && options.KeepGoing && options.Overwrite != TOverwrite::Ask && !options.AskPassword &&
        entries.size() > 1 && options.OpenInput && OrderFree(entries, options.RestoreLinks))
        for (size_t i = 1; i < std::min<size_t>(options.Threads, entries.size()); ++i)
            if (auto stream = options.OpenInput())
                more.push_back(std::move(stream));

    if (more.empty()) {
        for (const TZipEntry* e : entries) {
            if (stopRequested()) {
                summary.Stopped = true; // between entries, or before the first
                break;
            }
            if (!take(*e, run.Extract(*e, in, destination, true, &folders)))
                break;
        }
    } else {
        std::vector<keel::TStream*> inputs{&in};
        // one destination per worker: each keeps its own open folders
        std::vector<std::unique_ptr<keel::TDestination>> destinations;
        for (const auto& stream : more)
            inputs.push_back(stream.get());
        for (size_t i = 0; i < inputs.size(); ++i)
            destinations.push_back(std::make_unique<keel::TDestination>(folder, form));
        std::vector<TEntryOutcome> outcomes(entries.size());
        std::vector<std::vector<TRun::TFolder>> made(entries.size());
        int64_t shown = 0; // of the shared bytes, those passed to OnBytes
        const auto showProgress = [&] {
            const int64_t now = run.SharedBytes.load(std::memory_order_relaxed);
            if (options.OnBytes && now != shown)
                options.OnBytes(now - shown);
            shown = now;
        };
        RunInOrder(
            entries.size(), static_cast<unsigned>(inputs.size()),
            [&](size_t i, unsigned worker) {
                if (!stopRequested())
                    outcomes[i] = run.Extract(*entries[i], *inputs[worker], *destinations[worker], false, &made[i]);
            },
            [&](size_t i) {
                showProgress();
                folders.insert(folders.end(), made[i].begin(), made[i].end());
                take(*entries[i], outcomes[i]);
                outcomes[i] = TEntryOutcome();
            },
            showProgress);
    }
    // The folders made before a failing entry that ended the run are finished as
    // in a run that goes on; after a stop request nobody waits for them.
    if (!summary.Stopped || failureEnded)
        run.FinishFolders(folders, destination);
    return summary;
}
