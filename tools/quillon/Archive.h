// The archive as the commands see it: opened once, its whole directory read into
// entries with every field a command shows or needs, folder entries included.
#pragma once
#include "keel/FileStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TEntry {
    std::string Name;         // as stored, with '/' between the parts
    int64_t Size = 0;         // uncompressed
    int64_t CompressSize = 0; // compressed
    int64_t HeaderOffset = 0; // position of the local header
    bool Overlaps = false;    // its data overlap an earlier entry's (a zip bomb)
    uint16_t MadeBy = 0;      // "version made by": the host system in the high byte
    uint16_t Flags = 0;       // general-purpose flags
    uint16_t Method = 0;
    uint32_t Crc = 0;
    uint32_t DosDateTime = 0; // DOS time in the low 16 bits, DOS date in the high 16 bits
    uint32_t ExternalAttr = 0;

    bool IsFolder() const { return Name.empty() || Name.back() == '/'; }
    bool IsEncrypted() const { return (Flags & 1) != 0; }
    // The Unix file mode (type and permission bits) when a Unix host wrote the entry, else 0.
    uint32_t UnixMode() const;
    bool IsSymlink() const { return (UnixMode() & 0170000) == 0120000; }
};

class TArchive {
public:
    std::string Path; // as the user gave it
    std::unique_ptr<keel::TFileStream> Stream;
    std::vector<TEntry> Entries;
    bool CountDisagrees = false; // the end record's entry count is not the directory's (warned)

    // Opens the archive and reads its directory; on failure prints
    // "quillon: ARCHIVE: reason" and returns false.
    bool Open(const std::string& path);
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

// Decodes the entry's data from `in` (the archive) into out; the decoder's result code.
int32_t DecodeEntry(keel::TStream& in, const TEntry& entry, keel::TStream& out);

// The entry's modification time in seconds since 1970 (UTC): from the extended
// timestamp in its local header when it has one, else its DOS date and time,
// which are local time. Safe on several threads at once.
int64_t EntryModTime(keel::TStream& in, const TEntry& entry);

// "stored", "deflated", "bzip2", ... or "" for a number without a name.
const char* MethodName(uint16_t method);
