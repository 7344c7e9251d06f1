// Test-only shrink writer. It keeps a copy of the table a reader builds (a reader
// defines a code only when the code after it arrives) and sends, at every
// position, the longest string that table holds.
#include "ShrinkWriter.h"

#include "BitWriter.h"

#include <algorithm>
#include <array>
#include <memory>

namespace ziptest {

namespace {

constexpr uint32_t Escape = 256;
constexpr uint32_t FirstCode = 257;
constexpr uint32_t CodeLimit = 8192; // codes 257..8192 can be defined
constexpr uint32_t Unused = 0xFFFF;

class TShrinker {
public:
    TShrinker(const std::vector<uint8_t>& plain, const TShrinkOptions& options) : In(plain), Options(options)
    {
        Child = std::make_unique<uint16_t[]>(static_cast<size_t>(CodeLimit + 1) * 256);
        std::fill_n(Child.get(), static_cast<size_t>(CodeLimit + 1) * 256, Unused);
        Prefix.fill(-1);
    }

    std::vector<uint8_t> Run()
    {
        if (In.empty())
            return {};
        Send(In[0]);
        if (Options.StartWide)
            while (Size < 13)
                Widen();
        uint32_t previous = In[0]; // the code sent last
        size_t prevStart = 0;      // where its string starts in the input
        size_t prevLen = 1;
        size_t pos = 1;
        uint64_t codes = 1;     // codes sent
        uint64_t lastClear = 0; // codes sent at the last clear
        while (pos < In.size()) {
            ++codes;
            // The reader adds (previous, first byte) when this code arrives; if that
            // fills the table, or a clear is due, send a single byte: its code is
            // never freed, so the entry the next code adds stays sound.
            const bool clearAfter =
                (Options.ClearWhenFull && TableFullAfterAdd()) ||
                (Options.ClearEvery != 0 && codes - lastClear >= Options.ClearEvery && NoHolesAfterAdd());
            uint32_t code = In[pos];
            size_t len = 1;
            if (!clearAfter)
                FindLongest(pos, previous, prevStart, prevLen, code, len);
            while (code > (1u << Size) - 1)
                Widen();
            Send(code);
            Define(previous, In[pos]);
            previous = code;
            prevStart = pos;
            prevLen = len;
            pos += len;
            if (clearAfter) {
                lastClear = codes;
                Send(Escape);
                Send(2);
                PartialClear();
            }
        }
        return Stream.Bytes();
    }

private:
    const std::vector<uint8_t>& In;
    TShrinkOptions Options;
    TBitWriter Stream;
    uint32_t Size = 9;
    std::array<int32_t, CodeLimit + 1> Prefix; // -1: free
    std::array<uint8_t, CodeLimit + 1> Suffix{};
    std::array<bool, CodeLimit + 1> Usable{}; // defined, and its string is what the links say
    std::unique_ptr<uint16_t[]> Child;        // (prefix, byte) -> usable code
    uint32_t FreeHead = FirstCode;            // the smallest free code; above CodeLimit when none
    uint32_t HighestDefined = 0;

    void Send(uint32_t code) { Stream.Bits(code, Size); }

    void Widen()
    {
        Send(Escape);
        Send(1);
        ++Size;
    }

    uint32_t NextFree(uint32_t from) const
    {
        while (from <= CodeLimit && Prefix[from] >= 0)
            ++from;
        return from;
    }

    bool TableFullAfterAdd() const
    {
        if (FreeHead > Options.LastCode)
            return false; // full already: nothing is added (and it was cleared before, if asked)
        return NextFree(FreeHead + 1) > Options.LastCode;
    }

    // Readers differ in the codes a clear examines while freed codes wait to be
    // reused (all of them, or only those below the first free one); between clears
    // the writer keeps to moments when every code below FreeHead is defined and
    // none above it, where they all agree.
    bool NoHolesAfterAdd() const { return HighestDefined < FreeHead && FreeHead <= Options.LastCode; }

