// Output streams for entries that are not written to files: one that only
// counts (test: the decoder checks the CRC as the bytes go by) and one that
// passes the bytes to standard output. Both hold no more than the decoder's window.
#pragma once
#include "keel/Stream.h"

// A stream that is only written, front to back: its size and position are the
// count of bytes it took; it cannot seek back and has nothing to read.
class TWriteOnlyStream : public keel::TStream {
public:
    int64_t Written = 0;

    int64_t Size() override { return Written; }
    int64_t Seek(int64_t) override { return Written; }
    int64_t Position() override { return Written; }
    int32_t Read(void*, int32_t) override { return 0; }
};

// Takes every byte and keeps none.
class TCountingSink final : public TWriteOnlyStream {
public:
    int32_t Write(const void*, int32_t count) override;
};

// Writes to standard output; after a short write, Error holds the system's errno.
class TStdoutSink final : public TWriteOnlyStream {
public:
    int Error = 0;

    int32_t Write(const void* buffer, int32_t count) override;
};
