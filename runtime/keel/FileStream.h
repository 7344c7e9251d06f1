// A stream on a file. Reads go through two buffers so that many small reads cost
// few system calls, also when they alternate between two places of the file (a
// central directory walk that extracts each entry it meets). Paths use '\' as
// the separator; the platform layer maps it to its own.
#pragma once
#include "keel/FileSystem.h"
#include "keel/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

enum class TFileMode {
    // an existing file for reading; others may read it but not write it
    OpenRead,
    // created when missing, else opened with its contents; others may read it.
    // Each write cuts the file off at the position that write reached.
    CreateWrite,
};

class TFileStream final : public TStream {
public:
    TFileStream(std::string_view path, TFileMode mode, TPathForm form = TPathForm::Keel);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // False when the file could not be opened: the stream is then empty and takes no bytes.
    bool IsOpen() const;

    int64_t Size() override;
    int64_t Seek(int64_t position) override;
    int64_t Position() override { return Pos; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Cuts the file off at the current position (write mode only).
    bool SetEndHere();

private:
    struct THandle; // the platform's file handle
    std::unique_ptr<THandle> Handle;
    TFileMode Mode;
    int64_t Pos = 0;
    int64_t FileSize = 0;
    // A read buffer: bytes [Start, Start + Fill) of the file.
    struct TReadBuffer {
        std::vector<uint8_t> Bytes;
        int64_t Start = 0;
        int32_t Fill = 0;
        uint64_t LastUse = 0; // of UseCount: the buffer used longest ago is refilled first
    };
    TReadBuffer Buffers[2];
    uint64_t UseCount = 0;

    // The buffer that holds byte Pos, or nullptr.
    TReadBuffer* BufferAtPos();
    // Refills a buffer for a read of `count` bytes at Pos; false when the file ends before Pos.
    bool Refill(int32_t count);
    void DropBuffers();
    int32_t ReadAt(int64_t position, void* buffer, int32_t count);
    int32_t WriteAt(int64_t position, const void* buffer, int32_t count);
    bool Truncate(int64_t size);
};

} // namespace keel
