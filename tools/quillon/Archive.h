// The archive as the commands see it: opened once, its directory walked entry by
// entry (list and test hold no more than a window of entries, whatever their
// number), or read whole into entries for the commands that pick among them.
#pragma once
#include "KeelUnzip.h"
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
    std::vector<TZipEntry> Entries; // filled by Open; names with '/' between the parts
    bool CountDisagrees = false;    // the end record's entry count is not the directory's (warned)
    bool Failed = false;            // the walk stopped at a damaged header (reported)

    // Opens the archive and finds its directory, names and comments decoded in
    // `charset` where the archive does not give them in UTF-8 (null: code page 437);
    // on failure prints "quillon: ARCHIVE: reason" and returns false.
    bool Begin(const std::string& path, const TNameCharset* charset = nullptr);
    // Begin, then the whole directory read into Entries.
    bool Open(const std::string& path, const TNameCharset* charset = nullptr);

    // The directory walk after Begin, folder entries included, in archive order:
    // First starts it (again), Next moves on; both return null at the end. The
    // entry returned is the walk's own until the next call: the caller may swap it
    // out, as every field is filled anew. A damaged header ends the walk and sets
    // Failed.
    TZipEntry* First();
    TZipEntry* Next();
    // After the walk: warns of a count that disagrees, reports a damaged header;
    // false when there was one.
    bool Finish();

    // Files only, in archive order (after Open).
    size_t FileCount() const;
    // One more stream on the archive, for another thread; null when it cannot be opened.
    std::unique_ptr<keel::TFileStream> OpenAgain() const;

private:
    TZipRec Walk;
    const TNameCharset* Charset = nullptr;
    int32_t WalkEnd = ZipErrNoEntry;

    TZipEntry* Step(int32_t rc);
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
