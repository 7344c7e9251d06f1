// A stream held in memory; it grows as it is written.
#pragma once
#include "keel/Stream.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace keel {

class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes);
    explicit TMemoryStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}

    int64_t Size() override { return static_cast<int64_t>(Bytes.size()); }
    int64_t Seek(int64_t position) override;
    int64_t Position() override { return Pos; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;

    void Clear();
    void Reserve(size_t capacity) { Bytes.reserve(capacity); }
    // Appends `count` zero bytes and returns where they begin, so that a writer can
    // fill them in place; the position stays where it was.
    uint8_t* Extend(size_t count);
    // Cuts the stream to `size` bytes (a larger size changes nothing); the position
    // moves back to the end if it lay beyond.
    void Truncate(size_t size);
    const uint8_t* Data() const { return Bytes.data(); }
    std::string_view View() const;
    const std::vector<uint8_t>& Vector() const { return Bytes; }

private:
    std::vector<uint8_t> Bytes;
    int64_t Pos = 0;
};

} // namespace keel
