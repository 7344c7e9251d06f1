// Extracting one entry: local header checks, method dispatch, data descriptor and CRC.
#include "DecoderState.h"
#include "DecryptInput.h"
#include "Headers.h"
#include "HuffTables.h"
#include "KeelUnzip.h"
#include "MemoryStreams.h"
#include "ZipMethods.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr uint16_t FlagEncrypted = 1 << 0;
constexpr uint16_t FlagDataDescriptor = 1 << 3;   // sizes and CRC follow the data
constexpr uint16_t FlagStrongEncryption = 1 << 6; // PKWARE's certificate-based encryption: not read
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodShrunk = 1;
constexpr uint16_t MethodImploded = 6;
constexpr uint16_t MethodDeflated = 8;
constexpr uint16_t MethodDeflate64 = 9;

// The compressed size of the entry whose local header is at `headerOffset`, from
// the central directory, or SizeUnknown.
int64_t CentralCompressSize(keel::TStream* in, int64_t headerOffset)
{
    TZipRec rec;
    for (int32_t rc = ZipFirstEntry(in, rec); rc == ZipOk; rc = ZipNextEntry(rec))
        if (rec.HeaderOffset == headerOffset)
            return rec.CompressSize;
    return SizeUnknown;
}

// What the central directory says about the entry, when the caller has it.
struct TCentralInfo {
    int64_t CompressSize = -1; // -1: not known
    int64_t Size = -1;         // -1: not known
    TAesInfo Aes;              // stands in when the local header has no AES block
};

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

// One of the decoder's own methods, or else the decoder installed for the method.
int32_t RunDecompressor(uint16_t method, TMethodDecode installed, TDecoderState& s)
{
    switch (method) {
    case MethodStored:
        return CopyStored(s);
    case MethodShrunk:
        return Unshrink(s);
    case MethodImploded:
        return Explode(s);
    case MethodDeflated:
        return Inflate(s);
    case MethodDeflate64:
        return Inflate64(s);
    default:
        if (!installed)
            return ZipErrMethod; // not reached: the method check lets only those above through
        TMethodIo io(s);
        return installed(io);
    }
}

// The memory of the extractions on one thread, kept from entry to entry: the
// decoder state, a work area for the largest method's needs and inflate's table
// area. Between entries the work area is all zeros, as a fresh one would be.
struct TDecoderWork {
    TDecoderState State;
    std::unique_ptr<uint8_t[]> Area; // LargestWorkAreaSize bytes
    THuffArea Huff;
};

thread_local std::unique_ptr<TDecoderWork> ThreadWork;
thread_local bool ThreadWorkInUse = false;

// The work of one extraction: the thread's own, or a fresh one while the
// thread's is taken (an output stream that extracts another entry as it writes).
// Null when memory runs out.
class TWorkLease {
public:
    TWorkLease() noexcept
    {
        if (!ThreadWorkInUse) {
            if (!ThreadWork)
                ThreadWork = MakeWork();
            if (ThreadWork) {
                ThreadWorkInUse = true;
                Work = ThreadWork.get();
                Work->State.Renew();
            }
            return;
        }
        Own = MakeWork();
        Work = Own.get();
    }
    ~TWorkLease()
    {
        if (Work == nullptr)
            return;
        // zero what the entry wrote, so that the next one finds a fresh area
        std::fill_n(Work->Area.get(), Touched, uint8_t{0});
        if (Work == ThreadWork.get())
            ThreadWorkInUse = false;
    }
    TWorkLease(const TWorkLease&) = delete;
    TWorkLease& operator=(const TWorkLease&) = delete;

    TDecoderWork* Get() const { return Work; }
    // The first `n` bytes of the work area may hold the entry's bytes now.
    void Touch(uint32_t n) noexcept { Touched = std::max(Touched, std::min(n, LargestWorkAreaSize)); }

private:
    TDecoderWork* Work = nullptr;
    std::unique_ptr<TDecoderWork> Own;
    uint32_t Touched = 0;

    static std::unique_ptr<TDecoderWork> MakeWork() noexcept
    {
        std::unique_ptr<TDecoderWork> work(new (std::nothrow) TDecoderWork{});
        if (work)
            work->Area.reset(new (std::nothrow) uint8_t[LargestWorkAreaSize]());
        return work && work->Area ? std::move(work) : nullptr;
    }
};

