// quillon extract: writes the picked entries below a folder through the safe
// writer (keel/SafeFile.h), goes on past a failing entry, and restores times,
// permissions, empty folders and the links that stay inside the folder. Entries
// are written on every core when their order cannot change the result; messages
// come in archive order either way.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "KeelUnzip.h"
#include "Parallel.h"
#include "Pattern.h"
#include "Progress.h"
#include "Sinks.h"
#include "keel/SafeFile.h"
#include "keel/SafePath.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum class TOverwrite {
    Ask,    // on a terminal without -o or -n
    Always, // -o, or "All" answered
    Never,  // -n, or "None" answered: skipped silently
    Keep,   // off a terminal without -o or -n: kept and reported as a failure
};

constexpr int64_t LinkTargetLimit = 4096; // longer "targets" are written as files

// Passes the decoder's bytes to a file and their count on: straight to the progress
// line when the work runs on the thread that draws it, else to a shared counter.
class TProgressStream final : public TWriteOnlyStream {
public:
    TProgressStream(keel::TStream& out, TProgress* progress, std::atomic<int64_t>& shared)
        : Out(out), Progress(progress), Shared(shared)
    {
    }
    int32_t Write(const void* buffer, int32_t count) override
    {
        const int32_t written = Out.Write(buffer, count);
        Written += written;
        if (Progress)
            Progress->Advance(written);
        else
            Shared.fetch_add(written, std::memory_order_relaxed);
        return written;
    }

private:
    keel::TStream& Out;
    TProgress* Progress;
    std::atomic<int64_t>& Shared;
};

// Keeps at most LinkTargetLimit bytes; refuses more.
class TSmallBuffer final : public TWriteOnlyStream {
public:
    std::string Bytes;
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (Written + count > LinkTargetLimit)
            return 0;
        Bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        Written += count;
        return count;
    }
};

// True when a link whose folder lies `depth` levels below the destination and
// holds `target` points inside the destination: a relative target whose ".."
// parts all come first and climb no higher than the link's own folder. Every link
// that passes points at a place inside, so a chain of such links stays inside too.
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

// The entry's path below the destination as the writer takes it: '\' between the
// parts, no trailing separator.
std::string WriterPath(std::string_view name)
{
    std::string path(name);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    SlashesToBackslashes(path);
    return path;
}

// Where an entry lands below the destination, decided by the writer's own rules
// on the path it will be given: its folder parts and name (empty and "." parts
// dropped), or why it lands nowhere.
keel::TRelativePath EntryPlace(const TEntry& e, const std::string& writerPath)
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

