// Huffman decoding tables shared by inflate and explode: a root table indexed by
// the next LookupBits bits (first code bit lowest) with linked sub-tables for
// longer codes, all of one code's tables one after the other in a caller's area.
#pragma once
#include <cstdint>
#include <memory>

// One slot of a decoding table.
//   Op 0..14  base value: Value is the base; Op more bits are read and added
//   Op 15     end of block (a simple symbol of 256 or more)
//   Op 16     literal: the low byte of Value is the output byte
//   Op 17..32 link: Next is a sub-table indexed by the next Op - 16 bits
//   Op 98     long length: Value is the base; 16 more bits are read and added
//             (deflate64's length symbol 285, the one length with more than 14)
//   Op 99     invalid code
// The slot is 8 bytes only where pointers are 4 bytes (32-bit Windows).
struct THuffEntry {
    uint8_t Op;
    uint8_t Bits;   // bits this slot consumes at its own table level
    uint16_t Value; // symbol, or base value
    THuffEntry* Next;
};

constexpr uint8_t HuffOpEndOfBlock = 15;
constexpr uint8_t HuffOpLiteral = 16;
constexpr uint8_t HuffOpLastLink = 32;
constexpr uint8_t HuffOpLongLength = 98;
constexpr uint8_t HuffOpInvalid = 99;
constexpr uint32_t LongLengthExtraBits = 16;

// Builds the tables for `count` code lengths (0..16) in area[0, capacity), the
// root first. Symbols below simpleCount are literals (below 256) or end of block;
// a symbol v >= simpleCount takes its base from baseList[v - simpleCount] and its
// extra-bit count from the low byte of extraList[v - simpleCount]. lookupBits:
// the wanted root width in, the width used out; used: the slots taken. Result 0:
// complete (or a lone 1-bit code, or no codes: no slots taken); 1: incomplete
// but usable; 2: invalid lengths, no tables; 3: the tables need `used` slots,
// more than `capacity`, and none are usable.
int32_t BuildHuffTables(const uint16_t* lengths, uint32_t count, uint32_t simpleCount, const uint16_t* baseList,
                        const uint16_t* extraList, THuffEntry* area, uint32_t capacity, uint32_t& used,
                        int32_t& lookupBits) noexcept;

// Room for the tables of the codes one block uses together (at most three
// between resets). Usual codes take a few hundred slots, and the first chunk has
// room for several of them, so a whole stream normally allocates once; only a
// code that needs more (an incomplete one whose root is widened to its shortest
// length, up to 2^15 slots) allocates a larger chunk, which is then kept.
class THuffArea {
public:
    // BuildHuffTables into the area: results 0..2 as there (3 never: a chunk that
    // is large enough is made; when memory runs out the result is 2). Table is
    // the root, null without codes or unless result 0 or 1.
    int32_t Build(const uint16_t* lengths, uint32_t count, uint32_t simpleCount, const uint16_t* baseList,
                  const uint16_t* extraList, const THuffEntry*& table, int32_t& lookupBits) noexcept;

    // Forgets the tables built so far; their slots are used again.
    void Reset() noexcept;

private:
    static constexpr uint32_t DefaultSlots = 2048;
    static constexpr uint32_t MaxChunks = 4; // each of three builds may open one
    std::unique_ptr<THuffEntry[]> Chunks[MaxChunks];
    uint32_t Sizes[MaxChunks] = {};
    uint32_t Current = 0; // chunk of the latest table
    uint32_t Used = 0;    // slots of Current taken since the reset
};
