// Properties of entries and archives in words, from what the directory walk read.
#include "EntryProperties.h"

#include "EntryText.h"
#include "wvTime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Little-endian fields of a central header as read.
uint16_t Header16(const TZipRec& rec, size_t at)
{
    // The low byte comes first, so the bytes 14 00 (hex) read as 20. Both at and at + 1 must lie
    // inside Header.
    return static_cast<uint16_t>(rec.Header[at] | rec.Header[at + 1] << 8);
}

uint32_t Header32(const TZipRec& rec, size_t at)
{
    // The high half is widened to uint32_t before the shift: a uint16_t would be promoted to int,
    // and a half of 0x8000 or more would then be shifted into the sign bit.
    return static_cast<uint32_t>(Header16(rec, at)) | static_cast<uint32_t>(Header16(rec, at + 2)) << 16;
}

// The 32-bit sizes or the offset hold the mark that sends the reader to the Zip64 field.
bool UsesZip64(const TZipRec& rec)
{
    // The offsets are those of the compressed size, the uncompressed size and the local header's
    // position. The raw header is read because the entry's own Size and CompressSize already hold
    // the Zip64 values, where the mark can no longer be seen.
    return Header32(rec, 20) == Zip64Marker || Header32(rec, 24) == Zip64Marker || Header32(rec, 42) == Zip64Marker;
}

