// Archives made at test time by Info-ZIP zip, Python's zipfile and 7-Zip from one
// source tree, each with its file entries as an independent reader (zipfile) sees
// them, and what the element should say about them.
#pragma once
#include "ElementRig.h"
#include "EntryText.h"

#include <cstdio>
#include <fstream>
#include <set>

namespace rig {

struct TPeerEntry {
    std::string Name; // '\' separators
    int64_t Size = 0;
    int64_t CompressSize = 0;
    int Method = 0;
    int Date[6] = {}; // year, month, day, hour, minute, second
};

struct TPeerArchive {
    std::string Variant; // tool and options, e.g. "infozip_deflated"
    fs::path Path;
    std::vector<TPeerEntry> Entries;
};

// Makes the archives below dir. Variants whose tool is missing are left out;
// `skipped` says which.
inline std::vector<TPeerArchive> MakePeerArchives(const fs::path& dir, std::string& skipped)
{
    std::vector<TPeerArchive> archives;
    if (!HaveTool("python3")) {
        skipped = "python3 is not installed";
        return archives;
    }
    const TRun made = RunShell("python3 " + Quote(QUILLON_PEER_SCRIPT) + " " + Quote(dir.string()));
    if (made.Exit != 0) {
        ADD_FAILURE() << "make_peer_archives.py failed";
        return archives;
    }
    for (const char* variant : {"infozip_stored", "infozip_deflated", "infozip_streamed", "python_stored",
                                "python_deflated", "python_unseekable", "sevenzip_stored", "sevenzip_deflated"}) {
        TPeerArchive archive{variant, dir / (std::string(variant) + ".zip"), {}};
        std::ifstream manifest(dir / (std::string(variant) + ".manifest"));
        if (!manifest) {
            skipped += std::string(variant) + " (tool missing) ";
            continue;
        }
        for (std::string line; std::getline(manifest, line);) {
            TPeerEntry e;
            std::istringstream fields(line);
            std::getline(fields, e.Name, '\t');
            fields >> e.Size >> e.CompressSize >> e.Method;
            for (int& part : e.Date)
                fields >> part;
            archive.Entries.push_back(e);
        }
        archives.push_back(std::move(archive));
    }
    return archives;
}

// The entry's bytes as Info-ZIP unzip gives them.
inline std::string UnzipPrint(const TPeerArchive& archive, const TPeerEntry& entry)
{
    std::string name = entry.Name;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const TRun run = RunShell("unzip -p " + Quote(archive.Path.string()) + " " + Quote(name));
    EXPECT_EQ(run.Exit, 0) << "unzip -p " << name;
    return run.Out;
}

// The events of a listing of the archive in Folder mode, as the element must send them.
inline std::vector<std::string> ExpectedListing(const TPeerArchive& archive)
{
    std::string names;
    std::string details;
    std::set<std::string> seen;
    int32_t folders = 0;
    int64_t size = 0;
    int64_t compressSize = 0;
    for (const TPeerEntry& e : archive.Entries) {
        names += e.Name + "\r\n";
        char date[64];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d  %02d:%02d:%02d", e.Date[2], e.Date[1], e.Date[0], e.Date[3],
                      e.Date[4], e.Date[5]);
        const int64_t saved = e.Size == 0 ? 0 : 100 - e.CompressSize * 100 / e.Size;
        details += std::string(date) + "\t" + FormatSize(e.Size) + "\t" + FormatSize(e.CompressSize) + "\t" +
                   std::to_string(saved) + "%\t" + e.Name + "\r\n";
        if (const size_t sep = e.Name.rfind('\\');
            sep != std::string::npos && seen.insert(e.Name.substr(0, sep)).second)
            ++folders;
        size += e.Size;
        compressSize += e.CompressSize;
    }
    int32_t ratio = 0;
    const std::string summary = FormatSummary(folders, static_cast<int32_t>(archive.Entries.size()), size, compressSize,
                                              archive.Path.string(), ratio);
    return {"onLoadZIP: ",         "onAllInfo: ",           "onStatusInfo: ",
            "onStream:  @end",     "onStateMarquee: 1",     "onStateMarquee: 0",
            "onLoadZIP: " + names, "onAllInfo: " + details, "onStatusInfo: " + summary};
}

} // namespace rig
