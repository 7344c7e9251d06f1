// Sample inputs for the shrink and implode tests and benchmark, the same on every run.
#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace ziptest {

// Words and line breaks: long repeats, as in source files and letters.
inline std::vector<uint8_t> TextInput(size_t n, uint32_t seed = 1)
{
    static const std::string_view words[] = {"the ",   "archive ", "entry ", "of ",      "and ",   "window ",
                                             "code ",  "table\n",  "bytes ", "shrunk ",  "data, ", "imploded ",
                                             "list. ", "a ",       "old\n",  "format\n", "zip ",   "to "};
    std::vector<uint8_t> out;
    uint32_t x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const std::string_view w = words[(x >> 16) % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// Bytes spread evenly: nothing to gain from repeats.
inline std::vector<uint8_t> RandomInput(size_t n, uint32_t seed = 7)
{
    std::vector<uint8_t> out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// Something like a program file: records of small numbers, zero runs, repeated
// instruction-like groups and a few random stretches.
inline std::vector<uint8_t> BinaryInput(size_t n, uint32_t seed = 3)
{
    std::vector<uint8_t> out;
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    while (out.size() < n) {
        switch (next() % 4) {
        case 0: // a record of little-endian counters
            for (int i = 0; i < 16; ++i) {
                const uint32_t v = next() % 1000;
                out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
            }
            break;
        case 1: // zero padding
            out.insert(out.end(), next() % 200, 0);
            break;
        case 2: { // a repeated group
            const uint8_t group[] = {0x55, 0x8B, 0xEC, static_cast<uint8_t>(next()), 0xE8, 0x00, 0xC3};
            for (int i = 0; i < 5; ++i)
                out.insert(out.end(), std::begin(group), std::end(group));
            break;
        }
        default:
            for (int i = 0; i < 40; ++i)
                out.push_back(static_cast<uint8_t>(next()));
        }
    }
    out.resize(n);
    return out;
}

} // namespace ziptest
