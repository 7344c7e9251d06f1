// Extracting one entry: local header checks, method dispatch, data descriptor and CRC.
#include "DecoderState.h"
#include "KeelUnzip.h"
#include "LeCursor.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"

#include <memory>
#include <new>

namespace {

constexpr uint16_t FlagEncrypted = 1 << 0;
constexpr uint16_t FlagDataDescriptor = 1 << 3; // sizes and CRC follow the data
constexpr uint32_t SupportedMethods = 0x143;    // bits 0 (stored), 1 (shrunk), 6 (imploded), 8 (deflated)
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodShrunk = 1;
constexpr uint16_t MethodImploded = 6;

// The compressed size of the entry whose local header is at `headerOffset`, from
// the central directory, or SizeUnknown.
int32_t CentralCompressSize(keel::TStream* in, int64_t headerOffset)
{
    TZipRec rec;
    for (int32_t rc = ZipFirstEntry(in, rec); rc == ZipOk; rc = ZipNextEntry(rec))
        if (rec.HeaderOffset == headerOffset)
            return rec.CompressSize;
    return SizeUnknown;
}

uint32_t ReadDescriptorWord(TDecoderState& s)
{
    s.NeedBits(16);
    const uint32_t low = s.BitBuffer & 0xFFFF;
    s.DropBits(16);
    s.NeedBits(16);
    const uint32_t high = s.BitBuffer & 0xFFFF;
    s.DropBits(16);
    return high << 16 | low;
}

// The CRC in the data descriptor after the data. Most writers (Info-ZIP zip
// streaming, Java's jar, Python's zipfile) begin the descriptor with its optional
// signature, others give the CRC alone: accept whichever matches.
uint32_t ReadDescriptorCrc(TDecoderState& s, uint32_t crcProduced)
{
    s.DropBits(s.BitCount % 8);
    const uint32_t first = ReadDescriptorWord(s);
    if (first == crcProduced || first != DataDescriptorSig)
        return first;
    return ReadDescriptorWord(s);
}

int32_t RunDecompressor(uint16_t method, TDecoderState& s)
{
    switch (method) {
    case MethodStored:
        return CopyStored(s);
    case MethodShrunk:
        return Unshrink(s);
    case MethodImploded:
        return Explode(s);
    default:
        return Inflate(s);
    }
}

} // namespace

int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, int32_t centralCompressSize) noexcept
{
    auto state = std::unique_ptr<TDecoderState>(new (std::nothrow) TDecoderState{});
    if (!state)
        return ZipErrMemory;
    TDecoderState& s = *state;
    s.InputStream = in;
    const int64_t headerPos = in->Position();

    uint8_t header[LocalHeaderLen];
    if (in->Read(header, LocalHeaderLen) != LocalHeaderLen)
        return ZipErrData;
    TLeCursor cur(header);
    if (cur.U32() != LocalHeaderSig)
        return ZipErrData;
    cur.Skip(2); // version needed to extract
    const uint16_t flags = cur.U16();
    const uint16_t method = cur.U16();
    cur.Skip(4); // DOS time and date
    const uint32_t headerCrc = cur.U32();
    const uint32_t compressSize = cur.U32();
    const uint32_t size = cur.U32();
    const uint16_t nameLen = cur.U16();
    const uint16_t extraLen = cur.U16();
    const int64_t dataPos = headerPos + LocalHeaderLen + nameLen + extraLen;

    uint32_t expectedCrc = headerCrc;
    if (flags & FlagDataDescriptor) {
        s.CompressedLimit = SizeUnknown;
        s.UncompressedSize = SizeUnknown;
        expectedCrc = 0;
        // A stored entry has no end marker: its size must come from the central
        // directory (Python's zipfile writes such entries to unseekable streams).
        if (method == MethodStored)
            s.CompressedLimit = centralCompressSize >= 0 ? centralCompressSize : CentralCompressSize(in, headerPos);
    } else {
        s.CompressedLimit = static_cast<int32_t>(compressSize);
        s.UncompressedSize = static_cast<int32_t>(size);
    }

    if (method >= 32 || !(SupportedMethods & (1u << method)))
        return ZipErrMethod;
    s.EntryFlags = flags;
    if (flags & FlagEncrypted)
        return ZipErrEncrypted;

    s.BytesTaken = 0;
    in->Seek(dataPos);
    s.OutputStream = out;

    const uint32_t workSize = method == MethodShrunk ? UnshrinkWorkAreaSize : WorkAreaSize;
    const std::unique_ptr<uint8_t[]> workArea(new (std::nothrow) uint8_t[workSize]());
    if (!workArea)
        return ZipErrMemory;
    s.Window = workArea.get();

    s.EndOfInput = false;
    s.Crc = 0xFFFFFFFF;
    s.StartInput(); // the descriptor after stored data is read through the bit reader too
    int32_t rc = RunDecompressor(method, s);
    const uint32_t crcProduced = ~s.Crc;
    if (rc == ZipOk && (flags & FlagDataDescriptor))
        expectedCrc = ReadDescriptorCrc(s, crcProduced);

    // a CRC mismatch replaces any other code
    if (crcProduced != expectedCrc)
        rc = ZipErrCrc;
    return rc;
}

int32_t ZipExtractToFile(keel::TStream* in, std::string_view target, int32_t headerOffset,
                         int32_t centralCompressSize) noexcept
{
    CreateFolderPath(PathFolder(target));
    keel::TFileStream file(target, keel::TFileMode::CreateWrite);
    in->Seek(headerOffset);
    const int32_t rc = ZipExtractEntry(in, &file, centralCompressSize);
    // An empty entry writes nothing: cut the file so that it does not keep the
    // contents of an older file of the same name.
    if (rc == ZipOk && !file.SetEndHere())
        return ZipErrWrite;
    return rc;
}

void CreateFolderPath(std::string_view path)
{
    if (path.empty())
        return;
    CreateFolderPath(PathFolder(path));
    keel::CreateFolder(path); // failures (exists, a drive, denied) show later, when the file is written
}
