// The Huffman table builder: its results for valid, incomplete and invalid
// lengths, and tables that decode every code of random codes back to its symbol.
#include "HuffTables.h"
#include "BitWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct TBuild {
    int32_t Result;
    int32_t Bits;
    std::unique_ptr<THuffArea> Area; // owns Table
    const THuffEntry* Table;
};

TBuild Build(const std::vector<uint16_t>& lengths, int32_t wantedBits, uint32_t simpleCount,
             const uint16_t* baseList = nullptr, const uint16_t* extraList = nullptr)
{
    auto area = std::make_unique<THuffArea>();
    const THuffEntry* table = reinterpret_cast<THuffEntry*>(1); // the builder must overwrite it
    int32_t bits = wantedBits;
    const int32_t rc = area->Build(lengths.data(), static_cast<uint32_t>(lengths.size()), simpleCount, baseList,
                                   extraList, table, bits);
    return {rc, bits, std::move(area), table};
}

std::vector<uint16_t> Repeat(std::initializer_list<std::pair<uint16_t, uint32_t>> runs)
{
    std::vector<uint16_t> out;
    for (auto [len, n] : runs)
        out.insert(out.end(), n, len);
    return out;
}

// What walking the tables with one code's bits gives.
struct TWalk {
    bool Invalid = false;      // reached an Op 99 slot
    const THuffEntry* Final{}; // the symbol's slot
    uint32_t Consumed = 0;     // bits dropped
    uint32_t MostAsked = 0;    // the furthest bit any lookup looked at
};

// Decodes one symbol from `bits` (the stream's next bits, first bit lowest) the
// way the decoders do: probe the root, follow links, drop each level's bits.
TWalk Walk(const THuffEntry* root, uint32_t rootBits, uint64_t bits)
{
    TWalk w;
    w.MostAsked = rootBits;
    const THuffEntry* s = &root[bits & ((1u << rootBits) - 1)];
    while (s->Op > HuffOpLiteral) {
        if (s->Op == HuffOpInvalid) {
            w.Invalid = true;
            return w;
        }
        bits >>= s->Bits;
        w.Consumed += s->Bits;
        const uint32_t e = s->Op - 16u;
        w.MostAsked = std::max(w.MostAsked, w.Consumed + e);
        s = &s->Next[bits & ((1u << e) - 1)];
    }
    w.Consumed += s->Bits;
    w.Final = s;
    return w;
}

// The bits of a canonical code as the stream carries them: first code bit lowest.
uint64_t StreamBits(uint32_t code, uint32_t length, uint64_t following)
{
    uint64_t bits = 0;
    for (uint32_t i = 0; i < length; ++i)
        bits |= static_cast<uint64_t>((code >> (length - 1 - i)) & 1) << i;
    return bits | following << length;
}

TEST(BuildHuffTables, Results)
{
    const uint16_t base[] = {3, 4};
    const uint16_t extra[] = {0, 1};
    struct TCase {
        const char* What;
        std::vector<uint16_t> Lengths;
        int32_t Wanted;
        uint32_t SimpleCount;
        bool WithLists;
        int32_t Result;
        int32_t BitsOut;
        bool HasTable;
    };
    const TCase cases[] = {
        {"complete code", {2, 1, 3, 3}, 9, 4, false, 0, 3, true},
        {"incomplete code", {1, 2, 0}, 9, 3, false, 1, 2, true},
        {"over-subscribed", {1, 1, 1}, 9, 3, false, 2, 1, false},
        {"over-subscribed at the longest length", {1, 2, 3, 3, 3}, 9, 5, false, 2, 3, false},
        {"lone one-bit code", {0, 1, 0}, 7, 3, false, 0, 1, true},
        {"lone two-bit code is incomplete", {0, 2}, 7, 2, false, 1, 2, true},
        {"no codes at all", {0, 0, 0, 0}, 7, 4, false, 0, 0, false},
        {"a length above 16", {1, 17, 2}, 9, 3, false, 2, 0, false},
        {"lengths all 16 are refused", {16, 16, 0}, 6, 3, false, 2, 0, false},
        {"root widened to the shortest length", Repeat({{8, 256}}), 5, 256, false, 0, 8, true},
        {"root narrowed to the longest length", {2, 2, 2, 2}, 9, 4, false, 0, 2, true},
        {"fixed literal/length code", Repeat({{8, 144}, {9, 112}, {7, 24}, {8, 8}}), 7, 257, true, 0, 7, true},
        {"thirty five-bit distance codes", Repeat({{5, 30}}), 5, 0, true, 1, 5, true},
        {"symbol with a base but no lists", {1, 2, 2}, 9, 1, false, 2, 2, false},
        {"symbol with a base and lists", {1, 2, 2}, 9, 1, true, 0, 2, true},
    };
    // The fixed and distance codes need lists as long as their symbols past SimpleCount.
    std::vector<uint16_t> longBase(288, 3), longExtra(288, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const bool longLists = c.Lengths.size() - c.SimpleCount > 2;
        const uint16_t* b = c.WithLists ? (longLists ? longBase.data() : base) : nullptr;
        const uint16_t* e = c.WithLists ? (longLists ? longExtra.data() : extra) : nullptr;
        TBuild r = Build(c.Lengths, c.Wanted, c.SimpleCount, b, e);
        EXPECT_EQ(r.Result, c.Result);
        EXPECT_EQ(r.Bits, c.BitsOut);
        EXPECT_EQ(r.Table != nullptr, c.HasTable);
    }
}

