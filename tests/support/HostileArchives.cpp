// Hostile archives, built byte by byte where the ordinary builder keeps fields consistent.
#include "HostileArchives.h"

#include "BitWriter.h"
#include "Crc32.h"
#include "ZipBuilder.h"

namespace ziptest {

namespace {

// Builds zip archives in memory that a reader may misjudge, each returned under a short label.
// Cases that need only odd names, modes or data go through TZipBuilder; those whose headers must
// disagree are written with LocalHeader, PutCentral and PutEndRecord, or patched after Build. The
// hand-written ones keep a fixed order: local headers with their data, then the central records,
// then the end record. Each central record's offset is the output's size just before its local
// header is appended.
TEntryLayout UnixSpec(std::string name, std::string_view content, uint32_t mode)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Data = Bytes(content);
    e.MadeBy = 3 << 8 | 30;
    e.ExternalAttr = mode << 16;
    return e;
}

std::string WithNul(std::string_view text)
{
    std::string s;
    for (const char c : text)
        s += c == '0' ? '\0' : c; // "0" marks a NUL in the literals below
    return s;
}

// Thirty fixed bytes, then the name and no extra field. The method sits at byte 8, after the
// signature, version and flags, which HugeSizesArchive relies on to patch it.
std::vector<uint8_t> LocalHeader(const std::string& name, uint32_t crc = 0, uint32_t compressSize = 0,
                                 uint32_t size = 0)
{
    std::vector<uint8_t> h;
    Put32(h, 0x04034B50);
    Put16(h, 20);
    Put16(h, 0);          // flags
    Put16(h, 8);          // deflated
    Put32(h, 0x5A8C6000); // 2025-04-12 12:00:00
    Put32(h, crc);
    Put32(h, compressSize);
    Put32(h, size);
    Put16(h, static_cast<uint32_t>(name.size()));
    Put16(h, 0);
    PutBytes(h, name);
    return h;
}

// Kept apart from the local header's arguments so that the two descriptions of one entry can
// disagree.
struct TCentral {
    std::string Name;
    uint32_t Crc = 0;
    uint32_t CompressSize = 0;
    uint32_t Size = 0;
    uint16_t Method = 0;
    uint32_t Offset = 0;
    std::vector<uint8_t> Extra;
};

void PutCentral(std::vector<uint8_t>& out, const TCentral& c)
{
    Put32(out, 0x02014B50);
    Put16(out, 20);
    Put16(out, 45);
    Put16(out, 0);
    Put16(out, c.Method);
    Put32(out, 0x5A8C6000);
    Put32(out, c.Crc);
    Put32(out, c.CompressSize);
    Put32(out, c.Size);
    Put16(out, static_cast<uint32_t>(c.Name.size()));
    Put16(out, static_cast<uint32_t>(c.Extra.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, c.Offset);
    PutBytes(out, c.Name);
    out.insert(out.end(), c.Extra.begin(), c.Extra.end());
}

// Call it straight after the last PutCentral: the directory's size is taken as everything from
// directoryStart to the present end of `out`, before the record adds its own bytes.
void PutEndRecord(std::vector<uint8_t>& out, uint32_t count, uint32_t directoryStart)
{
    const auto size = static_cast<uint32_t>(out.size()) - directoryStart;
    Put32(out, 0x06054B50);
    Put32(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, size);
    Put32(out, directoryStart);
    Put16(out, 0);
}

} // namespace

THostileArchive NulPartsArchive()
{
    TZipBuilder b;
    b.Add(UnixSpec(WithNul("..0/..0/PWNED.txt"), "pwned", 0100644))
        .Add(UnixSpec(WithNul("..0/..0/"), "", 040777))
        .Add(UnixSpec(WithNul("..0/l"), "x", 0120777))
        .Stored("ok.txt", "ok");
    return {"nul-parts", b.Build()};
}

std::string Ups(int levels)
{
    std::string up;
    for (int i = 0; i < levels; ++i)
        up += "../";
    return up;
}

THostileArchive LinkDepthArchive()
{
    TZipBuilder b;
    // Repeated slashes and "." parts add no depth on disk. This link really lies one folder down,
    // in "a", though counting separators gives 40; likewise "x/././l" lies one folder down, not
    // three.
    b.Add(UnixSpec("a" + std::string(40, '/') + "l", Ups(40) + "etc/passwd", 0120777))
        .Add(UnixSpec("./l", "..", 0120777))
        .Add(UnixSpec("x/././l", "../../..", 0120777));
    return {"link-depth", b.Build()};
}

THostileArchive QuotedBombArchive(int count, int64_t kernelBytes)
{
    // The kernel: one zero, then matches of 258 bytes one back, two bits each in
    // a block whose codes know nothing else.
    std::vector<uint8_t> litLengths(286, 0);
    // Lengths 2, 2 and 1 make a complete code (1/4 + 1/4 + 1/2). Symbol 285 means 258 bytes with
    // no extra bits, so a match costs one bit for its length and one for its distance.
    litLengths[0] = 2;
    litLengths[256] = 2;
    litLengths[285] = 1;
    TDeflateWriter kernel;
    kernel.DynamicBlock(true, litLengths, {1, 1}).Literal(0);
    int64_t kernelOut = 1;
    // Stops before passing kernelBytes: the default 2,097,152 gives 8,128 matches and 2,097,025
    // zeros from about 2 KB of data.
    for (; kernelOut + 258 <= kernelBytes; kernelOut += 258)
        kernel.Match(258, 1);
    kernel.EndOfBlock();

    // From the last entry back: entry i's data are a stored block quoting local
    // header i + 1, so it inflates to that header and all that entry i + 1
    // inflates to; its local header gives the true CRC, sizes and compressed
    // size of that chain, its central header a compressed size of 0.
    std::vector<uint8_t> data = kernel.Bytes();                     // entry i's data and all after them
    std::vector<uint8_t> output(static_cast<size_t>(kernelOut), 0); // what entry i inflates to
    std::vector<std::vector<uint8_t>> headers(count);
    std::vector<TCentral> central(count);
    // Runs backwards because a header's CRC and sizes cover all that follows it in the chain,
    // including the next header, which must therefore be final first.
    for (int i = count - 1; i >= 0; --i) {
        TCentral& c = central[i];
        // Adding 1000 and dropping the first digit pads the number, so 7 becomes "bomb007.bin".
        c.Name = "bomb" + std::to_string(1000 + i).substr(1) + ".bin";
        c.Method = 8;
        c.Crc = Crc32(output.data(), static_cast<int32_t>(output.size()));
        c.Size = static_cast<uint32_t>(output.size());
        headers[i] = LocalHeader(c.Name, c.Crc, static_cast<uint32_t>(data.size()), c.Size);
        if (i > 0) {
            std::vector<uint8_t> quote;
            const auto len = static_cast<uint32_t>(headers[i].size());
            quote.push_back(0); // not final, stored, then byte-aligned
            Put16(quote, len);
            // A stored block gives its length and then the complement: a 41-byte header has 0x0029
            // and 0xFFD6.
            Put16(quote, ~len & 0xFFFF);
            quote.insert(quote.end(), headers[i].begin(), headers[i].end());
            // From here `data` and `output` describe entry i - 1: data grows by the five block
            // bytes plus the header, output by the header alone.
            data.insert(data.begin(), quote.begin(), quote.end());
            output.insert(output.begin(), headers[i].begin(), headers[i].end());
        }
    }
    std::vector<uint8_t> out;
    // Writes each header once. The bytes after entry 0's header then equal the `data` built above,
    // so one copy of the kernel serves all entries.
    for (int i = 0; i < count; ++i) {
        central[i].Offset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), headers[i].begin(), headers[i].end());
        if (i + 1 < count) { // the quote's own block header; its bytes are the next local header
            const auto len = static_cast<uint32_t>(headers[i + 1].size());
            out.push_back(0);
            Put16(out, len);
            Put16(out, ~len & 0xFFFF);
        } else {
            out.insert(out.end(), kernel.Bytes().begin(), kernel.Bytes().end());
        }
    }
    const auto directoryStart = static_cast<uint32_t>(out.size());
    for (const TCentral& c : central)
        PutCentral(out, c);
    PutEndRecord(out, static_cast<uint32_t>(count), directoryStart);
    return {"quoted-bomb", out};
}

