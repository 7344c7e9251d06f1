// Huffman decoding tables shared by inflate and explode: a root table indexed by
// the next LookupBits bits (first code bit lowest) with linked sub-tables for
// longer codes. Each table is one block whose slot 0 is a header.
#pragma once
#include <cstdint>

// One slot of a decoding table.
//   Op 0..14  base value: Value is the base; Op more bits are read and added
//   Op 15     end of block (a simple symbol of 256 or more)
//   Op 16     literal: the low byte of Value is the output byte
//   Op 17..32 link: Next is a sub-table indexed by the next Op - 16 bits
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
constexpr uint8_t HuffOpInvalid = 99;

// Builds the tables for `count` code lengths (0..16). Symbols below simpleCount
// are literals (below 256) or end of block; a symbol v >= simpleCount takes its
// base from baseList[v - simpleCount] and its extra-bit count from the low byte
// of extraList[v - simpleCount]. lookupBits: the wanted root width in, the width
// used out. Result 0: complete (or a lone 1-bit code, or no codes: table null);
// 1: incomplete but usable; 2: invalid lengths, no tables remain.
int32_t BuildHuffTables(const uint16_t* lengths, uint32_t count, uint32_t simpleCount, const uint16_t* baseList,
                        const uint16_t* extraList, THuffEntry*& table, int32_t& lookupBits) noexcept;

// Releases every block of the chain that starts at `table`; null does nothing.
void FreeHuffTables(THuffEntry* table) noexcept;