TEST(BuildHuffTables, SlotsOfSimpleAndBaseSymbols)
{
    // A literal, the end-of-block symbol 256 and one base symbol past SimpleCount.
    std::vector<uint16_t> lengths(258, 0);
    lengths['A'] = 1;
    lengths[256] = 2; // end of block
    lengths[257] = 2; // first base symbol
    const uint16_t base[] = {3};
    const uint16_t extra[] = {0x0105}; // only the low byte counts: 5 extra bits
    TBuild r = Build(lengths, 9, 257, base, extra);
    ASSERT_EQ(r.Result, 0);
    const auto codes = ziptest::CanonicalCodes(std::vector<uint8_t>(lengths.begin(), lengths.end()));

    TWalk a = Walk(r.Table, r.Bits, StreamBits(codes['A'], 1, 0));
    ASSERT_NE(a.Final, nullptr);
    EXPECT_EQ(a.Final->Op, HuffOpLiteral);
    EXPECT_EQ(a.Final->Value, 'A');
    TWalk eob = Walk(r.Table, r.Bits, StreamBits(codes[256], 2, 0));
    ASSERT_NE(eob.Final, nullptr);
    EXPECT_EQ(eob.Final->Op, HuffOpEndOfBlock);
    TWalk len = Walk(r.Table, r.Bits, StreamBits(codes[257], 2, 0));
    ASSERT_NE(len.Final, nullptr);
    EXPECT_EQ(len.Final->Op, 5);
    EXPECT_EQ(len.Final->Value, 3);
}

TEST(BuildHuffTables, LoneOneBitCodeHasAnInvalidTwin)
{
    TBuild r = Build({0, 0, 1}, 6, 3);
    ASSERT_EQ(r.Result, 0);
    TWalk used = Walk(r.Table, r.Bits, 0);
    ASSERT_NE(used.Final, nullptr);
    EXPECT_EQ(used.Final->Value, 2);
    EXPECT_EQ(used.Consumed, 1u);
    EXPECT_TRUE(Walk(r.Table, r.Bits, 1).Invalid);
}

// Random codes: split leaves of a code tree until it has the wanted number of
// leaves (a complete code), optionally drop some (an incomplete one), and give the
// lengths to random symbols.
std::vector<uint16_t> RandomLengths(std::mt19937& rng, uint32_t symbols, uint32_t used, uint32_t maxLength,
                                    uint32_t dropped)
{
    std::vector<uint32_t> leaves{0};
    while (leaves.size() < used) {
        std::vector<size_t> splittable;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i] < maxLength)
                splittable.push_back(i);
        if (splittable.empty())
            break;
        // Prefer deep leaves now and then so that long codes and sub-tables occur.
        size_t pick = splittable[rng() % splittable.size()];
        if (rng() % 3 == 0)
            for (size_t i : splittable)
                if (leaves[i] > leaves[pick])
                    pick = i;
        const uint32_t depth = leaves[pick] + 1;
        leaves[pick] = depth;
        leaves.push_back(depth);
    }
    for (uint32_t i = 0; i < dropped && leaves.size() > 1; ++i)
        leaves.erase(leaves.begin() + static_cast<long>(rng() % leaves.size()));
    std::vector<uint16_t> lengths(symbols, 0);
    std::vector<uint32_t> order(symbols);
    for (uint32_t i = 0; i < symbols; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i = 0; i < leaves.size() && i < symbols; ++i)
        lengths[order[i]] = static_cast<uint16_t>(leaves[i]);
    return lengths;
}

