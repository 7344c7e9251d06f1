// What the benchmark programs share: timing, best-of-N runs, whole-process runs of
// our tools and of the peers (unzip, zipinfo), and the generated archives that are
// kept in the temporary folder between runs.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The least of `runs` calls of `measure`, each giving seconds; negative as soon as
// one call gives a negative value (it could not run or failed).
template <typename F> double BestOf(int runs, F measure)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double s = measure();
        if (s < 0)
            return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

// Runs a program with its output sent to /dev/null; the wall time of the whole
// process, or a negative value when it could not run or failed.
double TimeProcess(const std::vector<std::string>& argv);

// The best of `runs` whole-process runs; negative when one of them failed.
double BestProcess(int runs, const std::vector<std::string>& argv);

// The folder of the running benchmark program (where `quillon` is built too).
std::string SelfFolder();

// Writes `bytes` to `path` unless a file of that size is there already: the
// generated archives are kept between runs.
void WriteUnlessSameSize(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace bench
