// The extraction progress line.
#include "Progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(250);

// "12.3 MB": one decimal, units of 1000 as a byte count reads best at a glance.
void FormatBytes(char* text, size_t size, int64_t bytes)
{
    // 1234567 is divided twice and gives "1.2 MB"; 999 stays "999 B". TB is the last unit, so
    // larger values just grow in front of it.
    static const char* const Units[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(Units)) {
        value /= 1000;
        ++unit;
    }
    std::snprintf(text, size, unit == 0 ? "%.0f %s" : "%.1f %s", value, Units[unit]);
}

} // namespace

bool IsTerminal(FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

TProgress::TProgress(bool draw, int64_t total) : Draw(draw), Total(total)
{
    if (Draw)
        SetStatusLine(this);
}

TProgress::~TProgress()
{
    // Clears the line while this object is still the registered status line, then unregisters it
    // before it is gone.
    if (Draw) {
        Clear();
        SetStatusLine(nullptr);
    }
}

void TProgress::Advance(int64_t bytes)
{
    // Counted even when nothing is drawn, so the next redraw shows the full sum.
    Done += bytes;
    if (!Draw)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Tests Drawn, not Shown: a line cleared for a message also waits out the interval before it
    // returns.
    if (Drawn && now - LastDrawn < RedrawInterval)
        return;
    LastDrawn = now;
    char done[32], total[32];
    FormatBytes(done, sizeof done, Done);
    FormatBytes(total, sizeof total, Total);
    // A total of 0 would divide by zero; it shows as 100%.
    const int64_t percent = Total > 0 ? Done * 100 / Total : 100;
    // The escape at the end erases what a longer line left behind.
    std::fprintf(stderr, "\rextracting: %3lld%%  %s of %s\033[K", static_cast<long long>(percent), done, total);
    std::fflush(stderr);
    Shown = true;
    Drawn = true;
}

void TProgress::Clear()
{
    if (!Shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    Shown = false;
}
