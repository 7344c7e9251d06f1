// Test-only output stream that records the count of every write and takes at most
// `Capacity` bytes in all, so that tests see how a decoder flushes its window and
// how it meets an output that takes fewer bytes than asked.
#pragma once
#include "keel/MemoryStream.h"
#include "keel/Stream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace ziptest {

class TWriteLog final : public keel::TStream {
public:
    explicit TWriteLog(int64_t capacity = INT64_MAX) : Capacity(capacity) {}
    int64_t Size() override { return Inner.Size(); }
    int64_t Seek(int64_t position) override { return Inner.Seek(position); }
    int64_t Position() override { return Inner.Position(); }
    int32_t Read(void* buffer, int32_t count) override { return Inner.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override
    {
        Writes.push_back(count);
        const int64_t room = std::max<int64_t>(Capacity - Inner.Size(), 0);
        return Inner.Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }
    std::vector<uint8_t> Bytes() const { return Inner.Vector(); }

    int64_t Capacity;            // bytes taken in all; later writes are cut short
    std::vector<int32_t> Writes; // the count of every write asked for

private:
    keel::TMemoryStream Inner;
};

} // namespace ziptest
