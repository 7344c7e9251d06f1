// The archive decoder: walk a ZIP archive's central directory and extract one
// entry (stored, shrunk, imploded or deflated) with CRC-32 checking.
#pragma once
#include "ZipResult.h"
#include "keel/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>

// Record layouts and signatures of the format.
constexpr uint32_t EndRecordSig = 0x06054B50;
constexpr uint32_t CentralHeaderSig = 0x02014B50;
constexpr uint32_t LocalHeaderSig = 0x04034B50;
constexpr uint32_t DataDescriptorSig = 0x08074B50;
constexpr int32_t EndRecordLen = 22;
constexpr int32_t CentralHeaderLen = 46;
constexpr int32_t LocalHeaderLen = 30;

// One archive entry as enumerated, plus the enumeration cursor. The caller owns
// it; the decoder never frees ArchiveStream.
struct TZipRec {
    std::string WorkText;          // free for the caller; ZipCloseEntries empties it
    uint32_t DateTime = 0;         // DOS time in the low 16 bits, DOS date in the high 16 bits
    int32_t Size = 0;              // uncompressed size of the current entry
    int32_t CompressSize = 0;      // compressed size of the current entry
    int32_t HeaderOffset = 0;      // stream position of the current entry's local header
    uint8_t Attr = 0;              // low byte of the external attributes when "version made by" is 0
    keel::TStream* ArchiveStream = nullptr;
    int32_t SearchPos = 0;         // where the end record was read (or its search window)
    std::string ArchiveComment;
    int32_t NextEntryPos = 0;      // stream position of the next central directory header
    int32_t EntryTotal = 0;        // entries announced by the end record
    int32_t EntryIndex = 0;        // central headers read so far, folder entries included
    uint8_t Header[CentralHeaderLen] = {}; // the current entry's central header as read
    std::string EntryName;         // '/' replaced by '\'
    std::string EntryComment;
    bool ReturnFolders = false;    // set by the caller: the walk also stops at folder entries
};

// Directory walk: first, then next until non-zero, then close.
int32_t ZipFirstEntry(keel::TStream* stream, TZipRec& rec) noexcept;
int32_t ZipNextEntry(TZipRec& rec) noexcept;
void ZipCloseEntries(TZipRec& rec) noexcept;
// HeaderOffset of the first file entry named exactly `name` ('\'-separated), else ZipNotFound.
int32_t ZipFindEntry(keel::TStream* stream, std::string_view name) noexcept;
// Same, and fills `found` with that entry (its sizes are needed for some stored entries).
int32_t ZipFindEntry(keel::TStream* stream, std::string_view name, TZipRec& found) noexcept;

// Path helpers on '\'-separated texts.
void SlashesToBackslashes(std::string& text) noexcept;
std::string PathFileName(std::string_view text);
std::string PathFolder(std::string_view text);
struct TSplitFolder {
    std::string Folder;
    bool HasFolder = false;
};
TSplitFolder SplitFolder(std::string_view text);

// Extraction. `in` is positioned at the entry's local header. `centralCompressSize`
// is the entry's compressed size from the central directory when the caller has it
// (-1 when not): a stored entry whose local header defers its sizes needs it.
int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, int32_t centralCompressSize = -1) noexcept;
int32_t ZipExtractToFile(keel::TStream* in, std::string_view target, int32_t headerOffset,
                         int32_t centralCompressSize = -1) noexcept;
void CreateFolderPath(std::string_view path);
