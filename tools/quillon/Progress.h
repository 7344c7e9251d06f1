// The progress line of quillon extract on a terminal: it follows the bytes
// written, is redrawn at most four times a second, and is cleared before any
// message so that the two never share a line.
#pragma once
#include "Console.h"

#include <chrono>
#include <cstdint>

class TProgress final : public TStatusLine {
public:
    // Draws nothing unless `draw`; `total` is the bytes expected.
    TProgress(bool draw, int64_t total);
    ~TProgress() override;
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void Advance(int64_t bytes);
    void Clear() override;

private:
    bool Draw;
    bool Shown = false; // the line is on the terminal now
    bool Drawn = false; // it was drawn at least once
    int64_t Total;
    int64_t Done = 0;
    std::chrono::steady_clock::time_point LastDrawn;
};

// True when the stream is a terminal.
bool IsTerminal(FILE* stream);
