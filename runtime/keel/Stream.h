// The byte stream every part of the system reads and writes through: size,
// absolute seek, position, and reads and writes that report how much moved.
#pragma once
#include <cstdint>

namespace keel {

class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Size() = 0;
    // Moves to an absolute position (clamped at 0) and returns the position reached.
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Position() = 0;
    // Returns the count actually read: fewer than count at the end, 0 past it.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Returns the count actually written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
};

} // namespace keel
