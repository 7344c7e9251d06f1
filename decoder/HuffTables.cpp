// Building and releasing the Huffman decoding tables of inflate and explode.
#include "HuffTables.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

constexpr uint32_t MaxCodeLength = 16;
constexpr uint32_t MaxSymbols = 288;
constexpr uint32_t MaxLevels = MaxCodeLength + 1; // a table level can resolve as little as one bit
constexpr THuffEntry InvalidEntry{HuffOpInvalid, 0, 0, nullptr};

} // namespace

// The code is canonical: codes of one length are consecutive numbers, shorter
// codes come first, and within a length the symbols take them in ascending order.
// The root table resolves the first m bits (the root width); a code longer than
// that continues in a sub-table linked from the root slot of its first m bits, and
// so on. Codes are walked in order with `code` holding the current one bit-reversed
// (first code bit lowest), which is how the tables are indexed.
int32_t BuildHuffTables(const uint16_t* lengths, uint32_t count, uint32_t simpleCount, const uint16_t* baseList,
                        const uint16_t* extraList, THuffEntry* area, uint32_t capacity, uint32_t& used,
                        int32_t& lookupBits) noexcept
{
    assert(count >= 1 && count <= MaxSymbols);
    // Used is 0 unless result 0 or 1 with codes, or result 3. LookupBits is 0
    // without codes or for unusable lengths, else the root width.
    used = 0;

    // ---- Lengths: counts per length, shortest and longest
    const uint32_t endOfBlockLength = count > 256 ? lengths[256] : MaxCodeLength; // no symbol 256: no limit
    // Codes of each length. Neighbouring symbols often share a length; counting odd
    // and even symbols apart lets the increments overlap instead of waiting for each other.
    uint32_t lengthCount[MaxCodeLength + 1] = {};
    uint32_t oddCount[MaxCodeLength + 1] = {};
    uint32_t v = 0;
    for (; v + 1 < count; v += 2) {
        if (lengths[v] > MaxCodeLength || lengths[v + 1] > MaxCodeLength) {
            lookupBits = 0;
            return 2;
        }
        ++lengthCount[lengths[v]];
        ++oddCount[lengths[v + 1]];
    }
    if (v < count) {
        if (lengths[v] > MaxCodeLength) {
            lookupBits = 0;
            return 2;
        }
        ++lengthCount[lengths[v]];
    }
    for (uint32_t n = 0; n <= MaxCodeLength; ++n)
        lengthCount[n] += oddCount[n];
    if (lengthCount[0] == count) {
        lookupBits = 0; // no codes at all: no table
        return 0;
    }
    uint32_t shortest = 1;
    while (lengthCount[shortest] == 0)
        ++shortest;
    uint32_t longest = MaxCodeLength;
    while (lengthCount[longest] == 0)
        --longest;

    // ---- Root width m: the wanted width, kept within the lengths that occur
    int32_t rootBits = lookupBits;
    if (rootBits < static_cast<int32_t>(shortest))
        rootBits = static_cast<int32_t>(shortest);
    if (rootBits > static_cast<int32_t>(longest))
        rootBits = static_cast<int32_t>(longest);
    lookupBits = rootBits;
    // A code whose lengths are all 16 would need a root of 65536 slots, more than a
    // header can count. Such a code is never complete and only a distance code could
    // get this far with it: refuse it, so that the block is corrupt data.
    if (rootBits >= static_cast<int32_t>(MaxCodeLength)) {
        lookupBits = 0;
        return 2;
    }
    const uint32_t m = static_cast<uint32_t>(rootBits);

    // ---- Over-subscription: `unused` counts the codes still free at each length
    int32_t unused = 1 << shortest;
    for (uint32_t n = shortest; n < longest; ++n) {
        unused -= static_cast<int32_t>(lengthCount[n]);
        if (unused < 0)
            return 2;
        unused *= 2;
    }
    unused -= static_cast<int32_t>(lengthCount[longest]);
    if (unused < 0)
        return 2;

    // ---- Symbols in code order: by length, then by symbol number
    uint16_t ordered[MaxSymbols];
    uint32_t offsets[MaxCodeLength + 2] = {};
    for (uint32_t n = 1; n <= MaxCodeLength; ++n)
        offsets[n + 1] = offsets[n] + lengthCount[n];
    const uint32_t realCodes = offsets[MaxCodeLength + 1]; // symbols that have a code; dummies come after them
    for (uint32_t v = 0; v < count; ++v)
        if (lengths[v] != 0)
            ordered[offsets[lengths[v]]++] = static_cast<uint16_t>(v);
    lengthCount[longest] += static_cast<uint32_t>(unused); // dummy codes fill the free slots

    // ---- Tables, code by code, each one after the other in the area. Levels are
    // numbered from 1 here so that width[0] stands for the empty level above the
    // root. Once a table does not fit, the walk only counts the slots it needs.
    bool fits = true;
    uint32_t taken = 0;                     // slots of the tables opened so far
    uint32_t width[MaxLevels + 1] = {};     // index width of the table open at each level
    THuffEntry* tables[MaxLevels + 1] = {}; // the table open at each level
    uint32_t prefix[MaxLevels + 1] = {};    // `code` when the table at each level was opened
    uint32_t code = 0;                      // the current code, bit-reversed
    uint32_t next = 0;                      // position in ordered
    uint32_t level = 0;                     // level of the deepest open table
    uint32_t resolved = 0;                  // bits resolved by the tables above the current one
    THuffEntry* current = nullptr;          // the deepest open table
    uint32_t slots = 0;                     // its slot count

    for (uint32_t len = shortest; len <= longest; ++len) {
        for (uint32_t left = lengthCount[len]; left > 0; --left) { // codes of this length left, this one included
            // Open tables until this code ends within the deepest one.
            while (len > resolved + width[level]) {
                resolved += width[level];
                ++level;
                // The smallest width up to m that holds the codes of this prefix
                // without wasting slots on longer codes.
                uint32_t limit = longest - resolved < m ? longest - resolved : m; // the widest it may be
                uint32_t bits = len - resolved;                                   // its index width
                uint32_t patterns = 1u << bits; // index patterns of that width that no code has taken yet
                if (patterns > left + 1) {
                    patterns -= left + 1;
                    ++bits;
                    for (uint32_t longer = len + 1; bits < limit; ++longer) {
                        patterns *= 2;
                        if (lengthCount[longer] >= patterns)
                            break;
                        patterns -= lengthCount[longer];
                        ++bits;
                    }
                }
                // End the end-of-block code exactly at a table boundary, so that
                // reading it never asks for bits beyond it at a deeper level.
                if (resolved + bits > endOfBlockLength && resolved < endOfBlockLength)
                    bits = endOfBlockLength - resolved;
                if (resolved == 0)
                    bits = m; // the root always has m index bits
                slots = 1u << bits;
                width[level] = bits;
                fits = fits && slots <= capacity - taken;
                current = fits ? area + taken : nullptr;
                taken += slots;
                if (fits) // every slot is written below; unreachable ones stay invalid
                    std::fill(current, current + slots, InvalidEntry);
                tables[level] = current;
                if (level > 1) {
                    prefix[level] = code;
                    const uint32_t parentBits = width[level - 1];
                    const uint32_t index = (code & ((1u << resolved) - 1)) >> (resolved - parentBits);
                    if (index >= (1u << parentBits)) [[unlikely]] {
                        return 2;
                    }
                    if (fits)
                        tables[level - 1][index] =
                            THuffEntry{static_cast<uint8_t>(16 + bits), static_cast<uint8_t>(parentBits), 0, current};
                }
            }

            // The slot of this code.
            THuffEntry entry{};
            entry.Bits = static_cast<uint8_t>(len - resolved);
            if (next >= realCodes) {
                entry.Op = HuffOpInvalid; // a dummy code: no symbol has it
            } else {
                const uint32_t v = ordered[next++];
                if (v < simpleCount) {
                    entry.Op = v < 256 ? HuffOpLiteral : HuffOpEndOfBlock;
                    entry.Value = static_cast<uint16_t>(v);
                } else {
                    if (!baseList || !extraList) {
                        return 2;
                    }
                    entry.Op = static_cast<uint8_t>(extraList[v - simpleCount] & 0xFF);
                    entry.Value = baseList[v - simpleCount];
                }
            }
            // Every slot whose low len - resolved bits are this code's remaining bits.
            if (fits)
                for (uint32_t i = code >> resolved; i < slots; i += 1u << (len - resolved))
                    current[i] = entry;

            // Next code of this length, bit-reversed: add one at the top bit.
            uint32_t bit = 1u << (len - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Back up over the tables that this code has left.
            while ((code & ((1u << resolved) - 1)) != prefix[level]) {
                --level;
                resolved -= width[level];
            }
        }
    }

    used = taken;
    if (!fits)
        return 3;
    return unused != 0 && longest != 1 ? 1 : 0;
}

int32_t THuffArea::Build(const uint16_t* lengths, uint32_t count, uint32_t simpleCount, const uint16_t* baseList,
                         const uint16_t* extraList, const THuffEntry*& table, int32_t& lookupBits) noexcept
{
    table = nullptr;
    const int32_t wanted = lookupBits;
    THuffEntry* area = Chunks[Current].get();
    uint32_t used = 0;
    int32_t rc = BuildHuffTables(lengths, count, simpleCount, baseList, extraList, area ? area + Used : nullptr,
                                 area ? Sizes[Current] - Used : 0, used, lookupBits);
    if (rc == 3) {
        // Too big for what is left of this chunk: on to the next one, made large
        // enough. Only the chunks up to the current one hold tables, so the next
        // one (or the current one while it holds none) can be replaced.
        if (Used != 0 && ++Current == MaxChunks) [[unlikely]] {
            Current = MaxChunks - 1;
            lookupBits = 0;
            return 2;
        }
        Used = 0;
        if (Sizes[Current] < used) {
            const uint32_t size = std::max(used, DefaultSlots);
            Chunks[Current].reset(new (std::nothrow) THuffEntry[size]);
            Sizes[Current] = Chunks[Current] ? size : 0;
            if (!Chunks[Current]) [[unlikely]] {
                lookupBits = 0;
                return 2; // out of memory
            }
        }
        area = Chunks[Current].get();
        lookupBits = wanted;
        rc = BuildHuffTables(lengths, count, simpleCount, baseList, extraList, area, Sizes[Current], used, lookupBits);
    }
    if (rc <= 1 && used != 0)
        table = area + Used;
    Used += used;
    return rc;
}

void THuffArea::Reset() noexcept
{
    Current = 0;
    Used = 0;
}
