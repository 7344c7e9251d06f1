// Output streams for entries that are not written to files: one that only
// counts (test: the decoder checks the CRC as the bytes go by) and one that
// passes the bytes to standard output. Both hold no more than the decoder's window.
#pragma once
#include "keel/Stream.h"

#include <functional>

// Takes every byte and keeps none; tells `OnBytes` how many came.
class TCountingSink final : public keel::TStream {
public:
    std::function<void(int64_t)> OnBytes;
    int64_t Count = 0;

    int64_t Size() override { return Count; }
    int64_t Seek(int64_t) override { return Count; }
    int64_t Position() override { return Count; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override;
};

// Writes to standard output; after a short write, Error holds the system's errno.
class TStdoutSink final : public keel::TStream {
public:
    int64_t Count = 0;
    int Error = 0;

    int64_t Size() override { return Count; }
    int64_t Seek(int64_t) override { return Count; }
    int64_t Position() override { return Count; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;
};