// How much of the work area a decompressor may have written: inflate writes its
// window from the start and flushes it before it wraps, stored data fill it a
// read at a time; the legacy methods lay out tables everywhere; an installed
// decoder decodes into the window's first WindowSize bytes (TMethodIo::Output).
uint32_t AreaWritten(uint16_t method, const TDecoderState& s) noexcept
{
    switch (method) {
    case MethodStored:
        return static_cast<uint32_t>(std::min<int64_t>(s.CompressedLimit, WindowSize));
    case MethodDeflated:
    case MethodDeflate64:
        return std::max(s.WindowFlushed, s.WindowIndex);
    case MethodShrunk:
    case MethodImploded:
        return UnshrinkWorkAreaSize;
    default:
        return WindowSize;
    }
}

int32_t ExtractEntry(keel::TStream* in, keel::TStream* out, const TCentralInfo& central, const TDecodeOptions& options,
                     const TMemoryIo& memory = {}) noexcept
{
    TWorkLease lease;
    TDecoderWork* const work = lease.Get();
    if (!work)
        return ZipErrMemory;
    TDecoderState& s = work->State;
    s.InputStream = in;
    const int64_t headerPos = in->Position();

    TLocalHeader local;
    if (!ReadLocalHeader(in, local))
        return ZipErrData;
    const uint16_t flags = local.Flags;
    const bool encrypted = (flags & FlagEncrypted) != 0;
    // An AES entry's method is in its AES block; the header says 99.
    const TAesInfo aes = local.Aes.Version != 0 ? local.Aes : central.Aes;
    const bool isAes = encrypted && local.Method == AesMethod && aes.Version != 0;
    const uint16_t method = isAes ? aes.ActualMethod : local.Method;
    const uint32_t headerCrc = local.Crc;
    const int64_t compressSize = local.CompressSize;
    const int64_t size = local.Size;
    const int64_t dataPos = headerPos + LocalHeaderLen + local.NameLen + local.ExtraLen;

    // The data may take no more than the central compressed size when the caller
    // has it: the walk checked only the central ranges against each other. A local
    // size that is given (not 0, no flag bit 3) bounds them as well, so that a
    // central size too large still leaves the entry its own data; a local 0 without
    // the flag is a writer's slip, and the central size stands alone.
    uint32_t expectedCrc = headerCrc;
    const bool localSizes = !(flags & FlagDataDescriptor);
    if (central.CompressSize >= 0)
        s.CompressedLimit =
            localSizes && compressSize > 0 ? std::min(compressSize, central.CompressSize) : central.CompressSize;
    else if (localSizes)
        s.CompressedLimit = compressSize;
    else if (method == MethodStored || encrypted)
        // A stored entry has no end marker: its size must come from the central
        // directory (Python's zipfile writes such entries to unseekable streams).
        // So must an encrypted entry's: the cipher ends where the data end.
        s.CompressedLimit = CentralCompressSize(in, headerPos);
    else
        s.CompressedLimit = SizeUnknown;
    if (!localSizes) {
        // The sizes and CRC follow the data; the central directory's sizes stand in when known.
        s.UncompressedSize = central.Size >= 0 ? central.Size : SizeUnknown;
        expectedCrc = 0;
    } else {
        s.UncompressedSize = size;
    }
    // No more than the declared size comes out: the central one when known, else the local one.
    s.OutputLimit = central.Size >= 0 ? central.Size : localSizes ? size : SizeUnknown;

    const TMethodDecode installed = ZipInstalledMethod(method); // never one for the decoder's own methods
    if (!IsOwnMethod(method) && !installed)
        return ZipErrMethod;
    s.EntryFlags = flags;
    if (encrypted && ((flags & FlagStrongEncryption) || (isAes && !ZipInstalledCrypto())))
        return ZipErrMethod;
    if (encrypted && !options.Password)
        return ZipErrEncrypted;

    s.BytesTaken = 0;
    s.InputRead = 0;
    in->Seek(dataPos);
    s.OutputStream = out;
    s.Options = options;
    s.Memory = memory;

    // An encrypted entry's data pass through the cipher on their way to the method;
    // inflate's memory loop, which reads the archive's bytes itself, stays out.
    // made only for an encrypted entry: it is large, and an entry of no data costs
    // about as much as clearing it
    std::unique_ptr<TDecryptInput> decrypt;
    if (encrypted) {
        if (s.CompressedLimit == SizeUnknown)
            return ZipErrData;
        TEncryption encryption;
        encryption.Password = *options.Password;
        // the check byte: the CRC's high byte, or the time's when the CRC comes after the data
        encryption.CheckByte = static_cast<uint8_t>(flags & FlagDataDescriptor ? local.DosTime >> 8 : headerCrc >> 24);
        encryption.Aes = isAes ? &aes : nullptr;
        decrypt.reset(new (std::nothrow) TDecryptInput);
        if (!decrypt)
            return ZipErrMemory;
        if (const int32_t rc = decrypt->Open(in, encryption, s.CompressedLimit); rc != ZipOk)
            return rc;
        s.InputStream = &*decrypt;
        s.Memory = {};
    }

    s.Window = work->Area.get();
    s.Huff = &work->Huff;
    s.EndOfInput = false;
    s.Crc = 0xFFFFFFFF;
    s.StartInput(); // the descriptor after stored data is read through the bit reader too
    int32_t rc = RunDecompressor(method, installed, s);
    lease.Touch(AreaWritten(method, s));
    // Data that end past the compressed size are damage whatever their CRC: the bytes
    // beyond may be another entry's, decoded once more.
    if (rc == ZipOk && s.InputConsumed() > s.CompressedLimit)
        return encrypted && !isAes ? ZipErrPasswordOrData : ZipErrData;
    const uint32_t crcProduced = ~s.Crc;
    if (rc == ZipOk && (flags & FlagDataDescriptor))
        expectedCrc = ReadDescriptorCrc(s, crcProduced);
    // AES: the authentication code covers the encrypted data, and with version 2
    // stands in for the CRC, which the writer left 0.
    const int32_t decoded = rc;
    const int32_t authentic = rc == ZipOk && decrypt && decrypt->IsAes() ? decrypt->Finish() : ZipOk;
    const bool checkCrc = !(isAes && aes.Version == 2);

    // Data that go on past the declared size are damage, whatever their CRC; a write
    // failure stays a write failure, and memory that could not be had (or that a
    // method's decoder may not take) says nothing about the data. Then data that
    // are not what was encrypted (AES's code differs) are damage, whatever their CRC.
    // Otherwise a CRC mismatch replaces any other code.
    if (s.Overrun)
        rc = ZipErrOverrun;
    else if (authentic != ZipOk)
        rc = authentic;
    else if (rc != ZipErrWrite && rc != ZipErrMemory && checkCrc && crcProduced != expectedCrc)
        rc = ZipErrCrc;
    // Damage after the traditional cipher's one-byte check passed may be a wrong
    // password; data that end too soon are cut short whatever the password.
    if (encrypted && !isAes && decoded != ZipErrInput && (rc == ZipErrCrc || rc == ZipErrData || rc == ZipErrOverrun))
        rc = ZipErrPasswordOrData;
    return rc;
}

} // namespace

