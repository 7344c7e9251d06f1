// Test-only implode writer (method 6): a 4 KiB or 8 KiB sliding dictionary whose
// literals and matches are coded with two or three Shannon-Fano codes, each sent
// first as a compressed list of code lengths.
#pragma once
#include <cstdint>
#include <vector>

namespace ziptest {

struct TImplodeOptions {
    bool LiteralCode = true; // literals coded (flag bit 2), else sent as 8 raw bits
    bool LargeWindow = true; // 8 KiB dictionary (flag bit 1), else 4 KiB
};

// The general-purpose flags that announce these options.
uint16_t ImplodeFlags(const TImplodeOptions& options);

// Shortest match: 3 with a literal code, else 2. Longest: 63 + 255 more.
uint32_t ImplodeMinMatch(const TImplodeOptions& options);

// One item of the bit stream: a literal when Length is 0, else a match of
// Length bytes starting Distance bytes back.
struct TImplodeItem {
    uint32_t Length = 0;
    uint32_t Distance = 0;
    uint8_t Literal = 0;
};

// The compressed code-length list for `lengths` (each 1 to 16): a count byte, then
// one byte per run of equal lengths (low 4 bits length - 1, high 4 bits run - 1).
std::vector<uint8_t> ImplodeCodeList(const std::vector<uint8_t>& lengths);

// Code lengths (1 to 16, a complete code) for the symbol counts `freq`.
std::vector<uint8_t> ImplodeCodeLengths(const std::vector<uint64_t>& freq);

// The entry data for the given items: code lists fitted to them, then the bits.
// Items are written as given, so a match may reach before the start of the output.
std::vector<uint8_t> ImplodeItems(const std::vector<TImplodeItem>& items, const TImplodeOptions& options);

// Greedy matching over `plain`, then ImplodeItems.
std::vector<TImplodeItem> ImplodeParse(const std::vector<uint8_t>& plain, const TImplodeOptions& options);
std::vector<uint8_t> Implode(const std::vector<uint8_t>& plain, const TImplodeOptions& options = {});

} // namespace ziptest
