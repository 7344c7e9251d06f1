// Where quillon extract writes: the folders of each entry created once and
// never entered through a link, each file written under a temporary name beside
// its final one and renamed into place only when complete, so that a link at
// the final name is replaced, never written through, and no partial file ever
// carries a final name.
#pragma once
#include "Sinks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file being written under its temporary name; removed unless committed.
class TPendingFile : public TWriteOnlyStream {
public:
    int Error = 0; // errno of the first failed write, else 0

    // Gives the file its mode (0: the default for new files) and modification
    // time (seconds since 1970, UTC), then renames it to its final name.
    virtual bool Commit(uint32_t mode, int64_t modTime, std::string& reason) = 0;
};

class TDestination {
public:
    enum class TKind { Missing, File, Folder, Link, Other };

    // The folder below which everything goes; created when missing.
    static std::unique_ptr<TDestination> Open(const std::string& root, std::string& reason);
    virtual ~TDestination() = default;

    // `path` is relative to the root, parts separated by '/'.
    virtual TKind Lookup(std::string_view path) = 0;
    // Creates the folder and those above it; false with the reason when one
    // cannot be made or is not a folder (a link to a folder counts as not one).
    virtual bool MakeFolders(std::string_view path, std::string& reason) = 0;
    // A new file beside `path` (whose folder exists), to be committed as `path`.
    virtual std::unique_ptr<TPendingFile> CreateFile(std::string_view path, std::string& reason) = 0;
    // A symbolic link at `path` (replacing what is there) holding `target`.
    virtual bool CreateLink(std::string_view path, std::string_view target, int64_t modTime, std::string& reason) = 0;
    // Gives an existing folder its mode (0: leave it) and modification time.
    virtual void SetFolderAttributes(std::string_view path, uint32_t mode, int64_t modTime) = 0;
};