    void Define(uint32_t prefix, uint8_t suffix)
    {
        if (FreeHead > Options.LastCode)
            return;
        const uint32_t f = FreeHead;
        Prefix[f] = static_cast<int32_t>(prefix);
        Suffix[f] = suffix;
        Usable[f] = prefix < Escape || Usable[prefix];
        HighestDefined = std::max(HighestDefined, f);
        uint16_t& slot = Child[static_cast<size_t>(prefix) * 256 + suffix];
        if (Usable[f] && slot == Unused && f <= 8191)
            slot = static_cast<uint16_t>(f);
        FreeHead = NextFree(f + 1);
    }

    // The longest string at `pos` that the reader's table holds: a chain of
    // children from the single byte, or the code the reader is about to define
    // (the previous string followed by its own first byte).
    void FindLongest(size_t pos, uint32_t previous, size_t prevStart, size_t prevLen, uint32_t& code, size_t& len)
    {
        while (pos + len < In.size()) {
            const uint16_t next = Child[static_cast<size_t>(code) * 256 + In[pos + len]];
            if (next == Unused)
                break;
            code = next;
            ++len;
        }
        const bool pendingFits = FreeHead <= Options.LastCode && FreeHead <= 8191 &&
                                 (previous < Escape || Usable[previous]) && prevLen + 1 > len &&
                                 pos + prevLen + 1 <= In.size();
        if (pendingFits &&
            std::equal(In.begin() + static_cast<ptrdiff_t>(prevStart),
                       In.begin() + static_cast<ptrdiff_t>(prevStart + prevLen),
                       In.begin() + static_cast<ptrdiff_t>(pos)) &&
            In[pos + prevLen] == In[prevStart]) {
            code = FreeHead;
            len = prevLen + 1;
        }
    }

    // Frees the leaves among the codes below FreeHead, as the reader does.
    void PartialClear()
    {
        const uint32_t last = std::min(FreeHead - 1, CodeLimit);
        std::vector<bool> parent(CodeLimit + 1, false);
        for (uint32_t c = FirstCode; c <= last; ++c)
            if (Prefix[c] > static_cast<int32_t>(Escape))
                parent[static_cast<uint32_t>(Prefix[c])] = true;
        for (uint32_t c = FirstCode; c <= last; ++c)
            if (!parent[c])
                Prefix[c] = -1;
        FreeHead = NextFree(FirstCode);
        HighestDefined = 0;
        for (uint32_t c = FirstCode; c <= CodeLimit; ++c)
            if (Prefix[c] >= 0)
                HighestDefined = c;
        // A code whose chain now passes through a freed code no longer spells what
        // the links say (even once that code is defined again): keep it out of the search.
        for (uint32_t c = FirstCode; c <= CodeLimit; ++c)
            Usable[c] = Usable[c] && ChainSound(c);
        std::fill_n(Child.get(), static_cast<size_t>(CodeLimit + 1) * 256, Unused);
        for (uint32_t c = FirstCode; c <= 8191; ++c) {
            uint16_t& slot = Child[static_cast<size_t>(Prefix[c] < 0 ? 0 : Prefix[c]) * 256 + Suffix[c]];
            if (Usable[c] && slot == Unused)
                slot = static_cast<uint16_t>(c);
        }
    }

    bool ChainSound(uint32_t c) const
    {
        for (uint32_t steps = 0; steps <= CodeLimit; ++steps) {
            if (c < Escape)
                return true;
            if (c == Escape || Prefix[c] < 0)
                return false;
            c = static_cast<uint32_t>(Prefix[c]);
        }
        return false; // a loop
    }
};

} // namespace

std::vector<uint8_t> Shrink(const std::vector<uint8_t>& plain, const TShrinkOptions& options)
{
    return TShrinker(plain, options).Run();
}

} // namespace ziptest
