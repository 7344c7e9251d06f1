// The archive as the commands see it: opened once, its whole directory read into
// entries with every field a command shows or needs, folder entries included.
#pragma once
#include "NameCharset.h"
#include "ZipEntry.h"
#include "keel/FileStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TArchive {
public:
    std::string Path; // as the user gave it
    std::unique_ptr<keel::TFileStream> Stream;
    std::vector<TZipEntry> Entries; // names with '/' between the parts
    bool CountDisagrees = false;    // the end record's entry count is not the directory's (warned)

    // Opens the archive and reads its directory, names and comments decoded in
    // `charset` where the archive does not give them in UTF-8 (null: code page 437);
    // on failure prints "quillon: ARCHIVE: reason" and returns false.
    bool Open(const std::string& path, const TNameCharset* charset = nullptr);
    // Files only, in archive order.
    size_t FileCount() const;
    // One more stream on the archive, for another thread; null when it cannot be opened.
    std::unique_ptr<keel::TFileStream> OpenAgain() const;
};

// Streams on the archive, one per worker thread: the archive's own first, then one
// more for each further thread, as many as can be opened (at least one in all).
class TArchiveInputs {
public:
    TArchiveInputs(TArchive& archive, size_t threads);
    size_t Count() const { return All.size(); }
    keel::TStream& operator[](size_t worker) const { return *All[worker]; }

private:
    std::vector<std::unique_ptr<keel::TFileStream>> More;
    std::vector<keel::TStream*> All;
};
