// A stream on a file. Reads go through a buffer so that many small reads
// (a central directory walk) cost few system calls. Paths use '\' as the
// separator; the platform layer maps it to its own.
#pragma once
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
    TFileStream(std::string_view path, TFileMode mode);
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
    // read buffer: bytes [BufferStart, BufferStart + BufferFill) of the file
    std::vector<uint8_t> Buffer;
    int64_t BufferStart = 0;
    int32_t BufferFill = 0;

    int32_t ReadAt(int64_t position, void* buffer, int32_t count);
    int32_t WriteAt(int64_t position, const void* buffer, int32_t count);
    bool Truncate(int64_t size);
};

} // namespace keel
