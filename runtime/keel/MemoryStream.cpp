// A stream held in memory.
#include "keel/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace keel {

// Keeps the stream's bytes in one vector with a separate position that Read and Write share and
// move forward. Seek may put the position beyond the end: Read then returns 0, and Write fills the
// gap with zeros. Growth can move the storage, so pointers from Data, View or Extend hold only
// until then.
TMemoryStream::TMemoryStream(std::string_view bytes) : Bytes(bytes.begin(), bytes.end())
{
}

int64_t TMemoryStream::Seek(int64_t position)
{
    Pos = std::max<int64_t>(position, 0);
    return Pos;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    const int64_t size = Size();
    if (count <= 0 || Pos >= size)
        return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, size - Pos));
    std::memcpy(buffer, Bytes.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // With 4 bytes held, Pos 10 and count 3, end is 13: resize zeroes bytes 4 to 12 and the copy
    // then fills 10 to 12.
    const auto end = static_cast<size_t>(Pos) + static_cast<size_t>(count);
    if (end > Bytes.size()) {
        // grow geometrically: a stream written in 32 KiB blocks must not copy itself each time
        if (end > Bytes.capacity())
            Bytes.reserve(std::max(end, Bytes.capacity() * 2));
        Bytes.resize(end);
    }
    std::memcpy(Bytes.data() + Pos, buffer, static_cast<size_t>(count));
    Pos = static_cast<int64_t>(end);
    return count;
}

uint8_t* TMemoryStream::Extend(size_t count)
{
    const size_t start = Bytes.size();
    // Doubles the capacity as Write does, so many small extensions don't each copy the contents.
    if (start + count > Bytes.capacity())
        Bytes.reserve(std::max(start + count, Bytes.capacity() * 2));
    Bytes.resize(start + count);
    return Bytes.data() + start;
}

void TMemoryStream::Truncate(size_t size)
{
    if (size < Bytes.size())
        Bytes.resize(size);
    // After a cut from 10 bytes to 6, a position of 8 becomes 6.
    Pos = std::min(Pos, static_cast<int64_t>(Bytes.size()));
}

void TMemoryStream::Clear()
{
    Bytes.clear();
    Pos = 0;
}

std::string_view TMemoryStream::View() const
{
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

} // namespace keel