std::string SamePathFirst()
{
    return std::string(8 << 20, 'A');
}

THostileArchive SamePathArchive()
{
    TZipBuilder b;
    b.Stored("dup.txt", SamePathFirst());
    for (int i = 10; i < 25; ++i)
        b.Stored("fill/" + std::to_string(i), "f");
    b.Stored("./dup.txt", "B");
    return {"same-path", b.Build()};
}

std::map<std::string, std::string> SamePathResult(const std::string& dup)
{
    // Keys follow rig::TreeContents, where a folder ends in "/" and holds nothing.
    std::map<std::string, std::string> result{{"dup.txt", dup}, {"fill/", ""}};
    for (int i = 10; i < 25; ++i)
        result["fill/" + std::to_string(i)] = "f";
    return result;
}

THostileArchive DataFolderArchive(bool goodCrc)
{
    TEntryLayout folder;
    folder.Name = "d/";
    folder.Data.assign(1000, 'x');
    folder.Plain = folder.Data;
    if (!goodCrc)
        folder.Plain[0] = 'y';
    TZipBuilder b;
    b.Stored("a.txt", "a").Add(folder).Stored("b.txt", "b");
    return {goodCrc ? "data-folder" : "data-folder-bad-crc", b.Build()};
}

THostileArchive CountZeroArchive()
{
    std::vector<uint8_t> bytes =
        TZipBuilder().Stored("one.txt", "1").Stored("two.txt", "2").Stored("three.txt", "3").Build();
    // The end record is 22 bytes when no archive comment follows it. The directory's offset, at
    // byte 16 of the record, is left true, so the three central records can still be found.
    const size_t end = bytes.size() - 22;
    for (size_t field = end + 8; field < end + 16; ++field) // both counts and the size
        bytes[field] = 0;
    return {"count-zero", bytes};
}

