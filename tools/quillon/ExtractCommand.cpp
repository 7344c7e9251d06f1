// quillon extract: writes the picked entries below a folder, goes on past a
// failing entry, and restores times, permissions, empty folders and the links
// that stay inside the folder.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"
#include "Destination.h"
#include "KeelUnzip.h"
#include "Pattern.h"
#include "Progress.h"
#include "Sinks.h"
#include "wvUnZIP.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum class TOverwrite {
    Ask,    // on a terminal without -o or -n
    Always, // -o, or "All" answered
    Never,  // -n, or "None" answered: skipped silently
    Keep,   // off a terminal without -o or -n: kept and reported as a failure
};

constexpr int64_t LinkTargetLimit = 4096; // longer "targets" are written as files

// Passes the decoder's bytes to a file and their count to the progress line.
class TProgressStream final : public TWriteOnlyStream {
public:
    TProgressStream(keel::TStream& out, TProgress& progress) : Out(out), Progress(progress) {}
    int32_t Write(const void* buffer, int32_t count) override
    {
        const int32_t written = Out.Write(buffer, count);
        Written += written;
        Progress.Advance(written);
        return written;
    }

private:
    keel::TStream& Out;
    TProgress& Progress;
};

// Keeps at most Limit bytes; refuses more.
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

// True when a link at `linkPath` holding `target` points inside the destination:
// a relative target whose ".." parts all come first and climb no higher than the
// link's own folder. Every link that passes points at a place inside, so a chain
// of such links stays inside too.
bool LinkStaysInside(std::string_view linkPath, std::string_view target)
{
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos ||
        target.find('\\') != std::string_view::npos || target.find(':') != std::string_view::npos)
        return false;
    int64_t depth = 0; // folders above the link, inside the destination
    for (const char c : linkPath)
        depth += c == '/' ? 1 : 0;
    bool climbing = true;
    for (size_t start = 0; start <= target.size();) {
        const size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!climbing || --depth < 0)
                return false;
        } else {
            climbing = false;
        }
    }
    return true;
}

class TExtractor {
public:
    TExtractor(TArchive& archive, TDestination& destination, TOverwrite overwrite, TProgress& progress)
        : Archive(archive), Dest(destination), Overwrite(overwrite), Progress(progress)
    {
    }

    int Failures = 0;

    void Extract(const TEntry& e)
    {
        std::string name = e.Name;
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        std::string elementName = name;
        SlashesToBackslashes(elementName);
        if (name.empty() || IsUnsafeEntryName(elementName))
            return Fail(e, "would land outside the folder, skipped");
        std::string reason;
        if (e.IsFolder()) {
            if (!Dest.MakeFolders(name, reason))
                return Fail(e, reason);
            Folders.push_back({name, &e});
            return;
        }
        switch (Dest.Lookup(name)) {
        case TDestination::TKind::Missing:
            break;
        case TDestination::TKind::Folder:
            return Fail(e, "a folder of that name is in the way");
        default:
            if (!MayReplace(e))
                return;
        }
        if (e.IsSymlink() && e.Size <= LinkTargetLimit)
            return ExtractLink(e, name);
        ExtractFile(e, name, e.IsSymlink() ? 0 : e.UnixMode());
    }

    // Folder modes and times last: files written into a folder change its time,
    // and a folder without write permission would take no files.
    void FinishFolders()
    {
        for (auto f = Folders.rbegin(); f != Folders.rend(); ++f)
            Dest.SetFolderAttributes(f->Path, f->Entry->UnixMode(), EntryModTime(Archive, *f->Entry));
    }

private:
    struct TFolder {
        std::string Path;
        const TEntry* Entry;
    };

    TArchive& Archive;
    TDestination& Dest;
    TOverwrite Overwrite;
    TProgress& Progress;
    std::vector<TFolder> Folders;

    void Fail(const TEntry& e, const std::string& text)
    {
        ++Failures;
        ReportEntry(Archive.Path, e.Name, text);
    }

    bool MayReplace(const TEntry& e)
    {
        switch (Overwrite) {
        case TOverwrite::Always:
            return true;
        case TOverwrite::Never:
            return false;
        case TOverwrite::Keep:
            Fail(e, "exists, kept (-o replaces, -n keeps silently)");
            return false;
        case TOverwrite::Ask:
            break;
        }
        for (;;) {
            Progress.Clear();
            std::fprintf(stderr, "replace %s? [y]es, [n]o, [A]ll, [N]one: ", ShownName(e.Name).c_str());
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

    void ExtractFile(const TEntry& e, const std::string& name, uint32_t mode)
    {
        std::string reason;
        const int64_t modTime = EntryModTime(Archive, e);
        std::unique_ptr<TPendingFile> file = Dest.CreateFile(name, reason);
        if (!file)
            return Fail(e, "cannot write: " + reason);
        TProgressStream out(*file, Progress);
        const int32_t rc = DecodeEntry(*Archive.Stream, e, out);
        if (file->Error != 0)
            return Fail(e, "cannot write: " + SystemReason(file->Error));
        if (rc != ZipOk)
            return Fail(e, EntryFailureText(rc, e));
        if (!file->Commit(mode, modTime, reason))
            return Fail(e, "cannot write: " + reason);
    }

    void ExtractLink(const TEntry& e, const std::string& name)
    {
        TSmallBuffer target;
        if (const int32_t rc = DecodeEntry(*Archive.Stream, e, target); rc != ZipOk)
            return Fail(e, EntryFailureText(rc, e));
        std::string reason = "the link to " + ShownName(target.Bytes) + " leaves the folder";
        if (LinkStaysInside(name, target.Bytes) &&
            Dest.CreateLink(name, target.Bytes, EntryModTime(Archive, e), reason))
            return;
        ReportEntry(Archive.Path, e.Name, "warning: " + reason + "; written as a file");
        ExtractFile(e, name, 0);
    }
};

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
    std::string reason;
    std::unique_ptr<TDestination> destination = TDestination::Open(folder, reason);
    if (!destination) {
        ReportArchive(folder, "cannot use as the folder: " + reason);
        return ExitFailed;
    }

    TEntryFilter filter({args.Operands.begin() + 2, args.Operands.end()});
    std::vector<const TEntry*> picked;
    int64_t total = 0;
    for (const TEntry& e : archive.Entries)
        if (filter.Picks(e.Name)) {
            picked.push_back(&e);
            total += e.IsFolder() ? 0 : e.Size;
        }

    const bool terminal = IsTerminal(stdin) && IsTerminal(stderr);
    TOverwrite overwrite = args.Has('o')   ? TOverwrite::Always
                           : args.Has('n') ? TOverwrite::Never
                           : terminal      ? TOverwrite::Ask
                                           : TOverwrite::Keep;
    TProgress progress(IsTerminal(stderr) && !args.Has('q'), total);
    TExtractor extractor(archive, *destination, overwrite, progress);
    for (const TEntry* e : picked)
        extractor.Extract(*e);
    extractor.FinishFolders();
    progress.Clear();

    int failures = extractor.Failures;
    for (const std::string& pattern : filter.Unused()) {
        ++failures;
        ReportArchive(archive.Path, ShownName(pattern) + ": no such entry");
    }
    return failures == 0 ? ExitOk : ExitFailed;
}