// True when the picked entries can be written in any order, on any number of
// threads, with the result of writing them in archive order: no two land on one
// path, no entry's folder is another entry's file, and there are no links (a link
// made early would change where a later path leads). Paths are compared as the
// writer resolves them ("a/./b" is "a/b"), part by part in a tree of the parts
// seen, so time and memory grow with the total length of the names.
bool OrderFree(const std::vector<const TEntry*>& picked)
{
    struct TNode {
        bool File = false;
        bool Folder = false;
    };
    std::vector<TNode> nodes(1); // 0: the destination
    std::unordered_map<TPartKey, uint32_t, TPartHash, TPartEqual> tree;
    std::vector<std::string> paths(picked.size()); // the parts' bytes, alive as long as the tree
    const auto child = [&](uint32_t parent, std::string_view part) {
        const auto [at, added] = tree.try_emplace(TPartKey{parent, part}, static_cast<uint32_t>(nodes.size()));
        if (added)
            nodes.emplace_back();
        return at->second;
    };
    for (size_t i = 0; i < picked.size(); ++i) {
        const TEntry& e = *picked[i];
        if (e.IsSymlink())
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

// What extracting one entry came to: the texts reported for it, in order.
struct TOutcome {
    int Failures = 0;
    std::vector<std::string> Texts;
    int64_t FolderTime = keel::SystemTime; // a folder entry's time, set once its files are in

    void Fail(std::string text)
    {
        ++Failures;
        Texts.push_back(std::move(text));
    }
    void Warn(std::string text) { Texts.push_back("warning: " + std::move(text)); }
};

class TExtractor {
public:
    TExtractor(const std::string& archivePath, TOverwrite overwrite, bool mayExist, TProgress& progress)
        : ArchivePath(archivePath), Overwrite(overwrite), MayExist(mayExist), Progress(progress)
    {
    }

    // Writes one entry, reading the archive through `in` and writing through
    // `dest`. `direct`: on the thread that draws the progress line (the only
    // one that may ask questions).
    TOutcome Extract(const TEntry& e, keel::TStream& in, keel::TDestination& dest, bool direct)
    {
        TOutcome out;
        TWork work{e, in, dest, direct ? &Progress : nullptr, out, WriterPath(e.Name), 0};
        const keel::TRelativePath split = EntryPlace(e, work.Path);
        if (split.Escapes) {
            out.Fail("would land outside the folder, skipped");
            return out;
        }
        if (!split.Refusal.empty()) {
            out.Fail("cannot write: " + split.Refusal);
            return out;
        }
        work.Depth = split.Folders.size();
        std::string reason;
        if (e.IsFolder()) {
            // a folder entry that holds data: the data are checked, as any entry's
            if (e.Size != 0 || e.CompressSize != 0) {
                TCountingSink sink;
                if (const int32_t rc = DecodeEntry(in, e, sink); rc != ZipOk)
                    out.Fail(EntryFailureText(rc, e));
            }
            if (dest.MakeFolders(work.Path, reason) != keel::TWriteStatus::Ok)
                out.Fail(reason);
            else // read now, in archive order, while its local header is near the reading position
                out.FolderTime = EntryModTime(in, e);
            return out;
        }
        // Something at the path is asked about before the entry is decoded; without
        // a question, the writer keeps what is there unless it may replace it.
        bool replace = Overwrite == TOverwrite::Always;
        if (Overwrite == TOverwrite::Ask || (MayExist && Overwrite != TOverwrite::Always)) {
            const keel::TPathKind kind = dest.Lookup(work.Path);
            if (kind == keel::TPathKind::Folder) {
                out.Fail("a folder of that name is in the way");
                return out;
            }
            if (kind != keel::TPathKind::Missing) {
                if (!MayReplace(work))
                    return out;
                replace = true;
            }
        }
        if (e.IsSymlink() && e.Size <= LinkTargetLimit)
            ExtractLink(work, replace);
        else
            ExtractFile(work, replace, e.IsSymlink() ? 0 : e.UnixMode());
        return out;
    }

    // A folder made, with the time it gets at the end.
    struct TFolder {
        const TEntry* Entry;
        int64_t ModTime;
    };

    // Folder modes and times last, innermost first: files written into a folder
    // change its time, and a folder without write permission would take no files.
    static void FinishFolders(const std::vector<TFolder>& folders, keel::TDestination& dest)
    {
        for (auto f = folders.rbegin(); f != folders.rend(); ++f)
            dest.SetFolderAttributes(WriterPath(f->Entry->Name), f->Entry->UnixMode(), f->ModTime);
    }

    // The bytes written by workers that draw no progress line themselves.
    std::atomic<int64_t> SharedBytes{0};

private:
    struct TWork {
        const TEntry& Entry;
        keel::TStream& In;
        keel::TDestination& Dest;
        TProgress* Direct;
        TOutcome& Out;
        std::string Path;
        size_t Depth; // folders above the entry, below the destination
    };

    const std::string& ArchivePath;
    TOverwrite Overwrite; // changes only on the asking thread, in a serial run
    bool MayExist;        // the folder held something when the run began
    TProgress& Progress;

    bool MayReplace(TWork& w)
    {
        switch (Overwrite) {
        case TOverwrite::Always:
            return true;
        case TOverwrite::Never:
            return false;
        case TOverwrite::Keep:
            w.Out.Fail("exists, kept (-o replaces, -n keeps silently)");
            return false;
        case TOverwrite::Ask:
            break;
        }
        for (;;) {
            Progress.Clear();
            std::fprintf(stderr, "replace %s? [y]es, [n]o, [A]ll, [N]one: ", ShownName(w.Entry.Name).c_str());
            std::fflush(stderr);
            char answer[64];
            if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
                std::fputc('\n', stderr);
                Overwrite = TOverwrite::Never; // no more answers: keep every file, as "None"
                return false;
            }
            switch (answer[0]) {
            case 'y':
            case 'Y':
                return true;
            case 'n':
                return false;
            case 'A':
                Overwrite = TOverwrite::Always;
                return true;
            case 'N':
                Overwrite = TOverwrite::Never;
                return false;
            default:
                break;
            }
        }
    }

    // After the writer kept or could not replace what is at the path: the message.
    void ReportNotPlaced(TWork& w, keel::TWriteStatus status, const std::string& reason)
    {
        if (w.Dest.Lookup(w.Path) == keel::TPathKind::Folder)
            return w.Out.Fail("a folder of that name is in the way");
        if (status != keel::TWriteStatus::Exists)
            return w.Out.Fail("cannot write: " + reason);
        if (Overwrite == TOverwrite::Keep || Overwrite == TOverwrite::Ask) // it appeared after the look
            w.Out.Fail("exists, kept (-o replaces, -n keeps silently)");
    }

    void ExtractFile(TWork& w, bool replace, uint32_t mode)
    {
        keel::TSafeFile file(w.Dest, w.Path);
        if (file.Status() != keel::TWriteStatus::Ok)
            return w.Out.Fail("cannot write: " + file.Reason());
        // the time first: its local header is then read with the data that follow it
        const int64_t modTime = EntryModTime(w.In, w.Entry);
        TProgressStream out(file, w.Direct, SharedBytes);
        const int32_t rc = DecodeEntry(w.In, w.Entry, out);
        if (file.Status() != keel::TWriteStatus::Ok)
            return w.Out.Fail("cannot write: " + file.Reason());
        if (rc != ZipOk)
            return w.Out.Fail(EntryFailureText(rc, w.Entry));
        file.SetAttributes(mode, modTime);
        if (!file.Commit(replace))
            ReportNotPlaced(w, file.Status(), file.Reason());
    }

    void ExtractLink(TWork& w, bool replace)
    {
        TSmallBuffer target;
        if (const int32_t rc = DecodeEntry(w.In, w.Entry, target); rc != ZipOk)
            return w.Out.Fail(EntryFailureText(rc, w.Entry));
        std::string reason = "the link to " + ShownName(target.Bytes) + " leaves the folder";
        if (LinkStaysInside(w.Depth, target.Bytes)) {
            const keel::TWriteStatus status =
                w.Dest.MakeLink(w.Path, target.Bytes, EntryModTime(w.In, w.Entry), replace, reason);
            if (status == keel::TWriteStatus::Ok)
                return;
            if (status != keel::TWriteStatus::Refused) // Windows makes no links: a file then
                return ReportNotPlaced(w, status, reason);
        }
        w.Out.Warn(reason + "; written as a file");
        ExtractFile(w, replace, 0);
    }
};

// True when the folder exists and holds something.
bool HoldsAnything(const std::string& folder)
{
    std::error_code ec;
    return std::filesystem::directory_iterator(folder, ec) != std::filesystem::directory_iterator();
}

} // namespace

