// The buffered part of the file stream; the platform files open, read, write and cut.
#include "keel/FileStream.h"

#include <algorithm>
#include <cstring>

namespace keel {

namespace {
constexpr int32_t ReadBufferSize = 64 * 1024;
}

int64_t TFileStream::Size()
{
    return FileSize;
}

int64_t TFileStream::Seek(int64_t position)
{
    Pos = std::max<int64_t>(position, 0);
    return Pos;
}

TFileStream::TReadBuffer* TFileStream::BufferAtPos()
{
    for (TReadBuffer& b : Buffers)
        if (Pos >= b.Start && Pos - b.Start < b.Fill) {
            b.LastUse = ++UseCount;
            return &b;
        }
    return nullptr;
}

bool TFileStream::Refill(int32_t count)
{
    // A read that goes on where a buffer ends continues in that buffer; any other
    // takes the buffer used longest ago, so two runs of reads in two places (the
    // central directory and the entries' data) each keep a buffer of their own.
    TReadBuffer* last = &Buffers[0];   // used most recently
    TReadBuffer* oldest = &Buffers[0]; // used longest ago
    for (TReadBuffer& b : Buffers) {
        if (b.LastUse > last->LastUse)
            last = &b;
        if (b.LastUse < oldest->LastUse)
            oldest = &b;
    }
    TReadBuffer* target = Pos == last->Start + last->Fill ? last : oldest;
    // A backward scan (the end record search: each read ends at or in the bytes
    // read before) fills the buffer up to where the read ends.
    const bool backward = last->Fill > 0 && Pos < last->Start && Pos + count >= last->Start;
    target->Bytes.resize(ReadBufferSize);
    target->Start = backward ? std::max<int64_t>(0, Pos + count - ReadBufferSize) : Pos;
    target->Fill = std::max(ReadAt(target->Start, target->Bytes.data(), ReadBufferSize), 0);
    target->LastUse = ++UseCount;
    return Pos - target->Start < target->Fill; // a file that shrank may end before Pos
}

void TFileStream::DropBuffers()
{
    for (TReadBuffer& b : Buffers)
        b.Fill = 0;
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || Pos >= FileSize)
        return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, FileSize - Pos));
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (const TReadBuffer* b = BufferAtPos()) {
            const int64_t inBuffer = Pos - b->Start;
            const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, b->Fill - inBuffer));
            std::memcpy(out + done, b->Bytes.data() + inBuffer, static_cast<size_t>(n));
            done += n;
            Pos += n;
            continue;
        }
        if (count - done >= ReadBufferSize) {
            // a large read goes straight to the caller's buffer
            const int32_t n = ReadAt(Pos, out + done, count - done);
            if (n <= 0)
                break;
            done += n;
            Pos += n;
            continue;
        }
        if (!Refill(count - done))
            break;
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || Mode != TFileMode::CreateWrite || !IsOpen())
        return 0;
    DropBuffers(); // the read buffers may hold what is being overwritten
    const int32_t n = std::max(WriteAt(Pos, buffer, count), 0);
    Pos += n;
    // each write leaves the file ending where it stopped
    if (!Truncate(Pos))
        return 0;
    FileSize = Pos;
    return n;
}

bool TFileStream::SetEndHere()
{
    if (Mode != TFileMode::CreateWrite || !IsOpen() || !Truncate(Pos))
        return false;
    DropBuffers();
    FileSize = Pos;
    return true;
}

} // namespace keel