// "2.0" from a version number of the format (20).
std::string VersionText(uint8_t version)
{
    return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// A host number without a name here keeps its number, so 12 gives "system 12".
std::string HostName(uint8_t host)
{
    switch (host) {
    case 0:
        return "MS-DOS or Windows (FAT)";
    case 1:
        return "Amiga";
    case 2:
        return "OpenVMS";
    case 3:
        return "Unix";
    case 4:
        return "VM/CMS";
    case 5:
        return "Atari ST";
    case 6:
        return "OS/2 (HPFS)";
    case 7:
        return "Macintosh";
    case 10:
        return "Windows (NTFS)";
    case 11:
        return "MVS";
    case 14:
        return "VFAT";
    case 16:
        return "BeOS";
    case 18:
        return "OS/400";
    case 19:
        return "macOS";
    default:
        return "system " + std::to_string(host);
    }
}

// Takes the low byte of the external attributes and names its bits in the table's order: 0x21
// gives "R (read-only), A (archive)". Bits outside the table are passed over, so 8 alone gives
// "none".
std::string DosAttributes(uint8_t attr)
{
    std::string text;
    const struct {
        uint8_t Bit;
        const char* Name;
    } flags[] = {{1, "R (read-only)"}, {2, "H (hidden)"}, {4, "S (system)"}, {32, "A (archive)"}, {16, "D (folder)"}};
    for (const auto& f : flags)
        if (attr & f.Bit)
            text += (text.empty() ? "" : ", ") + std::string(f.Name);
    return text.empty() ? "none" : text;
}

std::string EncryptionText(const TZipEntry& e)
{
    if (!e.IsEncrypted())
        return "none";
    // The strengths 1, 2 and 3 become 128, 192 and 256 bits: 64 + 64 * 3 = 256. This test precedes
    // the one on the flags, so an entry with the AES field is reported as AES whatever bit 6 says.
    if (e.Aes.Version != 0)
        return "AES-" + std::to_string(64 + 64 * e.Aes.Strength) + " (AE-" + std::to_string(e.Aes.Version) + ")";
    if (e.Flags & 0x40)
        return "PKWARE strong encryption (cannot be read)";
    return "ZipCrypto (the traditional PKWARE cipher, weak)";
}

// Seconds since 1970 (UTC) as "2025-04-12 12:00:00 UTC".
std::string UtcText(int64_t seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite order and report failure
    // differently. Both fill the caller's struct, so no static buffer is shared between threads.
    if (gmtime_s(&parts, &t) != 0)
        return "a time past the calendar";
#else
    if (gmtime_r(&t, &parts) == nullptr)
        return "a time past the calendar";
#endif
    // A four-digit year needs 23 characters and the terminator; the rest leaves room for the
    // longer years a 64-bit time can reach.
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// Appends the value as it stands, so callers escape names and comments first; a line break inside
// one would otherwise start a line of its own.
void Line(std::string& text, std::string_view label, std::string_view value)
{
    text += label;
    text += ": ";
    text += value;
    text += "\r\n";
}

void SizeLines(std::string& text, int64_t size, int64_t compressSize)
{
    Line(text, "Size", SizeInWords(size));
    Line(text, "Compressed", SizeInWords(compressSize));
    Line(text, "Ratio", std::to_string(SavedPercent(size, compressSize)) + "% saved");
}

std::string CountText(int32_t n, const char* one, const char* many)
{
    return GroupDigits(std::to_string(n), ' ') + " " + (n == 1 ? one : many);
}

} // namespace

// To be called once for each entry. Folders are counted from the paths, so those without an entry
// of their own count too: "a/b/c.txt" adds "a/" and "a/b/", and a later "a/d.txt" adds none.
void AddToTotals(TPropertyTotals& totals, const TZipRec& rec)
{
    const TZipEntry& e = rec.Entry;
    // every folder above the entry (and the entry itself when it is one) counts once
    for (size_t slash = e.Name.find('/'); slash != std::string::npos; slash = e.Name.find('/', slash + 1)) {
        // The key keeps its final slash, which makes a folder's own entry and the paths below it
        // yield the same key. The insert's second is true just for a new key.
        if (totals.Seen.insert(e.Name.substr(0, slash + 1)).second)
            ++totals.Folders;
    }
    // Counted before the return for folders, because a folder's header can carry the Zip64 mark as
    // well.
    totals.Zip64 += UsesZip64(rec) ? 1 : 0;
    if (e.IsFolder())
        return;
    ++totals.Files;
    totals.Encrypted += e.IsEncrypted() ? 1 : 0;
    totals.Size = AddSizes(totals.Size, e.Size);
    totals.CompressSize = AddSizes(totals.CompressSize, e.CompressSize);
}

std::string MethodInWords(const TZipEntry& e)
{
    // For AES entries the header's method is just 99, so the one under the encryption is named
    // instead. A 99 without the AES field stays and ends as "method 99 (unknown)".
    const uint16_t method = e.Method == AesMethod && e.Aes.Version != 0 ? e.Aes.ActualMethod : e.Method;
    std::string words;
    switch (method) {
    case 0:
        words = "Stored";
        break;
    case 1:
        words = "Shrunk";
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Methods 2 to 5 are the factors 1 to 4, so method 4 gives factor 3.
        words = "Reduced (factor " + std::to_string(method - 1) + ")";
        break;
    case 6:
        words = "Imploded";
        break;
    case 8:
        words = "Deflated";
        break;
    case 9:
        words = "Deflate64";
        break;
    case 10:
        words = "PKWARE DCL Imploded";
        break;
    case 12:
        words = "BZIP2";
        break;
    case 14:
        words = "LZMA";
        break;
    case 20:
    case 93:
        words = "Zstandard";
        break;
    case 94:
        words = "MP3";
        break;
    case 95:
        words = "XZ";
        break;
    case 96:
        words = "JPEG";
        break;
    case 97:
        words = "WavPack";
        break;
    case 98:
        words = "PPMd";
        break;
    default:
        words = "method " + std::to_string(method) + " (unknown)";
        break;
    }
    // Strength 3 over method 8 gives "AES-256 encrypted, Deflated".
    if (e.Method == AesMethod && e.Aes.Version != 0)
        words = "AES-" + std::to_string(64 + 64 * e.Aes.Strength) + " encrypted, " + words;
    return words;
}

// Builds the ten characters that ls shows: the type, then three each for owner, group and others.
// 0100644 gives "-rw-r--r--"; a regular file and an unlisted type both keep the leading dash.
std::string UnixModeText(uint32_t mode)
{
    std::string text(10, '-');
    switch (mode & 0170000) {
    case 0040000:
        text[0] = 'd';
        break;
    case 0120000:
        text[0] = 'l';
        break;
    case 0010000:
        text[0] = 'p';
        break;
    case 0020000:
        text[0] = 'c';
        break;
    case 0060000:
        text[0] = 'b';
        break;
    case 0140000:
        text[0] = 's';
        break;
    default:
        break;
    }
    const char* letters = "rwxrwxrwx";
    // The mask moves from 0400 (owner read) down to 0001 (execute for others), in step with the
    // letters.
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i))
            text[1 + i] = letters[i];
    // set-user-ID, set-group-ID and sticky take the place of an x: lower case over an x
    const auto special = [&](uint32_t bit, size_t at, char set) {
        // Reads what the loop above left in the x column, so it must run after it: 04755 gives
        // "-rwsr-xr-x", while 04644 has no x there and gives "-rwSr--r--".
        if (mode & bit)
            text[at] = text[at] == '-' ? static_cast<char>(set - 'a' + 'A') : set;
    };
    special(04000, 3, 's');
    special(02000, 6, 's');
    special(01000, 9, 't');
    return text;
}

std::string SizeInWords(int64_t size)
{
    // A negative size is shown as 0 bytes.
    size = std::max<int64_t>(size, 0);
    std::string text = GroupDigits(std::to_string(size), ' ') + (size == 1 ? " byte" : " bytes");
    if (size >= 1024)
        text += " (" + FormatSize(size) + ")";
    return text;
}