int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, int64_t centralCompressSize,
                        const TDecodeOptions& options) noexcept
{
    TCentralInfo central;
    central.CompressSize = centralCompressSize;
    return ExtractEntry(in, out, central, options);
}

int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, const TZipRec& rec,
                        const TDecodeOptions& options) noexcept
{
    // the record's own fields, as its callers know them; the walk copied them from the entry
    if (rec.Entry.Overlaps)
        return ZipErrOverlap;
    in->Seek(rec.HeaderOffset);
    return ExtractEntry(in, out, TCentralInfo{rec.CompressSize, rec.Size, rec.Entry.Aes}, options);
}

int32_t ZipExtractEntry(keel::TStream* in, keel::TStream* out, const TZipEntry& entry,
                        const TDecodeOptions& options) noexcept
{
    if (entry.Overlaps)
        return ZipErrOverlap;
    in->Seek(entry.HeaderOffset);
    return ExtractEntry(in, out, TCentralInfo{entry.CompressSize, entry.Size, entry.Aes}, options);
}

int32_t ZipExtractEntryInMemory(std::span<const uint8_t> archive, const TZipRec& entry, std::vector<uint8_t>& out,
                                const TDecodeOptions& options) noexcept
{
    out.clear();
    if (entry.Entry.Overlaps)
        return ZipErrOverlap;
    TSpanStream in(archive);
    TVectorSink sink(out);
    in.Seek(entry.HeaderOffset);
    return ExtractEntry(&in, &sink, TCentralInfo{entry.CompressSize, entry.Size, entry.Entry.Aes}, options,
                        TMemoryIo{archive, &out});
}

int32_t ZipExtractEntryInMemory(std::span<const uint8_t> archive, int64_t headerOffset, std::vector<uint8_t>& out,
                                int64_t centralCompressSize, const TDecodeOptions& options) noexcept
{
    out.clear();
    TSpanStream in(archive);
    TVectorSink sink(out);
    in.Seek(headerOffset);
    TCentralInfo central;
    central.CompressSize = centralCompressSize;
    return ExtractEntry(&in, &sink, central, options, TMemoryIo{archive, &out});
}