THostileArchive HugeSizesArchive()
{
    std::vector<uint8_t> out;
    std::vector<TCentral> central;
    for (int i = 0; i < 200; ++i) {
        TCentral c;
        c.Name = "huge" + std::to_string(i) + ".bin";
        // All ones in a 32-bit size sends the reader to the zip64 extra field for the real value.
        c.CompressSize = 0xFFFFFFFF;
        c.Size = 0xFFFFFFFF;
        c.Crc = 0;
        c.Offset = static_cast<uint32_t>(out.size());
        Put16(c.Extra, 0x0001);
        Put16(c.Extra, 16);
        // Four 32-bit words make the two 64-bit sizes. Adding such a size to a nonzero 64-bit
        // offset wraps round to one less than the offset.
        for (int k = 0; k < 4; ++k)
            Put32(c.Extra, 0xFFFFFFFF);
        std::vector<uint8_t> local = LocalHeader(c.Name);
        // LocalHeader writes deflate; this makes the method agree with the central record's 0. The
        // local sizes stay 0 although one byte of data follows.
        local[8] = 0; // stored
        out.insert(out.end(), local.begin(), local.end());
        PutBytes(out, "x");
        central.push_back(std::move(c));
    }
    const auto directoryStart = static_cast<uint32_t>(out.size());
    for (const TCentral& c : central)
        PutCentral(out, c);
    PutEndRecord(out, static_cast<uint32_t>(central.size()), directoryStart);
    return {"huge-sizes", out};
}

} // namespace ziptest