int RunExtract(const TArgs& args)
{
    if (args.Has('o') && args.Has('n')) {
        ReportError("extract: -o and -n exclude each other");
        std::fputs("Try 'quillon help extract'.\n", stderr);
        return ExitUsage;
    }
    TArchive archive;
    if (!archive.Open(args.Operands[0]))
        return ExitBadArchive;
    const std::string& folder = args.Operands[1];
    const bool mayExist = HoldsAnything(folder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // the folder as given, as create_directories took it: outside Windows '\' is a letter
    keel::TDestination destination(folder, keel::TPathForm::Native);
    if (!destination.IsOpen()) {
        ReportArchive(folder, "cannot use as the folder: " + (ec ? ec.message() : destination.Reason()));
        return ExitFailed;
    }

    TEntryFilter filter({args.Operands.begin() + 2, args.Operands.end()});
    std::vector<const TEntry*> picked;
    int64_t total = 0;
    for (const TEntry& e : archive.Entries)
        if (filter.Picks(e.Name)) {
            picked.push_back(&e);
            total = AddSizes(total, e.IsFolder() ? 0 : e.Size);
        }

    const bool terminal = IsTerminal(stdin) && IsTerminal(stderr);
    const TOverwrite overwrite = args.Has('o')   ? TOverwrite::Always
                                 : args.Has('n') ? TOverwrite::Never
                                 : terminal      ? TOverwrite::Ask
                                                 : TOverwrite::Keep;
    TProgress progress(IsTerminal(stderr) && !args.Has('q'), total);
    TExtractor extractor(archive.Path, overwrite, mayExist, progress);

    int failures = 0;
    std::vector<TExtractor::TFolder> folders;
    const auto report = [&](const TEntry& e, const TOutcome& outcome) {
        if (outcome.FolderTime != keel::SystemTime)
            folders.push_back({&e, outcome.FolderTime});
        failures += outcome.Failures;
        for (const std::string& text : outcome.Texts)
            ReportEntry(archive.Path, e.Name, text);
    };
    // Questions are asked on this thread, one entry after the other.
    const bool parallel = overwrite != TOverwrite::Ask && DecodeThreads() > 1 && picked.size() > 1 && OrderFree(picked);
    if (!parallel) {
        for (const TEntry* e : picked)
            report(*e, extractor.Extract(*e, *archive.Stream, destination, true));
    } else {
        const TArchiveInputs inputs(archive, std::min<size_t>(DecodeThreads(), picked.size()));
        // one destination per worker: each keeps its own open folders
        std::vector<std::unique_ptr<keel::TDestination>> destinations;
        for (size_t i = 0; i < inputs.Count(); ++i)
            destinations.push_back(std::make_unique<keel::TDestination>(folder, keel::TPathForm::Native));
        std::vector<TOutcome> outcomes(picked.size());
        int64_t shown = 0; // of the shared bytes, those passed to the progress line
        const auto showProgress = [&] {
            const int64_t now = extractor.SharedBytes.load(std::memory_order_relaxed);
            progress.Advance(now - shown);
            shown = now;
        };
        RunInOrder(
            picked.size(), static_cast<unsigned>(inputs.Count()),
            [&](size_t i, unsigned worker) {
                outcomes[i] = extractor.Extract(*picked[i], inputs[worker], *destinations[worker], false);
            },
            [&](size_t i) {
                showProgress();
                report(*picked[i], outcomes[i]);
                outcomes[i] = TOutcome();
            },
            showProgress);
    }
    TExtractor::FinishFolders(folders, destination);
    progress.Clear();

    for (const std::string& pattern : filter.Unused()) {
        ++failures;
        ReportArchive(archive.Path, ShownName(pattern) + ": no such entry");
    }
    return failures == 0 ? ExitOk : ExitFailed;
}
