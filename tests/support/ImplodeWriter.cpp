// Test-only implode writer: greedy hash-chain matching, Huffman code lengths
// limited to 16 bits, codes sent bit-inverted.
#include "ImplodeWriter.h"

#include "BitWriter.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <stdexcept>

namespace ziptest {

namespace {

// Turns plain bytes into the data of an imploded entry in two steps. ImplodeParse cuts the input
// into literals and matches; ImplodeItems counts their symbols, fits a code to each kind, and
// writes the code lists followed by the bits. The options set the shortest match, the window and
// the split of a distance, so both steps need the same ones, and ImplodeFlags must announce them
// to the reader. ImplodeItems goes through the items twice, and both passes must split lengths and
// distances alike, or the codes would not fit what is sent.
constexpr uint32_t MaxCodeLength = 16;
constexpr uint32_t LengthSymbols = 64;
constexpr uint32_t DistanceSymbols = 64;
constexpr uint32_t LongLengthSymbol = 63; // followed by a raw byte added to the length

uint32_t LowDistanceBits(const TImplodeOptions& o)
{
    return o.LargeWindow ? 7 : 6;
}

// Equals DistanceSymbols shifted left by LowDistanceBits: 64 << 7 is 8192 and 64 << 6 is 4096.
// Changing one without the other would give distances that have no symbol.
uint32_t WindowBytes(const TImplodeOptions& o)
{
    return o.LargeWindow ? 8192 : 4096;
}

// Depth of every leaf of a Huffman tree over `freq` (all counts at least 1).
std::vector<uint32_t> HuffmanDepths(const std::vector<uint64_t>& freq)
{
    const size_t n = freq.size();
    // Nodes 0 to n - 1 are the leaves; merged nodes are numbered upwards from n, so the last one
    // made is the root.
    std::vector<size_t> parent(2 * n, 0);
    using TNode = std::pair<uint64_t, size_t>; // weight, node
    // Smallest weight on top; equal weights go by node number, which keeps the result the same on
    // every run.
    std::priority_queue<TNode, std::vector<TNode>, std::greater<>> heap;
    for (size_t i = 0; i < n; ++i)
        heap.emplace(freq[i], i);
    size_t next = n;
    while (heap.size() > 1) {
        const TNode a = heap.top();
        heap.pop();
        const TNode b = heap.top();
        heap.pop();
        parent[a.second] = parent[b.second] = next;
        heap.emplace(a.first + b.first, next++);
    }
    const size_t root = next - 1;
    std::vector<uint32_t> depth(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t d = 0;
        for (size_t k = i; k != root; k = parent[k])
            ++d;
        depth[i] = d;
    }
    return depth;
}

// Canonical codes as deflate assigns them (shorter first, then by symbol), first
// code bit highest; every length here is 1 to 16.
class TCode {
public:
    // Codes is computed from Lengths, so Lengths must stay declared first: members are initialised
    // in declaration order.
    explicit TCode(std::vector<uint8_t> lengths) : Lengths(std::move(lengths)), Codes(CanonicalCodes(Lengths)) {}

    // The readers index their tables with the complement of the stream bits.
    void Put(TBitWriter& bits, uint32_t symbol) const
    {
        const uint32_t len = Lengths.at(symbol);
        // The complement also sets the bits above the code, so only the low `len` bits may be
        // sent: code 10 goes out as 01.
        bits.Code(~Codes[symbol], len);
    }

    const std::vector<uint8_t> Lengths;

private:
    const std::vector<uint32_t> Codes;
};

} // namespace

uint16_t ImplodeFlags(const TImplodeOptions& options)
{
    return static_cast<uint16_t>((options.LargeWindow ? 2 : 0) | (options.LiteralCode ? 4 : 0));
}

uint32_t ImplodeMinMatch(const TImplodeOptions& options)
{
    return options.LiteralCode ? 3 : 2;
}

// Needs at least one length. Sixty-four lengths of 6 form four runs of 16, each byte 0xF5, and the
// count byte holds runs minus one: 03 F5 F5 F5 F5. With 256 symbols there are at most 256 runs, so
// the count still fits its byte.
std::vector<uint8_t> ImplodeCodeList(const std::vector<uint8_t>& lengths)
{
    std::vector<uint8_t> out{0}; // the count byte, set at the end
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 1;
        while (run < 16 && i + run < lengths.size() && lengths[i + run] == lengths[i])
            ++run;
        out.push_back(static_cast<uint8_t>((lengths[i] - 1) | (run - 1) << 4));
        i += run;
    }
    out[0] = static_cast<uint8_t>(out.size() - 2);
    return out;
}

std::vector<uint8_t> ImplodeCodeLengths(const std::vector<uint64_t>& freq)
{
    // Every symbol gets a code; flatten the counts until the deepest code fits 16 bits.
    std::vector<uint64_t> f(freq.size());
    // The added 1 gives unused symbols a weight, so that they get a code too.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = freq[i] + 1;
    for (;;) {
        const std::vector<uint32_t> depth = HuffmanDepths(f);
        if (*std::max_element(depth.begin(), depth.end()) <= MaxCodeLength)
            return {depth.begin(), depth.end()};
        // Halving narrows the gaps between counts while keeping each at least 1: 1000 becomes 501,
        // and 1 stays 1. Repeated, it leaves only ones and twos, whose tree is nearly flat, so the
        // loop ends.
        for (uint64_t& x : f)
            x = x / 2 + 1;
    }
}

