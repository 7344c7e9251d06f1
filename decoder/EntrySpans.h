// The overlap check of the directory walk: the archive ranges taken by the
// entries listed so far, and whether a new entry's range meets one of them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

// The archive ranges [local header, end of data) of the file entries listed so far.
// Entries usually come in archive order: those go to a list that stays sorted
// without any search; only an entry that starts before the end of an earlier one
// is looked up, and kept in a map of its own.
struct TEntrySpans {
    std::vector<std::pair<int64_t, int64_t>> InOrder; // start, end: sorted, apart
    std::map<int64_t, int64_t> Others;                // start -> end
    int64_t LastEnd = 0;                              // the highest end so far
    // Every range is at least this long: a local header's fixed part.
    static constexpr int64_t ShortestSpan = 30;

    // Adds [start, end), at least ShortestSpan long; false when it overlaps a range
    // added before.
    bool Add(int64_t start, int64_t end)
    {
        if (start >= LastEnd) { // the usual case: entries in archive order
            // A range that begins less than ShortestSpan after the last one ends joins
            // it: no range fits in the gap, and one that begins there meets this one
            // all the same. So entries that follow each other closely take no memory.
            if (!InOrder.empty() && start - LastEnd < ShortestSpan)
                InOrder.back().second = end;
            else
                InOrder.emplace_back(start, end);
            LastEnd = end;
            return true;
        }
        // the first range in order that ends after start, if any, must also start at or after end
        const auto later = std::upper_bound(InOrder.begin(), InOrder.end(), start,
                                            [](int64_t at, const auto& span) { return at < span.second; });
        if (later != InOrder.end() && later->first < end)
            return false;
        auto next = Others.lower_bound(start);
        if (next != Others.end() && next->first < end)
            return false;
        if (next != Others.begin() && std::prev(next)->second > start)
            return false;
        Others.emplace_hint(next, start, end);
        return true;
    }
};
