// The same archives through both front ends, each into a fresh folder: quillon
// extract -o (the real binary, on two threads) and the UnZip element's UnZipAll
// (its worker thread). Both run on one extractor, and the trees they leave must
// say so: the same files, bytes, times, permission bits, links and empty
// folders, the same entries refused. The one difference allowed is the
// overwrite: told -o, the command line replaces what is there, the element
// keeps it.
#include "ElementRig.h"
#include "ExtractRig.h"
#include "HostileArchives.h"
#include "QuillonRig.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

using namespace rig;

namespace {

using TTree = std::map<std::string, TPathState>;

struct TArchiveCase {
    std::string Name;
    fs::path File;
    fs::path Source; // the tree Info-ZIP made the archive of; empty: none
};

// The paths a written entry makes below the destination, keyed as TreeState keys
// them: its folders ("a/") and itself ("a/b", or "a/b/" for a folder entry).
std::vector<std::string> PathsOf(const TZipEntry& e)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : e.Name + "/") {
        if (c != '/') {
            part += c;
            continue;
        }
        if (!part.empty() && part != ".") // the writer drops empty and "." parts
            parts.push_back(part);
        part.clear();
    }
    std::vector<std::string> paths;
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        path += parts[i];
        const bool file = i + 1 == parts.size() && !e.IsFolder();
        paths.push_back(file ? path : path + "/");
        path += '/';
    }
    return paths;
}

// True when quillon's standard error says that `e` failed (a warning is no failure).
bool CommandLineRefused(const std::string& err, const std::string& archive, const TZipEntry& e)
{
    const std::string prefix = "quillon: " + archive + ": " + EscapeName(e.Name, TNameNotation::Backslash) + ": ";
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix) && !line.substr(prefix.size()).starts_with("warning: "))
            return true;
    return false;
}

// The tree restricted to the paths that entries [0, end) make. A folder that none
// of those entries names as a folder entry has the time of its last write and the
// system's default mode in either run (a folder entry past `end` sets them only
// in the run that reaches it): those two are left out.
TTree Restrict(const TTree& tree, const std::vector<TZipEntry>& entries, size_t end)
{
    std::set<std::string> made;
    std::set<std::string> named;
    for (size_t i = 0; i < end; ++i) {
        const std::vector<std::string> paths = PathsOf(entries[i]);
        made.insert(paths.begin(), paths.end());
        if (entries[i].IsFolder() && !paths.empty())
            named.insert(paths.back());
    }
    TTree kept;
    for (const auto& [path, state] : tree) {
        if (!made.contains(path))
            continue;
        TPathState s = state;
        if (s.Kind == 'd' && !named.contains(path))
            s.Mode = 0, s.ModTime = 0;
        kept[path] = s;
    }
    return kept;
}

std::vector<std::string> Paths(const TTree& tree)
{
    std::vector<std::string> paths;
    for (const auto& [path, state] : tree)
        paths.push_back(path);
    return paths;
}

void SetTime(const fs::path& path, int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A small tree of every kind the front ends restore, each path with its own time
// and mode, zipped by Info-ZIP with links kept as links: the tree is what both
// must give back.
TArchiveCase InfoZipArchive(const fs::path& base)
{
    const fs::path src = base / "src";
    fs::create_directories(src / "empty");
    fs::create_directories(src / "nested" / "deeper");
    WriteFile(src / "readme.txt", "plain text\n");
    WriteFile(src / "run.sh", "#!/bin/sh\necho hello\n");
    WriteFile(src / "secret.txt", "for the owner only\n");
    WriteFile(src / "nested" / "deeper" / "note.txt", std::string(5000, 'n'));
    fs::create_symlink("nested/deeper/note.txt", src / "link");
    fs::create_symlink("../readme.txt", src / "nested" / "up");
    fs::permissions(src / "run.sh", fs::perms(0755));
    fs::permissions(src / "secret.txt", fs::perms(0600));
    fs::permissions(src / "empty", fs::perms(0700));
    // folders last: what was made in them changed their times
    const char* const paths[] = {"readme.txt", "run.sh",    "secret.txt", "nested/deeper/note.txt",
                                 "link",       "nested/up", "empty",      "nested/deeper",
                                 "nested"};
    int64_t time = 1614834367; // from 2021-03-04 on, every other one an odd second, which a DOS time cannot hold
    for (const char* path : paths)
        SetTime(src / path, time += 86400 + 1);
    const TRun zip = RunShell("cd " + Quote(src.string()) +
                              " && zip -qry ../infozip.zip readme.txt run.sh secret.txt empty nested link 2>&1");
    EXPECT_EQ(zip.Exit, 0) << zip.Out;
    return {"infozip", base / "infozip.zip", src};
}

// A folder entry (mode 0700) and a file in it, then an entry whose CRC is wrong,
// then one more file: the element stops after having made a folder.
TArchiveCase FolderThenDamagedArchive(const fs::path& base)
{
    const auto bytes = ziptest::TZipBuilder()
                           .Add(xrig::UnixEntry("kept/", "", 040700))
                           .Add(xrig::UnixEntry("kept/a.txt", "a", 0100640))
                           .Add(xrig::DamagedEntry("bad.txt"))
                           .Add(xrig::UnixEntry("after.txt", "after", 0100644))
                           .Build();
    WriteFile(base / "folder-then-damaged.zip", bytes);
    return {"folder-then-damaged", base / "folder-then-damaged.zip", {}};
}

} // namespace

