// The archive decoder: walk a ZIP archive's central directory and extract one
// entry (stored, shrunk, imploded, deflated or deflate64, or by a method decoder
// that the program installed: ZipMethods.h) with CRC-32 checking.
#pragma once
#include "DecodeOptions.h"
#include "NameCharset.h"
#include "ZipEntry.h"
#include "ZipResult.h"
#include "keel/Stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Record layouts and signatures of the format.
constexpr uint32_t EndRecordSig = 0x06054B50;
constexpr uint32_t CentralHeaderSig = 0x02014B50;
constexpr uint32_t LocalHeaderSig = 0x04034B50;
constexpr uint32_t DataDescriptorSig = 0x08074B50;
constexpr uint32_t Zip64EndRecordSig = 0x06064B50;
constexpr uint32_t Zip64LocatorSig = 0x07064B50;
constexpr int32_t EndRecordLen = 22;
constexpr int32_t CentralHeaderLen = 46;
constexpr int32_t LocalHeaderLen = 30;
constexpr int32_t Zip64EndRecordLen = 56;
constexpr int32_t Zip64LocatorLen = 20;
constexpr uint16_t Zip64ExtraId = 0x0001;    // extra field block holding the 64-bit sizes and offset
constexpr uint32_t Zip64Marker = 0xFFFFFFFF; // a 32-bit field whose value is in the zip64 extra field

struct TEntrySpans; // the archive ranges taken by the entries listed so far

// One archive entry as enumerated, plus the enumeration cursor. The caller owns
// it; the decoder never frees ArchiveStream. Sizes and positions are 64-bit: the
// zip64 values replace the 32-bit fields that hold their marker.
struct TZipRec {
    std::string WorkText;     // free for the caller; ZipCloseEntries empties it
    uint32_t DateTime = 0;    // DOS time in the low 16 bits, DOS date in the high 16 bits
    int64_t Size = 0;         // uncompressed size of the current entry
    int64_t CompressSize = 0; // compressed size of the current entry
    int64_t HeaderOffset = 0; // stream position of the current entry's local header
    uint8_t Attr = 0;         // low byte of the external attributes when "version made by" is 0
    keel::TStream* ArchiveStream = nullptr;
    int64_t SearchPos = 0;                 // where the end record was read (or its search window)
    std::string ArchiveComment;            // UTF-8, as the names
    int64_t NextEntryPos = 0;              // stream position of the next central directory header
    int64_t EntryTotal = 0;                // entries announced by the end record (the zip64 one when present)
    int64_t EntryIndex = 0;                // central headers read so far, folder entries included
    uint8_t Header[CentralHeaderLen] = {}; // the current entry's central header as read
    std::string EntryName;                 // Entry.Name with '/' replaced by '\'
    std::string EntryComment;
    bool ReturnFolders = false; // set by the caller: the walk also stops at folder entries
    // Set by the caller: the walk fills Entry and the sizes, offset, time and
    // attributes, but leaves EntryName and EntryComment empty (a caller that takes
    // Entry alone saves their copies).
    bool EntryOnly = false;
    // Set by the caller: the code page of names and comments that the archive does
    // not give in UTF-8; null reads them in code page 437. The caller keeps it alive.
    const TNameCharset* NameCharset = nullptr;

    // The current entry as its central header and extra fields describe it, read
    // once: sizes, offset, names, times, method, flags, attributes. The fields above
    // are the same values in the form that the element's callers know.
    TZipEntry Entry;

    // The directory walk: it runs over [DirectoryStart, DirectoryEnd), so a wrong
    // 16-bit count neither hides entries nor invents them.
    int64_t DirectoryStart = 0;
    int64_t DirectoryEnd = 0;
    int64_t PrefixLen = 0;       // bytes before the archive proper (a self-extractor's program)
    bool CountDisagrees = false; // set at the end of the walk: the end record's count was wrong
    std::shared_ptr<TEntrySpans> Spans;
    std::string Variable; // the walk's buffer for a header's name, extra field and comment
};

// Directory walk: first, then next until non-zero, then close.
int32_t ZipFirstEntry(keel::TStream* stream, TZipRec& rec) noexcept;
int32_t ZipNextEntry(TZipRec& rec) noexcept;
void ZipCloseEntries(TZipRec& rec) noexcept;
// How many entries a caller may make room for at once after ZipFirstEntry: the
// count announced, but no more than the directory's bytes can hold (each header
// takes at least 46 of them, and the directory lies in the stream), so a count
// that lies cannot ask for memory; at most 2^24.
size_t ZipEntriesToReserve(const TZipRec& rec) noexcept;
// HeaderOffset of the first file entry named exactly `name` ('\'-separated, as
// decoded), else ZipNotFound (-1). Offsets are never negative, so -1 always means
// "not found".
int64_t ZipFindEntry(keel::TStream* stream, std::string_view name) noexcept;
// Fills `found` with the first file entry named `name`: ZipOk, or ZipNotFound.
// Names are decoded in found.NameCharset, as the walk decodes them.
int32_t ZipFindEntry(keel::TStream* stream, std::string_view name, TZipRec& found) noexcept;