std::string EntryProperties(const TZipRec& rec)
{
    const TZipEntry& e = rec.Entry;
    // A copy, since the slashes are replaced in place and the record is const.
    std::string name = e.Name;
    SlashesToBackslashes(name);
    std::string text;
    Line(text, "Name", EscapeName(name));
    Line(text, "Type", e.IsFolder() ? "folder" : e.IsSymlink() ? "symbolic link" : "file");
    Line(text, "Method", MethodInWords(e));
    SizeLines(text, e.Size, e.CompressSize);
    // Eight hex digits, zero-padded, and the terminator.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", e.Crc);
    Line(text, "CRC-32", crc);
    // The DOS date is local time and the timestamp is UTC, so the two may differ by the zone's
    // offset for the same moment.
    std::string modified = FormatEntryDate(e.DosDateTime);
    if (e.ModTime != NoTime)
        modified += " (extended timestamp: " + UtcText(e.ModTime) + ")";
    Line(text, "Modified", modified);
    const uint8_t host = static_cast<uint8_t>(e.MadeBy >> 8);
    // A mode of 0 means another host, or a Unix host that stored no mode; both fall back to the
    // DOS attributes in the low byte.
    if (e.UnixMode() != 0)
        Line(text, "Attributes", UnixModeText(e.UnixMode()));
    else
        Line(text, "Attributes", DosAttributes(static_cast<uint8_t>(e.ExternalAttr)));
    if (e.Uid >= 0 || e.Gid >= 0)
        Line(text, "Owner", "user " + std::to_string(e.Uid) + ", group " + std::to_string(e.Gid));
    Line(text, "Encryption", EncryptionText(e));
    if (!e.Comment.empty())
        Line(text, "Comment", EscapeName(e.Comment));
    // The low byte of MadeBy is the version: 0x031E gives "Unix, version 3.0".
    Line(text, "Made by", HostName(host) + ", version " + VersionText(static_cast<uint8_t>(e.MadeBy)));
    // The entry keeps no such field, so it is read from the raw header at offset 6; the cast drops
    // its high byte.
    Line(text, "Version needed", VersionText(static_cast<uint8_t>(Header16(rec, 6))));
    Line(text, "Zip64", UsesZip64(rec) ? "yes" : "no");
    if (e.Overlaps)
        Line(text, "Warning", "its data are shared with another entry (a zip bomb): it is not extracted");
    return text;
}

std::string SelectionProperties(const TPropertyTotals& totals, const std::vector<std::string>& notFound)
{
    std::string text;
    Line(text, "Selected",
         CountText(totals.Files, "file", "files") + ", " + CountText(totals.Folders, "folder", "folders"));
    SizeLines(text, totals.Size, totals.CompressSize);
    if (totals.Encrypted > 0)
        Line(text, "Encrypted", CountText(totals.Encrypted, "file", "files"));
    // These names are added without EscapeName: TEntryPick::NotFound returns lines in the
    // listing's escaped form, and escaping them again could alter them.
    for (const std::string& name : notFound)
        Line(text, "Not in the archive", name);
    return text;
}

// The record is used here for what it says of the whole archive (comment, entry count, directory
// end, prefix), not for its entry; the sums come from the totals.
std::string ArchiveProperties(std::string_view file, int64_t archiveSize, const TPropertyTotals& totals,
                              const TZipRec& rec)
{
    std::string text;
    Line(text, "File", file.empty() ? std::string("none (the archive is held in memory)") : EscapeName(file));
    Line(text, "Archive size", SizeInWords(archiveSize));
    Line(text, "Entries",
         CountText(totals.Files, "file", "files") + ", " + CountText(totals.Folders, "folder", "folders"));
    SizeLines(text, totals.Size, totals.CompressSize);
    if (totals.Encrypted > 0)
        Line(text, "Encrypted", CountText(totals.Encrypted, "file", "files"));
    Line(text, "Comment", rec.ArchiveComment.empty() ? std::string("none") : EscapeName(rec.ArchiveComment));
    // Besides marked entries, 65,535 or more entries count as Zip64, as the plain end record's
    // 16-bit count reserves that value, and so does a directory that ends at or past the 32-bit
    // mark.
    const bool zip64 = totals.Zip64 > 0 || rec.EntryTotal >= 0xFFFF || rec.DirectoryEnd >= int64_t{Zip64Marker};
    Line(text, "Zip64", zip64 ? "yes" : "no");
    if (rec.PrefixLen > 0)
        Line(text, "Data before the archive", SizeInWords(rec.PrefixLen) + " (a self-extracting program)");
    return text;
}