using FrontEnds = TElementTest;

TEST_F(FrontEnds, LeaveTheSameTree)
{
    keel::TApplication app;
    const fs::path base = ThisTestDir("extract");
    std::vector<TArchiveCase> cases;
    for (const ziptest::THostileArchive& a :
         {ziptest::NulPartsArchive(), ziptest::LinkDepthArchive(), ziptest::QuotedBombArchive(),
          ziptest::SamePathArchive(), ziptest::DataFolderArchive(true), ziptest::DataFolderArchive(false),
          ziptest::CountZeroArchive(), ziptest::HugeSizesArchive()}) {
        WriteFile(base / (a.Name + ".zip"), a.Bytes);
        cases.push_back({a.Name, base / (a.Name + ".zip"), {}});
    }
    cases.push_back({"example", fs::path(QUILLON_TEST_DATA) / "example.zip", {}});
    cases.push_back(InfoZipArchive(base));
    cases.push_back(FolderThenDamagedArchive(base));

    for (const TArchiveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        keel::TMemoryStream bytes(ReadFile(c.File));
        const xrig::TWalk walk = xrig::Walk(bytes);
        ASSERT_EQ(walk.End, ZipErrNoEntry);

        const fs::path byCommand = base / (c.Name + "-quillon");
        const qrig::TResult cli =
            qrig::Quillon(base, "extract -o " + Quote(c.File.string()) + " " + Quote(byCommand.string()), "</dev/null",
                          "QUILLON_THREADS=2");
        ASSERT_TRUE(cli.Exit == 0 || cli.Exit == 1) << cli.Err;

        const fs::path byElement = base / (c.Name + "-element");
        TUnZipRig rig;
        rig.LoadZip(c.File.string());
        rig.Log->Got.clear();
        rig.UnZipAll(byElement.string());
        ASSERT_TRUE(PumpUntil(app, [&] { return !rig.UnZip->IsWorkerRunning(); })) << "the worker did not end";

        // both refuse the same entries; the element's text names the first of them
        size_t firstRefused = walk.Entries.size();
        for (size_t i = 0; i < walk.Entries.size() && firstRefused == walk.Entries.size(); ++i)
            if (CommandLineRefused(cli.Err, c.File.string(), walk.Entries[i]))
                firstRefused = i;
        EXPECT_EQ(cli.Exit, firstRefused < walk.Entries.size() ? 1 : 0) << cli.Err;
        const std::vector<std::string> errors = rig.Log->On(PointError);
        if (firstRefused == walk.Entries.size()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            std::string name = walk.Entries[firstRefused].Name;
            SlashesToBackslashes(name);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(EscapeName(name)), std::string::npos) << errors[0] << "\nthe command line said:\n"
                                                                           << cli.Err;
        }

        TTree commandTree = TreeState(byCommand);
        TTree elementTree = TreeState(byElement);
        EXPECT_EQ(Paths(commandTree), Paths(Restrict(commandTree, walk.Entries, walk.Entries.size())))
            << "quillon left a path that no entry makes";
        if (c.Name == "same-path") {
            // told to overwrite (-o), the command line writes the second entry of the
            // path over the first; the element keeps what is there
            EXPECT_EQ(ReadFile(byElement / "dup.txt"), ziptest::SamePathFirst());
            commandTree.erase("dup.txt");
            elementTree.erase("dup.txt");
        }
        EXPECT_EQ(Paths(elementTree), Paths(commandTree));
        // a folder that no entry names has the time of its last write: the two runs
        // may fall in different seconds
        EXPECT_EQ(Restrict(elementTree, walk.Entries, walk.Entries.size()),
                  Restrict(commandTree, walk.Entries, walk.Entries.size()));
        if (!c.Source.empty()) {
            EXPECT_EQ(commandTree, TreeState(c.Source));
        }
    }
}