std::vector<uint8_t> ImplodeItems(const std::vector<TImplodeItem>& items, const TImplodeOptions& options)
{
    const uint32_t minMatch = ImplodeMinMatch(options);
    const uint32_t lowBits = LowDistanceBits(options);
    std::vector<uint64_t> litFreq(256), lenFreq(LengthSymbols), distFreq(DistanceSymbols);
    for (const TImplodeItem& it : items) {
        if (it.Length == 0) {
            ++litFreq[it.Literal];
            continue;
        }
        // With a literal code the longest match is 3 + 63 + 255 = 321 bytes. The check comes
        // before anything is written, so the second pass can rely on it.
        if (it.Length < minMatch || it.Length > minMatch + LongLengthSymbol + 255 || it.Distance < 1 ||
            it.Distance > WindowBytes(options))
            throw std::invalid_argument("match out of range");
        ++lenFreq[std::min(it.Length - minMatch, LongLengthSymbol)];
        // With 7 low bits, distance 300 is sent as 299: symbol 2 here and 43 in the low bits.
        ++distFreq[(it.Distance - 1) >> lowBits];
    }

    std::vector<uint8_t> out;
    const TCode lit(ImplodeCodeLengths(litFreq));
    const TCode len(ImplodeCodeLengths(lenFreq));
    const TCode dist(ImplodeCodeLengths(distFreq));
    // The order is fixed: literals, lengths, distances. Without a literal code the first list is
    // left out altogether.
    for (const TCode* code : {&lit, &len, &dist}) {
        if (code == &lit && !options.LiteralCode)
            continue;
        const std::vector<uint8_t> list = ImplodeCodeList(code->Lengths);
        out.insert(out.end(), list.begin(), list.end());
    }

    TBitWriter bits;
    for (const TImplodeItem& it : items) {
        if (it.Length == 0) {
            bits.Bits(1, 1); // a literal
            if (options.LiteralCode)
                lit.Put(bits, it.Literal);
            else
                bits.Bits(it.Literal, 8);
            continue;
        }
        bits.Bits(0, 1); // a match
        bits.Bits(it.Distance - 1, lowBits);
        dist.Put(bits, (it.Distance - 1) >> lowBits);
        const uint32_t extra = it.Length - minMatch;
        // With a shortest match of 3, length 70 leaves 67: symbol 63, then a raw byte of 4. Length
        // 66 still needs that byte, as 0.
        len.Put(bits, std::min(extra, LongLengthSymbol));
        if (extra >= LongLengthSymbol)
            bits.Bits(extra - LongLengthSymbol, 8);
    }
    const std::vector<uint8_t>& stream = bits.Bytes();
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<TImplodeItem> ImplodeParse(const std::vector<uint8_t>& plain, const TImplodeOptions& options)
{
    const uint32_t minMatch = ImplodeMinMatch(options);
    const size_t maxMatch = minMatch + LongLengthSymbol + 255;
    const size_t window = WindowBytes(options);
    constexpr int MaxChain = 48;
    constexpr size_t None = SIZE_MAX;
    // Chains of earlier positions with the same next two bytes.
    std::vector<size_t> head(65536, None), prev(plain.size(), None);
    // Reads two bytes, so i + 1 must lie inside the input. `insert` checks this itself; the search
    // is covered by its test against minMatch, which is at least 2.
    auto key = [&](size_t i) { return static_cast<size_t>(plain[i]) << 8 | plain[i + 1]; };
    auto insert = [&](size_t i) {
        if (i + 1 < plain.size()) {
            prev[i] = head[key(i)];
            head[key(i)] = i;
        }
    };

    std::vector<TImplodeItem> items;
    for (size_t pos = 0; pos < plain.size();) {
        size_t bestLen = 0, bestDist = 0;
        if (pos + minMatch <= plain.size()) {
            const size_t limit = std::min(maxMatch, plain.size() - pos);
            int chain = 0;
            // A chain runs from newest to oldest, so the first candidate beyond the window ends
            // the search. MaxChain bounds the work on repetitive input.
            for (size_t cand = head[key(pos)]; cand != None && pos - cand <= window && chain < MaxChain;
                 cand = prev[cand], ++chain) {
                size_t n = 0;
                // The comparison may run past `pos`, which gives overlapping matches: in a run of
                // equal bytes, distance 1 covers the rest up to the limit.
                while (n < limit && plain[cand + n] == plain[pos + n])
                    ++n;
                // Strictly longer only, so that among equal lengths the nearest candidate wins.
                if (n > bestLen) {
                    bestLen = n;
                    bestDist = pos - cand;
                    if (n == limit)
                        break;
                }
            }
        }
        if (bestLen >= minMatch) {
            items.push_back({static_cast<uint32_t>(bestLen), static_cast<uint32_t>(bestDist), 0});
            // Positions inside the match are entered too, in rising order, so that later matches
            // can start there and the chains stay newest first.
            for (size_t i = 0; i < bestLen; ++i)
                insert(pos + i);
            pos += bestLen;
        } else {
            items.push_back({0, 0, plain[pos]});
            insert(pos);
            ++pos;
        }
    }
    return items;
}

std::vector<uint8_t> Implode(const std::vector<uint8_t>& plain, const TImplodeOptions& options)
{
    return ImplodeItems(ImplodeParse(plain, options), options);
}

} // namespace ziptest
