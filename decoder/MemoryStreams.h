// The streams an in-memory extraction puts around the caller's bytes, so that
// the block decoder serves whatever inflate's memory loop leaves to it, with the
// same results as on any other stream.
#pragma once
#include "keel/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

// Reads the archive's bytes; writes nothing.
class TSpanStream final : public keel::TStream {
public:
    explicit TSpanStream(std::span<const uint8_t> bytes) noexcept : Bytes(bytes) {}

    int64_t Size() override { return static_cast<int64_t>(Bytes.size()); }
    int64_t Seek(int64_t position) override { return Pos = std::max<int64_t>(position, 0); }
    int64_t Position() override { return Pos; }
    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t size = Size();
        if (count <= 0 || Pos >= size)
            return 0;
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, size - Pos));
        std::memcpy(buffer, Bytes.data() + Pos, static_cast<size_t>(n));
        Pos += n;
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }

private:
    std::span<const uint8_t> Bytes;
    int64_t Pos = 0;
};

// Appends what is written to a vector; reads nothing and never moves back.
class TVectorSink final : public keel::TStream {
public:
    explicit TVectorSink(std::vector<uint8_t>& out) noexcept : Out(out) {}

    int64_t Size() override { return static_cast<int64_t>(Out.size()); }
    int64_t Seek(int64_t) override { return Size(); }
    int64_t Position() override { return Size(); }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        try {
            Out.insert(Out.end(), bytes, bytes + count);
        } catch (const std::bad_alloc&) {
            return 0; // no memory left: a short write, as from a full disk
        }
        return count;
    }

private:
    std::vector<uint8_t>& Out;
};