// Path helpers on '\'-separated texts.
void SlashesToBackslashes(std::string& text) noexcept;
// Every `from` in `text` becomes `to`.
void ReplaceByte(std::string& text, char from, char to) noexcept;
std::string PathFileName(std::string_view text);
std::string PathFolder(std::string_view text);
struct TSplitFolder {
    std::string Folder;
    bool HasFolder = false;
};
TSplitFolder SplitFolder(std::string_view text);

// Extraction. `in` is positioned at the entry's local header. `centralCompressSize`
// is the entry's compressed size from the central directory when the caller has it
// (-1 when not): a stored entry whose local header defers its sizes needs it, and
// when given, the data may not reach past it, whatever the local header says
// (else ZipErrData). Every extraction takes `options` last: they choose how it
// decodes, never what it gives.
int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, int64_t centralCompressSize = -1,
                        const TDecodeOptions& options = {}) noexcept;
// Extracts the entry that `entry` describes (found by the walk or ZipFindEntry):
// seeks to its local header; its central sizes stand in for deferred ones, the
// data may not reach past its central compressed size nor past a local one (else
// ZipErrData), no more than its declared size is produced (else ZipErrOverrun),
// and an entry whose data overlap another's is refused (ZipErrOverlap).
int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, const TZipEntry& entry,
                        const TDecodeOptions& options = {}) noexcept;
int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, const TZipRec& rec,
                        const TDecodeOptions& options = {}) noexcept;

// The same two from an archive that is whole in memory into a vector: use them
// when the caller holds the archive's bytes and wants the entry's bytes in memory
// (a test of every entry, a benchmark, a viewer). A deflated entry of known size
// is then decoded in one pass straight into `out`, without the window, the input
// blocks or their copies; anything that pass does not take on (damage, unusual
// codes) goes to the block decoder. Results, bytes and CRC checks are those of
// the stream functions. `out` is emptied first and holds what the entry gave,
// as an output stream would, when it fails as well.
int32_t ZipExtractEntryInMemory(std::span<const uint8_t> archive, const TZipRec& entry, std::vector<uint8_t>& out,
                                const TDecodeOptions& options = {}) noexcept;
// The entry whose local header is at `headerOffset`, as ZipExtractEntry(in, out,
// centralCompressSize) with `in` positioned there.
int32_t ZipExtractEntryInMemory(std::span<const uint8_t> archive, int64_t headerOffset, std::vector<uint8_t>& out,
                                int64_t centralCompressSize = -1, const TDecodeOptions& options = {}) noexcept;

// Where the data of the entry whose local header is at `headerOffset` begin (after
// the header's name and extra field), or -1 when no local header is there: for a
// caller that hands the compressed bytes to another decoder.
int64_t ZipDataOffset(keel::TStream* in, int64_t headerOffset) noexcept;

// A total of entry sizes that stops at the largest value rather than wrap: sizes
// are never negative, but a hostile directory may give many of 2^56 bytes.
inline int64_t AddSizes(int64_t total, int64_t size) noexcept
{
    return size > INT64_MAX - total ? INT64_MAX : total + size;
}

// How EscapeName shows the bytes that must not reach a screen raw.
enum class TNameNotation : uint8_t {
    // Control bytes (CR, LF, tab, ESC, ...) in caret notation ("^J"), C1 controls of
    // a UTF-8 name (C2 80 to C2 9F) as "^~" and the letter of their 7-bit form
    // (U+009B, CSI, is "^~["), a '^' doubled only where it would start an escape
    // ("a^b" stays, "^A" is "^^A"): reversible (UnescapeName), for the lists of the
    // element, whose items are looked up again by the text shown.
    Caret,
    // Tab, LF and CR as \t, \n and \r, other control bytes as \xHH, a C1 control in
    // UTF-8 as its two bytes \xc2\xHH: the terminal's usual form, for the command line.
    Backslash,
};

// An entry name for display: every control byte escaped in the notation given,
// every other byte as it is; so a name never splits a row or reaches a terminal
// raw. A single byte 80 to 9F is no control, nor is C2 followed by one in a name that
// is not UTF-8 as a whole: in code page 437 names they are letters.
std::string EscapeName(std::string_view name, TNameNotation notation = TNameNotation::Caret);
// The same added to the end of `shown`: a caller that shows many names reuses one buffer.
void AppendEscapedName(std::string& shown, std::string_view name, TNameNotation notation = TNameNotation::Caret);
std::string UnescapeName(std::string_view shown);