TEST(BuildHuffTables, RandomCodesDecodeEverySymbol)
{
    std::mt19937 rng(1234);
    std::vector<uint16_t> base(288), extra(288);
    for (uint32_t i = 0; i < 288; ++i) {
        base[i] = static_cast<uint16_t>(1000 + i);
        extra[i] = static_cast<uint16_t>(i % 14);
    }
    for (int round = 0; round < 600; ++round) {
        const uint32_t symbols = 2 + rng() % 287;
        const uint32_t used = 2 + rng() % (symbols - 1);
        const uint32_t maxLength = 1 + rng() % 15;
        const uint32_t dropped = rng() % 4 == 0 ? 1 + rng() % 3 : 0;
        const std::vector<uint16_t> lengths = RandomLengths(rng, symbols, used, maxLength, dropped);
        const uint32_t simpleCount = rng() % (symbols + 1);
        const int32_t wanted = static_cast<int32_t>(rng() % 16);
        SCOPED_TRACE("round " + std::to_string(round));

        TBuild r = Build(lengths, wanted, simpleCount, base.data(), extra.data());
        uint32_t codesUsed = 0, shortest = 99, longest = 0;
        for (uint16_t len : lengths)
            if (len) {
                ++codesUsed;
                shortest = std::min<uint32_t>(shortest, len);
                longest = std::max<uint32_t>(longest, len);
            }
        double kraft = 0;
        for (uint16_t len : lengths)
            if (len)
                kraft += 1.0 / (1u << len);
        const bool complete = kraft == 1.0 || (codesUsed == 1 && longest == 1);
        ASSERT_EQ(r.Result, complete ? 0 : 1);
        ASSERT_EQ(r.Bits, std::clamp<int32_t>(wanted, static_cast<int32_t>(shortest), static_cast<int32_t>(longest)));

        const auto codes = ziptest::CanonicalCodes(std::vector<uint8_t>(lengths.begin(), lengths.end()));
        const uint32_t endOfBlockLength = symbols > 256 ? lengths[256] : 16;
        for (uint32_t v = 0; v < symbols; ++v) {
            if (!lengths[v])
                continue;
            const uint64_t following = rng();
            TWalk w = Walk(r.Table, static_cast<uint32_t>(r.Bits), StreamBits(codes[v], lengths[v], following));
            ASSERT_NE(w.Final, nullptr) << "symbol " << v;
            EXPECT_EQ(w.Consumed, lengths[v]) << "symbol " << v;
            if (v < simpleCount) {
                EXPECT_EQ(w.Final->Op, v < 256 ? HuffOpLiteral : HuffOpEndOfBlock);
                EXPECT_EQ(w.Final->Value, v);
            } else {
                EXPECT_EQ(w.Final->Op, extra[v - simpleCount]);
                EXPECT_EQ(w.Final->Value, base[v - simpleCount]);
            }
            // The end-of-block code never makes a sub-table lookup read past its end.
            if (v == 256 && lengths[v] > static_cast<uint32_t>(r.Bits)) {
                EXPECT_EQ(w.MostAsked, endOfBlockLength);
            }
        }
        // Every unused code of an incomplete code leads to an invalid slot: walk
        // every bit pattern of the longest length.
        if (longest <= 12) {
            uint32_t invalid = 0;
            for (uint32_t p = 0; p < (1u << longest); ++p)
                invalid += Walk(r.Table, static_cast<uint32_t>(r.Bits), p).Invalid ? 1 : 0;
            const double unusedShare = 1.0 - kraft;
            if (complete && codesUsed > 1) {
                EXPECT_EQ(invalid, 0u);
            } else if (!complete) {
                EXPECT_EQ(invalid, static_cast<uint32_t>(unusedShare * (1u << longest) + 0.5));
            }
        }
    }
}

// The builder reports the slots that tables too large for the room need, and the
// area makes room for them without disturbing the tables it already holds.
TEST(THuffArea, TablesLargerThanTheRoomAndReuse)
{
    const std::vector<uint16_t> small = Repeat({{2, 4}});
    std::vector<uint16_t> lone15(30, 0); // an incomplete code: the root widens to 15 bits
    lone15[7] = 15;

    THuffEntry room[8];
    uint32_t used = 0;
    int32_t bits = 6;
    EXPECT_EQ(BuildHuffTables(lone15.data(), 30, 30, nullptr, nullptr, room, 8, used, bits), 3);
    EXPECT_EQ(used, 1u << 15);
    bits = 6;
    EXPECT_EQ(BuildHuffTables(small.data(), 4, 4, nullptr, nullptr, room, 4, used, bits), 0);
    EXPECT_EQ(used, 4u);

    THuffArea area;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        area.Reset();
        const THuffEntry* first = nullptr;
        const THuffEntry* large = nullptr;
        const THuffEntry* last = nullptr;
        int32_t firstBits = 9, largeBits = 6, lastBits = 9;
        ASSERT_EQ(area.Build(small.data(), 4, 4, nullptr, nullptr, first, firstBits), 0);
        ASSERT_EQ(area.Build(lone15.data(), 30, 30, nullptr, nullptr, large, largeBits), 1);
        ASSERT_EQ(area.Build(small.data(), 4, 4, nullptr, nullptr, last, lastBits), 0);
        EXPECT_EQ(largeBits, 15);
        for (uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(Walk(first, 2, StreamBits(v, 2, 0)).Final->Value, v);
            EXPECT_EQ(Walk(last, 2, StreamBits(v, 2, 0)).Final->Value, v);
        }
        const TWalk hit = Walk(large, 15, StreamBits(0, 15, 0));
        ASSERT_NE(hit.Final, nullptr);
        EXPECT_EQ(hit.Final->Value, 7);
        EXPECT_TRUE(Walk(large, 15, StreamBits(1, 15, 0)).Invalid);
    }
}

} // namespace
