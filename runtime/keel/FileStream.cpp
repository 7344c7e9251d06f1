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

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || Pos >= FileSize)
        return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, FileSize - Pos));
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int64_t inBuffer = Pos - BufferStart;
        if (inBuffer >= 0 && inBuffer < BufferFill) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, BufferFill - inBuffer));
            std::memcpy(out + done, Buffer.data() + inBuffer, static_cast<size_t>(n));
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
        Buffer.resize(ReadBufferSize);
        // a backward scan (the end record search) keeps the buffer ending where it stands
        const bool backward = BufferFill > 0 && Pos < BufferStart;
        BufferStart = backward ? std::max<int64_t>(0, Pos + (count - done) - ReadBufferSize) : Pos;
        BufferFill = std::max(ReadAt(BufferStart, Buffer.data(), ReadBufferSize), 0);
        if (BufferFill == 0)
            break;
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || Mode != TFileMode::CreateWrite || !IsOpen())
        return 0;
    BufferFill = 0; // the read buffer may hold what is being overwritten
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
    BufferFill = 0;
    FileSize = Pos;
    return true;
}

} // namespace keel
