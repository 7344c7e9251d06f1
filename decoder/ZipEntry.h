// One archive entry as its central directory header and extra fields describe it,
// filled once by the directory walk: every reader of the archive (the element,
// the extractor, the command line) takes its fields from here instead of reading
// headers again.
#pragma once
#include <cstdint>
#include <string>

// A time that the entry's extra fields do not give.
constexpr int64_t NoTime = INT64_MIN;

// The method number of WinZip AES entries: the real one is in the AES extra field.
constexpr uint16_t AesMethod = 99;

// The WinZip AES extra field (0x9901): the entry's data are encrypted with AES and
// compressed with ActualMethod; the header's method says 99.
struct TAesInfo {
    uint16_t Version = 0;      // 1 (AE-1: the CRC is kept) or 2 (AE-2: no CRC); 0: no such field
    uint8_t Strength = 0;      // 1, 2, 3: AES-128, -192, -256
    uint16_t ActualMethod = 0; // the compression method under the encryption
};

struct TZipEntry {
    // The name for display and for the files written, in UTF-8 whatever the
    // archive's code page: '/' between the parts (a '\' that a Windows writer put
    // there becomes '/', as unzip and 7-Zip read it).
    std::string Name;
    // The name's bytes exactly as stored, when they differ from Name; else empty.
    std::string StoredNameBytes;
    std::string Comment;      // the entry comment, decoded as the name
    int64_t Size = 0;         // uncompressed; the zip64 value when the 32-bit field is marked
    int64_t CompressSize = 0; // compressed, the same way
    int64_t HeaderOffset = 0; // stream position of the local header (a prefix's length added)
    uint16_t MadeBy = 0;      // "version made by": the host system in the high byte
    uint16_t Flags = 0;       // general-purpose flags
    uint16_t Method = 0;      // compression method
    uint32_t DosDateTime = 0; // DOS time in the low 16 bits, DOS date in the high 16 bits (local time)
    uint32_t Crc = 0;         // CRC-32 of the uncompressed bytes
    uint32_t ExternalAttr = 0;
    // The entry's data overlap those of an entry listed before it: several names for
    // one compressed stream, the mark of a zip bomb. Extraction refuses such an entry.
    bool Overlaps = false;

    // From the extra fields.
    int64_t ModTime = NoTime;   // seconds since 1970 (UTC): extended timestamp or NTFS times
    int64_t Uid = -1, Gid = -1; // owner from the Unix extra field (0x7875); -1: not given
    TAesInfo Aes;

    // The name's bytes as the archive holds them.
    const std::string& StoredName() const { return StoredNameBytes.empty() ? Name : StoredNameBytes; }
    bool IsFolder() const { return Name.empty() || Name.back() == '/'; }
    bool IsEncrypted() const { return (Flags & 1) != 0; }
    // The Unix file mode (type and permission bits) when a Unix host wrote the entry, else 0.
    uint32_t UnixMode() const;
    bool IsSymlink() const { return (UnixMode() & 0170000) == 0120000; }
};

// The entry's modification time in seconds since 1970 (UTC): from its extra fields
// when they give one, else its DOS date and time, which are local time. Safe on
// several threads at once.
int64_t ZipEntryModTime(const TZipEntry& entry) noexcept;

// "stored", "deflated", "bzip2", ... or "" for a number without a name.
const char* ZipMethodName(uint16_t method) noexcept;
