// PPMd variant I, revision 1: the sub-allocator, the model's updates and the
// decoding of one symbol. Contexts, symbol states and free blocks share the
// same 12-byte units, so one unit is read as whichever of them it holds now.
#include "PpmdModel.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

// Decodes one byte per DecodeSymbol call and adapts the statistics as it goes. DecodeSymbol finds
// the state in MinContext or escapes along Suffix to shorter contexts; an Update method then
// raises the frequencies and picks the next context, directly in NextContext or through
// UpdateModel, which also adds states and contexts. Everything lives in one block: the text grows
// up from the bottom, units lie from UnitsStart on, and references are byte offsets from Base.
// When it is full, Restore restarts or trims the model. Allocate must succeed first, then Start,
// then DecodeSymbol.
constexpr unsigned UnitSize = 12;
constexpr unsigned MaxFreq = 124;
constexpr unsigned IntBits = 7;
constexpr unsigned PeriodBits = 7;
// Binary probabilities are counted out of this total, 16384, so the symbol takes `prob` and the
// escape the rest.
constexpr unsigned BinScale = 1u << (IntBits + PeriodBits);
// No live unit starts with these four bytes: a context's Flags use three bits only, and the
// frequencies set here stop short of 255.
constexpr uint32_t EmptyNode = 0xFFFFFFFF;
constexpr unsigned TextOffset = 4; // the text starts here, so that no reference is 0

// Escape frequencies that a binary context's probability gives a new context.
constexpr uint8_t ExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
// The first probabilities of the binary contexts, by their state's frequency.
constexpr uint16_t InitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// A context's flags: its statistics were rescaled; it holds a symbol of 0x40 or
// above; it was entered through such a symbol.
constexpr uint8_t FlagRescaled = 0x04;
constexpr uint8_t FlagHighSymbol = 0x08;
constexpr uint8_t FlagEnteredHigh = 0x10;

constexpr uint8_t HighFlag(unsigned symbol) noexcept
{
    return symbol >= 0x40 ? FlagHighSymbol : 0;
}

// A free block of units: in the free lists, and while neighbours are glued.
struct TNode {
    // Lies over the first four bytes of a context or of a state, which is how a neighbour of
    // unknown kind can be tested.
    uint32_t Stamp; // EmptyNode while free
    uint32_t Next;
    // GlueFreeBlocks sets it to 0 in a block that a lower neighbour has swallowed.
    uint32_t NU; // its size in units
};

} // namespace

// Six bytes, so that two states fill a unit and one fits over SummFreq and Stats of a context. The
// successor is 0 for none, a text position when below UnitsStart, and a context otherwise.
struct TPpmdModel::TState {
    uint8_t Symbol;
    uint8_t Freq;
    uint16_t SuccessorLow; // two halves: a state is 6 bytes, aligned to 2
    uint16_t SuccessorHigh;

    uint32_t Successor() const noexcept { return SuccessorLow | static_cast<uint32_t>(SuccessorHigh) << 16; }
    void SetSuccessor(uint32_t ref) noexcept
    {
        SuccessorLow = static_cast<uint16_t>(ref);
        SuccessorHigh = static_cast<uint16_t>(ref >> 16);
    }
};

// One unit. Its states take (NumStats + 2) / 2 units: three symbols mean NumStats 2 and two units.
// Suffix is 0 in the order-0 context alone, and loops over the suffixes stop there.
struct TPpmdModel::TContext {
    uint8_t NumStats; // symbols - 1
    // The flag values 4, 8 and 16 are added straight into the table columns of EscapeEstimate and
    // BinaryProbability, so they cannot be renumbered alone.
    uint8_t Flags;
    uint16_t SummFreq;
    uint32_t Stats; // with one symbol, SummFreq and Stats hold its state instead
    uint32_t Suffix;

    // Valid only while NumStats is 0. Writing SummFreq or Stats then destroys the state, so it
    // must be copied out first.
    TState* OneState() noexcept { return reinterpret_cast<TState*>(&SummFreq); }
};

// Free blocks are stepped over with node + NU, which works only if a node is exactly one unit.
static_assert(sizeof(TNode) == UnitSize);

// 32-bit offsets keep a context at 12 bytes even where pointers take 8.
TPpmdModel::TContext* TPpmdModel::Context(uint32_t ref) const noexcept
{
    return reinterpret_cast<TContext*>(Base + ref);
}

TPpmdModel::TState* TPpmdModel::Stats(const TContext* c) const noexcept
{
    return reinterpret_cast<TState*>(Base + c->Stats);
}

TPpmdModel::TContext* TPpmdModel::Suffix(const TContext* c) const noexcept
{
    return Context(c->Suffix);
}

namespace {

// Moves 6 bytes, a whole state with its successor. A pointer to either state then sees the other
// one, so callers step theirs along, as UpdateOther does with FoundState.
void SwapStates(void* a, void* b) noexcept
{
    uint8_t t[6];
    std::memcpy(t, a, 6);
    std::memcpy(a, b, 6);
    std::memcpy(b, t, 6);
}

void CopyUnits(void* to, const void* from, unsigned units) noexcept
{
    std::memcpy(to, from, static_cast<size_t>(units) * UnitSize);
}

TNode* NodeAt(void* p) noexcept
{
    return static_cast<TNode*>(p);
}

} // namespace

// Fills the tables that no input changes. UnitsToIndex rounds a size up to the smallest class that
// holds it: 5 units give index 4, whose blocks have 6 units.
TPpmdModel::TPpmdModel() noexcept
{
    // block sizes: 1..4 units by 1, then by 2 up to 12, by 3 up to 24, by 4 up to 128
    for (unsigned i = 0, k = 0; i < IndexCount; ++i) {
        const unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        for (unsigned j = 0; j < step; ++j)
            UnitsToIndex[k++] = static_cast<uint8_t>(i);
        IndexToUnits[i] = static_cast<uint8_t>(k);
    }
    // The values are even to leave bit 0 for PrevSuccess. With the flags 8 and 16 and the run's 32
    // they form a column from 0 to 63.
    SuffixStatsToBinIndex[0] = 0;
    SuffixStatsToBinIndex[1] = 2;
    std::memset(SuffixStatsToBinIndex + 2, 4, 9);
    std::memset(SuffixStatsToBinIndex + 11, 6, 256 - 11);
    // 0..4 as they are, then classes of growing width: one 5, two 6s, three 7s...
    unsigned i = 0;
    for (; i < 5; ++i)
        StatsToIndex[i] = static_cast<uint8_t>(i);
    // The table runs past 255 because EscapeEstimate looks up NumStats + 2, which reaches 256.
    for (unsigned m = i, left = 1; i < 260; ++i) {
        StatsToIndex[i] = static_cast<uint8_t>(m);
        if (--left == 0)
            left = ++m - 4;
    }
    std::memset(FreeList, 0, sizeof FreeList);
    std::memset(Stamps, 0, sizeof Stamps);
    // With its shift already at PeriodBits, DecodeSymbol never readjusts this one; EscapeEstimate
    // hands it out without reading its sum.
    DummySee = {0, PeriodBits, 64};
}

// The memory is not cleared: Restart writes the first context and states, and units are filled as
// they are taken. TextOffset comes on top of `bytes`, so the model has the full size it was asked
// for.
bool TPpmdModel::Allocate(uint32_t bytes) noexcept
{
    Memory.reset(new (std::nothrow) uint8_t[TextOffset + static_cast<size_t>(bytes)]);
    if (!Memory)
        return false;
    Base = Memory.get();
    Size = bytes;
    return true;
}

// ---- the sub-allocator ----

void TPpmdModel::InsertNode(void* p, unsigned index) noexcept
{
    // The node overwrites the block's first 12 bytes, so whatever is still needed there must be
    // copied before the call.
    TNode* node = NodeAt(p);
    node->Stamp = EmptyNode;
    node->Next = FreeList[index];
    node->NU = IndexToUnits[index];
    FreeList[index] = Ref(p);
    // Counts the free blocks of each size, from which UsedMemory works out the free units.
    ++Stamps[index];
}

// The list must not be empty, as reference 0 is no block. The block keeps its free stamp until the
// caller fills it, which must happen before blocks are glued again.
void* TPpmdModel::RemoveNode(unsigned index) noexcept
{
    TNode* node = NodeAt(Ptr(FreeList[index]));
    FreeList[index] = node->Next;
    --Stamps[index];
    return node;
}

// Frees what lies past the first IndexToUnits[newIndex] units of a block.
void TPpmdModel::SplitBlock(void* block, unsigned oldIndex, unsigned newIndex) noexcept
{
    const unsigned rest = IndexToUnits[oldIndex] - IndexToUnits[newIndex];
    uint8_t* p = static_cast<uint8_t*>(block) + IndexToUnits[newIndex] * UnitSize;
    unsigned index = UnitsToIndex[rest - 1];
    // A rest that fits no class is cut in two. For 11 units the class found has 12, so one step
    // down gives a block of 10 and leaves 1. What is left is at most 3 units, and for sizes that
    // small the index is the size minus 1.
    if (IndexToUnits[index] != rest) {
        const unsigned k = IndexToUnits[--index];
        InsertNode(p + k * UnitSize, rest - k - 1);
    }
    InsertNode(p, index);
}

// Joins neighbouring free blocks and sorts them into the lists again.
void TPpmdModel::GlueFreeBlocks() noexcept
{
    uint32_t head = 0;
    uint32_t* tail = &head;
    // AllocUnitsRare counts this down only when no larger block is free, so 8192 such calls pass
    // before the next gluing.
    GlueCount = 1u << 13;
    // InsertNode counts the blocks again when they go back into the lists.
    std::memset(Stamps, 0, sizeof Stamps);
    // the order-0 context sits in the top unit, so only the gap at LoUnit needs a stop
    if (LoUnit != HiUnit)
        NodeAt(LoUnit)->Stamp = 0;

    for (unsigned i = 0; i < IndexCount; ++i) {
        uint32_t next = FreeList[i];
        FreeList[i] = 0;
        while (next != 0) {
            TNode* node = NodeAt(Ptr(next));
            // A block of size 0 already belongs to a lower neighbour and is left out of the chain.
            if (node->NU != 0) {
                *tail = next;
                tail = &node->Next;
                // Sizes grow in place, so `after` may bring along blocks it swallowed itself
                // earlier.
                for (TNode* after = node + node->NU; after->Stamp == EmptyNode; after = node + node->NU) {
                    node->NU += after->NU;
                    after->NU = 0;
                }
            }
            next = node->Next;
        }
    }
    *tail = 0;

    while (head != 0) {
        TNode* node = NodeAt(Ptr(head));
        // Read before InsertNode below overwrites the link.
        head = node->Next;
        unsigned nu = node->NU;
        // A block chained early may have been swallowed by a lower neighbour that was visited
        // later.
        if (nu == 0)
            continue;
        // 128 units is the largest class: 300 units become two blocks of 128 and one of 44.
        for (; nu > 128; nu -= 128, node += 128)
            InsertNode(node, IndexCount - 1);
        unsigned index = UnitsToIndex[nu - 1];
        if (IndexToUnits[index] != nu) {
            const unsigned k = IndexToUnits[--index];
            InsertNode(node + k, nu - k - 1);
        }
        InsertNode(node, index);
    }
}

// Looks for memory where AllocUnits found none: glues if it is due, then splits the next larger
// free block, and last takes units from the gap between text and units. Null means that the model
// is full, and UpdateModel answers it with Restore.
void* TPpmdModel::AllocUnitsRare(unsigned index) noexcept
{
    if (GlueCount == 0) {
        GlueFreeBlocks();
        if (FreeList[index] != 0)
            return RemoveNode(index);
    }
    unsigned i = index;
    do {
        if (++i == IndexCount) {
            const uint32_t bytes = IndexToUnits[index] * UnitSize;
            --GlueCount;
            // The strict comparison keeps at least one byte between the text and the units.
            if (static_cast<uint32_t>(UnitsStart - Text) > bytes) {
                UnitsStart -= bytes;
                return UnitsStart;
            }
            return nullptr;
        }
    } while (FreeList[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

// Tries the cheapest source first: a free block of the class, then the untouched gap from its low
// end. CreateSuccessors takes contexts from the gap's high end, so the two meet in the middle.
void* TPpmdModel::AllocUnits(unsigned index) noexcept
{
    if (FreeList[index] != 0)
        return RemoveNode(index);
    const uint32_t bytes = IndexToUnits[index] * UnitSize;
    if (bytes <= static_cast<uint32_t>(HiUnit - LoUnit)) {
        void* block = LoUnit;
        LoUnit += bytes;
        return block;
    }
    return AllocUnitsRare(index);
}

// The block may move, so the caller must store the returned address. Sizes of one class, such as 6
// and 5 units, need no change.
void* TPpmdModel::ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits) noexcept
{
    const unsigned i0 = UnitsToIndex[oldUnits - 1];
    const unsigned i1 = UnitsToIndex[newUnits - 1];
    if (i0 == i1)
        return block;
    // A free block that fits is preferred to splitting, which would break up the larger one.
    if (FreeList[i1] != 0) {
        void* moved = RemoveNode(i1);
        CopyUnits(moved, block, newUnits);
        InsertNode(block, i0);
        return moved;
    }
    SplitBlock(block, i0, i1);
    return block;
}

void TPpmdModel::FreeUnits(void* block, unsigned units) noexcept
{
    InsertNode(block, UnitsToIndex[units - 1]);
}

// Frees one unit; the lowest one of the units' area goes back to the text.
void TPpmdModel::SpecialFreeUnit(void* block) noexcept
{
    if (block != UnitsStart)
        InsertNode(block, 0);
    else
        UnitsStart += UnitSize;
}

// Moves a block near the start of the units' area to a free one higher up, so
// that the text can grow into where it was.
void* TPpmdModel::MoveUnitsUp(void* block, unsigned units) noexcept
{
    const unsigned index = UnitsToIndex[units - 1];
    // An empty list has reference 0, which is below that of any block, so this test also keeps
    // RemoveNode off an empty list.
    if (static_cast<uint8_t*>(block) > UnitsStart + 16 * 1024 || Ref(block) > FreeList[index])
        return block;
    void* moved = RemoveNode(index);
    CopyUnits(moved, block, units);
    if (block != UnitsStart)
        InsertNode(block, index);
    else
        UnitsStart += IndexToUnits[index] * UnitSize;
    return moved;
}

// Gives the free blocks at the start of the units' area back to the text.
void TPpmdModel::ExpandTextArea() noexcept
{
    // Counts, by class, the blocks that leave the lists, so that each list below is walked only
    // until its last one is found.
    uint32_t count[IndexCount] = {};
    // Clears any old stamp at the start of the gap, so that the walk cannot run into it.
    if (LoUnit != HiUnit)
        NodeAt(LoUnit)->Stamp = 0;
    TNode* node = NodeAt(UnitsStart);
    for (; node->Stamp == EmptyNode; node += node->NU) {
        // A stamp of 0 marks the block for the unlinking below.
        node->Stamp = 0;
        ++count[UnitsToIndex[node->NU - 1]];
    }
    UnitsStart = reinterpret_cast<uint8_t*>(node);

    for (unsigned i = 0; i < IndexCount; ++i) {
        uint32_t* link = &FreeList[i];
        while (count[i] != 0) {
            TNode* n = NodeAt(Ptr(*link));
            while (n->Stamp == 0) {
                *link = n->Next;
                n = NodeAt(Ptr(*link));
                --Stamps[i];
                // Must stop here: once the count is 0 the list may have ended, and `n` is then no
                // node.
                if (--count[i] == 0)
                    break;
            }
            link = &n->Next;
        }
    }
}

uint32_t TPpmdModel::UsedMemory() const noexcept
{
    // The text counts as used. Free are the gap between LoUnit and HiUnit, the gap between text
    // and units, and the listed blocks.
    uint32_t freeUnits = 0;
    for (unsigned i = 0; i < IndexCount; ++i)
        freeUnits += Stamps[i] * IndexToUnits[i];
    return Size - static_cast<uint32_t>(HiUnit - LoUnit) - static_cast<uint32_t>(UnitsStart - Text) -
           freeUnits * UnitSize;
}

// ---- the model ----

void TPpmdModel::Restart() noexcept
{
    std::memset(FreeList, 0, sizeof FreeList);
    std::memset(Stamps, 0, sizeof Stamps);
    Text = Base + TextOffset;
    HiUnit = Text + Size;
    // About one eighth goes to the text. Dividing by UnitSize before multiplying keeps the units'
    // area a whole number of units: 1 MiB gives 917448 bytes of units and 131128 of text.
    LoUnit = UnitsStart = HiUnit - Size / 8 / UnitSize * 7 * UnitSize;
    GlueCount = 0;

    OrderFall = Order;
    // Negative at first, -7 for order 6. BinaryProbability looks only at the sign.
    RunLength = InitRunLength = -static_cast<int32_t>(Order < 12 ? Order : 12) - 1;
    PrevSuccess = 0;

    HiUnit -= UnitSize;
    MinContext = MaxContext = reinterpret_cast<TContext*>(HiUnit);
    MinContext->Suffix = 0;
    MinContext->NumStats = 255;
    MinContext->Flags = 0;
    // 256 symbols of frequency 1, and 1 for the escape.
    MinContext->SummFreq = 256 + 1;
    FoundState = reinterpret_cast<TState*>(LoUnit);
    // Two states to a unit, so 256 states take 128 units.
    LoUnit += 256 / 2 * UnitSize;
    MinContext->Stats = Ref(FoundState);
    for (unsigned i = 0; i < 256; ++i) {
        FoundState[i].Symbol = static_cast<uint8_t>(i);
        FoundState[i].Freq = 1;
        FoundState[i].SetSuccessor(0);
    }

    for (unsigned i = 0, m = 0; m < 25; ++m) {
        // Leaves `i` one past the last index of class m. For m = 0 it is 1, so the first column
        // starts at 16384 - 15581 / 2 = 8594.
        while (StatsToIndex[i] == m)
            ++i;
        for (unsigned k = 0; k < 8; ++k) {
            const auto value = static_cast<uint16_t>(BinScale - InitBinEsc[k] / (i + 1));
            // Columns that differ only in the flags or the sign of the run start out equal.
            for (unsigned r = 0; r < 64; r += 8)
                BinSumm[m][k + r] = value;
        }
    }
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (StatsToIndex[i + 3] == m + 3)
            ++i;
        for (TSee& see : See[m]) {
            see.Shift = PeriodBits - 4;
            // The sum is kept scaled by the shift. The first row gets (2 + 5) << 3 = 56, which
            // reads back as an escape frequency of 7.
            see.Summ = static_cast<uint16_t>((2 * i + 5) << see.Shift);
            see.Count = 7;
        }
    }
}

void TPpmdModel::Start(unsigned order, unsigned restoreMethod) noexcept
{
    // Both values are kept because Restore may call Restart again in the middle of an entry.
    Order = order;
    RestoreMethod = restoreMethod;
    Restart();
}

// Halves (scale 1) or keeps the frequencies of a context whose statistics move
// to a block of (NumStats + 2) / 2 units, and recounts its flags and total.
void TPpmdModel::Refresh(TContext* c, unsigned oldUnits, unsigned scale) noexcept
{
    // Must be at least 1, as the loop below runs before it tests.
    unsigned i = c->NumStats;
    TState* s = static_cast<TState*>(ShrinkUnits(Stats(c), oldUnits, (i + 2) >> 1));
    c->Stats = Ref(s);
    unsigned flags = (c->Flags & (FlagEnteredHigh + FlagRescaled * scale)) + HighFlag(s->Symbol);
    // Subtracting each state's frequency from the total leaves the escape's share, which is scaled
    // separately at the end.
    unsigned escFreq = c->SummFreq - s->Freq;
    // Rounds up, so no frequency reaches 0: with scale 1, 5 becomes 3 and 1 stays 1.
    s->Freq = static_cast<uint8_t>((s->Freq + scale) >> scale);
    unsigned sumFreq = s->Freq;
    do {
        ++s;
        escFreq -= s->Freq;
        s->Freq = static_cast<uint8_t>((s->Freq + scale) >> scale);
        sumFreq += s->Freq;
        flags |= HighFlag(s->Symbol);
    } while (--i);
    c->SummFreq = static_cast<uint16_t>(sumFreq + ((escFreq + scale) >> scale));
    c->Flags = static_cast<uint8_t>(flags);
}

// Drops the successors that point into the text and the contexts deeper than
// the order allows; returns what is left of `c` (0 when nothing is).
uint32_t TPpmdModel::CutOff(TContext* c, unsigned order) noexcept
{
    // A single state pays for its unit only by leading to a context. One without a successor
    // context is freed at any depth; one whose successor was cut just now is kept down to depth 9.
    if (c->NumStats == 0) {
        TState* s = c->OneState();
        if (Ptr(s->Successor()) >= UnitsStart) {
            s->SetSuccessor(order < Order ? CutOff(Context(s->Successor()), order + 1) : 0);
            if (s->Successor() != 0 || order <= 9)
                return Ref(c);
        }
        SpecialFreeUnit(c);
        return 0;
    }

    const unsigned units = (static_cast<unsigned>(c->NumStats) + 2) >> 1;
    // Moved before the walk, since the loop takes its state pointers from the new address.
    c->Stats = Ref(MoveUnitsUp(Stats(c), units));
    // Signed, because it falls to -1 when every state goes.
    int last = c->NumStats; // the states past it are dropped
    for (TState* s = Stats(c) + last; s >= Stats(c); --s) {
        if (Ptr(s->Successor()) < UnitsStart) {
            // The walk comes from the end, so the state that is swapped into this slot has been
            // dealt with already.
            TState* kept = Stats(c) + last--;
            s->SetSuccessor(0);
            SwapStates(s, kept);
        } else if (order < Order) {
            s->SetSuccessor(CutOff(Context(s->Successor()), order + 1));
        } else {
            s->SetSuccessor(0);
        }
    }

    // The order-0 context keeps all its states, even those without successors, so that every byte
    // value can still be decoded.
    if (last != c->NumStats && order != 0) {
        c->NumStats = static_cast<uint8_t>(last);
        TState* s = Stats(c);
        if (last < 0) {
            FreeUnits(s, units);
            SpecialFreeUnit(c);
            return 0;
        }
        if (last == 0) {
            c->Flags = static_cast<uint8_t>((c->Flags & FlagEnteredHigh) + HighFlag(s->Symbol));
            *c->OneState() = *s;
            FreeUnits(s, units);
            c->OneState()->Freq = static_cast<uint8_t>((c->OneState()->Freq + 11u) >> 3);
        } else {
            // Halves only when the total is high for the states left: with `last` at 3, above 48.
            Refresh(c, units, c->SummFreq > 16 * static_cast<unsigned>(last));
        }
    }
    return Ref(c);
}

// The memory is full: undoes the half-made update from MaxContext down to
// `upTo`, then restarts the model or cuts it down to three quarters.
void TPpmdModel::Restore(TContext* upTo) noexcept
{
    // The whole text is given up, so successors into it must not outlive this call; Restart or
    // CutOff clears them.
    Text = Base + TextOffset;
    TContext* c = MaxContext;
    for (; c != upTo; c = Suffix(c)) {
        // UpdateModel had already appended the new symbol to these contexts. It is the last state,
        // so lowering the count removes it.
        if (--c->NumStats == 0) {
            TState* s = Stats(c);
            c->Flags = static_cast<uint8_t>((c->Flags & FlagEnteredHigh) + HighFlag(s->Symbol));
            *c->OneState() = *s;
            SpecialFreeUnit(s);
            c->OneState()->Freq = static_cast<uint8_t>((c->OneState()->Freq + 11u) >> 3);
        } else {
            // NumStats is already lowered, hence + 3 for the units the block had before.
            Refresh(c, (c->NumStats + 3u) >> 1, 0);
        }
    }
    // These contexts had not received the symbol yet; their counts are only scaled down.
    for (; c != MinContext; c = Suffix(c)) {
        if (c->NumStats == 0) {
            TState* s = c->OneState();
            s->Freq = static_cast<uint8_t>(s->Freq - (s->Freq >> 1));
        } else if ((c->SummFreq = static_cast<uint16_t>(c->SummFreq + 4)) > 128 + 4 * c->NumStats) {
            Refresh(c, (c->NumStats + 2u) >> 1, 1);
        }
    }

    if (RestoreMethod == RestoreRestart || UsedMemory() < (Size >> 1)) {
        Restart();
        return;
    }
    // Cutting starts at the order-0 context, from which CutOff reaches the others through
    // successors. MinContext may be stale afterwards; both callers of UpdateModel set it from
    // MaxContext.
    while (MaxContext->Suffix != 0)
        MaxContext = Suffix(MaxContext);
    do {
        CutOff(MaxContext, 0);
        ExpandTextArea();
    } while (UsedMemory() > 3 * (Size >> 2));
    GlueCount = 0;
    OrderFall = Order;
}

// Makes the contexts that the found symbol opens below `c`, one per suffix
// whose successor still points into the text; null when memory runs out.
TPpmdModel::TContext* TPpmdModel::CreateSuccessors(bool skip, TState* s1, TContext* c) noexcept
{
    const uint32_t upBranch = FoundState->Successor();
    TState* pending[MaxOrder + 2];
    unsigned count = 0;
    // With `skip` the caller sets the successor of FoundState itself.
    if (!skip)
        pending[count++] = FoundState;

    while (c->Suffix != 0) {
        c = Suffix(c);
        TState* s;
        // UpdateModel has already found and raised this state in the first suffix, so it is
        // neither searched for nor counted twice.
        if (s1 != nullptr) {
            s = s1;
            s1 = nullptr;
        } else if (c->NumStats != 0) {
            for (s = Stats(c); s->Symbol != FoundState->Symbol; ++s) {
            }
            if (s->Freq < MaxFreq - 9) {
                ++s->Freq;
                ++c->SummFreq;
            }
        } else {
            s = c->OneState();
            s->Freq = static_cast<uint8_t>(s->Freq + (Suffix(c)->NumStats == 0 && s->Freq < 24));
        }
        const uint32_t successor = s->Successor();
        // A different successor is a context that exists already; it becomes the suffix of the new
        // ones.
        if (successor != upBranch) {
            c = Context(successor);
            if (count == 0)
                return c;
            break;
        }
        if (count == std::size(pending))
            return nullptr; // deeper than any order: never in a sound model
        pending[count++] = s;
    }

    TState up;
    // Each new context holds one state: the byte that followed in the text, with the text position
    // after it as successor.
    up.Symbol = *Ptr(upBranch);
    up.SetSuccessor(upBranch + 1);
    const auto flags = static_cast<uint8_t>((FoundState->Symbol >= 0x40 ? FlagEnteredHigh : 0) + HighFlag(up.Symbol));
    if (c->NumStats == 0) {
        up.Freq = c->OneState()->Freq;
    } else {
        TState* s = Stats(c);
        while (s->Symbol != up.Symbol)
            ++s;
        const uint32_t cf = s->Freq - 1u;
        const uint32_t s0 = c->SummFreq - c->NumStats - cf;
        // The frequency follows the symbol's share in the shorter context. With Freq 5, SummFreq
        // 20 and NumStats 4, cf is 4 and s0 is 12; 8 <= 12 and 20 > 12, so it becomes 2.
        up.Freq = static_cast<uint8_t>(1 + (2 * cf <= s0 ? (5 * cf > s0) : (cf + 2 * s0 - 3) / s0));
    }

    // Goes from the shortest context to the longest, since each child is the suffix of the next.
    while (count != 0) {
        TContext* child;
        if (HiUnit != LoUnit) {
            HiUnit -= UnitSize;
            child = reinterpret_cast<TContext*>(HiUnit);
        } else if (FreeList[0] != 0) {
            child = static_cast<TContext*>(RemoveNode(0));
        } else {
            child = static_cast<TContext*>(AllocUnitsRare(0));
            if (child == nullptr)
                return nullptr;
        }
        child->NumStats = 0;
        child->Flags = flags;
        *child->OneState() = up;
        child->Suffix = Ref(c);
        pending[--count]->SetSuccessor(Ref(child));
        c = child;
    }
    return c;
}

// The found symbol had no successor context: points it (and the suffixes' states
// of the symbol that have none either) at the text, and finds the context to go on from.
TPpmdModel::TContext* TPpmdModel::ReduceOrder(TState* s1, TContext* c) noexcept
{
    TState* s = nullptr;
    TContext* const start = c;
    const uint32_t upBranch = Ref(Text);
    FoundState->SetSuccessor(upBranch);
    ++OrderFall;

    for (;;) {
        if (s1 != nullptr) {
            c = Suffix(c);
            s = s1;
            s1 = nullptr;
        } else {
            // No suffix has a successor for the symbol, so decoding goes on from the order-0
            // context.
            if (c->Suffix == 0)
                return c;
            c = Suffix(c);
            if (c->NumStats != 0) {
                s = Stats(c);
                while (s->Symbol != FoundState->Symbol)
                    ++s;
                if (s->Freq < MaxFreq - 9) {
                    s->Freq += 2;
                    c->SummFreq += 2;
                }
            } else {
                s = c->OneState();
                s->Freq = static_cast<uint8_t>(s->Freq + (s->Freq < 32));
            }
        }
        if (s->Successor() != 0)
            break;
        s->SetSuccessor(upBranch);
        ++OrderFall;
    }

    // The successor is still a text position, so its contexts are made first. CreateSuccessors
    // reads symbol and successor from FoundState, which is why `s` takes its place for the call.
    if (s->Successor() <= upBranch) {
        TState* const found = FoundState;
        FoundState = s;
        TContext* successor = CreateSuccessors(false, nullptr, c);
        s->SetSuccessor(successor == nullptr ? 0 : Ref(successor));
        FoundState = found;
    }
    if (OrderFall == 1 && start == MaxContext) {
        FoundState->SetSuccessor(s->Successor());
        // FoundState now leads to a context, so the byte UpdateModel has just written is not
        // needed.
        --Text;
    }
    return s->Successor() == 0 ? nullptr : Context(s->Successor());
}

void TPpmdModel::UpdateModel() noexcept
{
    uint32_t fSuccessor = FoundState->Successor();
    const unsigned fFreq = FoundState->Freq;
    const uint8_t fSymbol = FoundState->Symbol;
    TState* s = nullptr;

    // A symbol still rare here is also counted in the next shorter context; the order-0 context
    // has none.
    if (fFreq < MaxFreq / 4 && MinContext->Suffix != 0) {
        TContext* c = Suffix(MinContext);
        if (c->NumStats == 0) {
            s = c->OneState();
            if (s->Freq < 32)
                ++s->Freq;
        } else {
            s = Stats(c);
            if (s->Symbol != fSymbol) {
                do {
                    ++s;
                } while (s->Symbol != fSymbol);
                // One swap is enough to keep the states roughly sorted, which shortens later
                // searches.
                if (s[0].Freq >= s[-1].Freq) {
                    SwapStates(&s[0], &s[-1]);
                    --s;
                }
            }
            if (s->Freq < MaxFreq - 9) {
                s->Freq += 2;
                c->SummFreq += 2;
            }
        }
    }

    TContext* c = MaxContext;
    // At full order only the successors are missing: no context was escaped from, so no state is
    // added and no text written.
    if (OrderFall == 0 && fSuccessor != 0) {
        TContext* cs = CreateSuccessors(true, s, MinContext);
        if (cs == nullptr) {
            FoundState->SetSuccessor(0);
            Restore(c);
        } else {
            FoundState->SetSuccessor(Ref(cs));
            MaxContext = cs;
        }
        return;
    }

    *Text++ = fSymbol;
    uint32_t successor = Ref(Text);
    // The text has met the units; no successor may point there, or it would be taken for a
    // context.
    if (Text >= UnitsStart) {
        Restore(c);
        return;
    }

    if (fSuccessor == 0) {
        TContext* cs = ReduceOrder(s, MinContext);
        if (cs == nullptr) {
            Restore(c);
            return;
        }
        fSuccessor = Ref(cs);
    } else if (Ptr(fSuccessor) < UnitsStart) {
        TContext* cs = CreateSuccessors(false, s, MinContext);
        if (cs == nullptr) {
            Restore(c);
            return;
        }
        fSuccessor = Ref(cs);
    }

    // The next context is of full order, so the states added below point to it and the text byte
    // is taken back. When MaxContext equals MinContext nothing is added, and the text stays as it
    // is.
    if (--OrderFall == 0) {
        successor = fSuccessor;
        Text -= (MaxContext != MinContext);
    }

    const unsigned ns = MinContext->NumStats;
    const unsigned s0 = MinContext->SummFreq - ns - fFreq;
    const uint8_t flag = HighFlag(fSymbol);

    // Visits the contexts that were escaped from, longest first, and appends the symbol to each.
    for (; c != MinContext; c = Suffix(c)) {
        const unsigned ns1 = c->NumStats;
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) { // the statistics fill their block: grow it by one unit
                const unsigned oldUnits = (ns1 + 1) >> 1;
                const unsigned i = UnitsToIndex[oldUnits - 1];
                // Blocks are rounded up to their class, so growing from 5 to 6 units needs no
                // move.
                if (i != UnitsToIndex[oldUnits]) {
                    void* grown = AllocUnits(i + 1);
                    if (grown == nullptr) {
                        Restore(c);
                        return;
                    }
                    void* old = Stats(c);
                    CopyUnits(grown, old, oldUnits);
                    InsertNode(old, i);
                    c->Stats = Ref(grown);
                }
            }
            c->SummFreq = static_cast<uint16_t>(c->SummFreq + (3 * ns1 + 1 < ns));
        } else {
            auto* st = static_cast<TState*>(AllocUnits(0));
            if (st == nullptr) {
                Restore(c);
                return;
            }
            *st = *c->OneState();
            // Stats lies over the single state, so this must follow the copy above.
            c->Stats = Ref(st);
            // Doubles a frequency below 30 and sets a higher one to 120, to suit a context of
            // several symbols.
            st->Freq = st->Freq < MaxFreq / 4 - 1 ? static_cast<uint8_t>(st->Freq << 1) : MaxFreq - 4;
            c->SummFreq = static_cast<uint16_t>(st->Freq + InitEsc + (ns > 2));
        }

        // Weighs the symbol's share in MinContext against this context's total. With fFreq 3,
        // SummFreq 20 and s0 10, cf is 156 and sf is 30; 156 < 180, so the state gets 1 + 1 + 1 =
        // 3. A larger share gives 4 to 7.
        uint32_t cf = 2 * fFreq * (c->SummFreq + 6u);
        const uint32_t sf = s0 + c->SummFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            c->SummFreq += 4;
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            c->SummFreq = static_cast<uint16_t>(c->SummFreq + cf);
        }
        TState* added = Stats(c) + ns1 + 1;
        added->SetSuccessor(successor);
        added->Symbol = fSymbol;
        added->Freq = static_cast<uint8_t>(cf);
        c->Flags |= flag;
        c->NumStats = static_cast<uint8_t>(ns1 + 1);
    }
    MaxContext = MinContext = Context(fSuccessor);
}

// Halves the frequencies of MinContext (the found state first), keeps them in
// descending order and drops the states that fall to 0.
void TPpmdModel::Rescale() noexcept
{
    TState* const stats = Stats(MinContext);
    TState* s = FoundState;
    {
        // Moves the found state to the front and shifts those before it down by one, so that their
        // order is kept.
        const TState found = *s;
        for (; s != stats; --s)
            s[0] = s[-1];
        *s = found;
    }
    unsigned escFreq = MinContext->SummFreq - s->Freq;
    s->Freq += 4;
    // Below full order the halving rounds up and no state is lost; at full order a frequency of 1
    // falls to 0.
    const unsigned adder = OrderFall != 0;
    s->Freq = static_cast<uint8_t>((s->Freq + adder) >> 1);
    unsigned sumFreq = s->Freq;

    unsigned i = MinContext->NumStats;
    do {
        ++s;
        escFreq -= s->Freq;
        s->Freq = static_cast<uint8_t>((s->Freq + adder) >> 1);
        sumFreq += s->Freq;
        // An insertion step: a state that now outweighs its predecessor moves up to its place.
        if (s[0].Freq > s[-1].Freq) {
            TState* to = s;
            const TState moving = *to;
            do {
                to[0] = to[-1];
            } while (--to != stats && moving.Freq > to[-1].Freq);
            *to = moving;
        }
    } while (--i);

    // The order is descending, so zeros can only stand at the end.
    if (s->Freq == 0) {
        const unsigned numStats = MinContext->NumStats;
        do {
            ++i;
        } while ((--s)->Freq == 0);
        // Each dropped symbol adds 1 to the escape, through which it must now be reached.
        escFreq += i;
        MinContext->NumStats = static_cast<uint8_t>(MinContext->NumStats - i);
        if (MinContext->NumStats == 0) {
            TState first = *stats;
            // Converts to the scale of a single state: frequency 20 with an escape of 8 gives (40
            // + 8 - 1) / 8 = 5.
            first.Freq = static_cast<uint8_t>((2 * first.Freq + escFreq - 1) / escFreq);
            if (first.Freq > MaxFreq / 3)
                first.Freq = MaxFreq / 3;
            InsertNode(stats, UnitsToIndex[((numStats + 2) >> 1) - 1]);
            MinContext->Flags = static_cast<uint8_t>((MinContext->Flags & FlagEnteredHigh) + HighFlag(first.Symbol));
            FoundState = MinContext->OneState();
            *FoundState = first;
            // Must leave before SummFreq is written below, as those bytes now hold the state.
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (MinContext->NumStats + 2u) >> 1;
        if (n0 != n1)
            MinContext->Stats = Ref(ShrinkUnits(stats, n0, n1));
        MinContext->Flags &= static_cast<uint8_t>(~FlagHighSymbol);
        s = Stats(MinContext);
        MinContext->Flags |= HighFlag(s->Symbol);
        i = MinContext->NumStats;
        do {
            MinContext->Flags |= HighFlag((++s)->Symbol);
        } while (--i);
    }
    // The escape's share is halved too, rounding up: 7 becomes 4.
    MinContext->SummFreq = static_cast<uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    MinContext->Flags |= FlagRescaled;
    FoundState = Stats(MinContext);
}

// The SEE context for an escape from MinContext after `numMasked` + 1 symbols
// were masked, and the escape frequency it estimates.
TPpmdModel::TSee* TPpmdModel::EscapeEstimate(unsigned numMasked, uint32_t& escapeFreq) noexcept
{
    const unsigned ns = MinContext->NumStats;
    // All 256 symbols are present, so an escape can only be the end mark; it gets the smallest
    // frequency.
    if (ns == 0xFF) {
        escapeFreq = 1;
        return &DummySee;
    }
    // The row goes by the number of symbols. The column is built from two comparisons, worth 1 and
    // 2, and the flags, worth 4, 8 and 16.
    TSee* see = See[StatsToIndex[ns + 2] - 3] + (MinContext->SummFreq > 11 * (ns + 1)) +
                2 * (2 * ns < Suffix(MinContext)->NumStats + numMasked) + MinContext->Flags;
    const unsigned r = see->Summ >> see->Shift;
    // Takes the estimate out of the sum. DecodeSymbol adds the total back only after another
    // escape, so the sum follows how often escapes happen.
    see->Summ = static_cast<uint16_t>(see->Summ - r);
    // At least 1, so that an escape can always be coded.
    escapeFreq = r + (r == 0);
    return see;
}

void TPpmdModel::NextContext() noexcept
{
    TContext* c = Context(FoundState->Successor());
    // The usual short way: at full order with a context as successor, the model's structure needs
    // no change.
    if (OrderFall == 0 && reinterpret_cast<uint8_t*>(c) >= UnitsStart) {
        MinContext = MaxContext = c;
    } else {
        UpdateModel();
        MinContext = MaxContext;
    }
}

// The first (most probable) state of MinContext was decoded.
void TPpmdModel::UpdateFirst() noexcept
{
    // Compared before the frequencies rise. The result selects the column for the next binary
    // context.
    PrevSuccess = 2u * FoundState->Freq >= MinContext->SummFreq;
    RunLength += static_cast<int32_t>(PrevSuccess);
    MinContext->SummFreq += 4;
    if ((FoundState->Freq += 4) > MaxFreq)
        Rescale();
    NextContext();
}

// Another state of MinContext was decoded, before any escape.
void TPpmdModel::UpdateOther() noexcept
{
    TState* s = FoundState;
    s->Freq += 4;
    MinContext->SummFreq += 4;
    if (s[0].Freq > s[-1].Freq) {
        SwapStates(&s[0], &s[-1]);
        FoundState = --s;
        // Tested only after a swap: a state that stays behind its predecessor cannot exceed
        // MaxFreq either.
        if (s->Freq > MaxFreq)
            Rescale();
    }
    NextContext();
}

void TPpmdModel::UpdateBinary() noexcept
{
    // SummFreq is left alone because the state itself lies there. The cap of 196 keeps Freq - 1 at
    // 195, which StatsToIndex maps to 24, the last row of BinSumm.
    FoundState->Freq = static_cast<uint8_t>(FoundState->Freq + (FoundState->Freq < 196));
    PrevSuccess = 1;
    ++RunLength;
    NextContext();
}

// A symbol was decoded after one or more escapes.
void TPpmdModel::UpdateAfterEscape() noexcept
{
    MinContext->SummFreq += 4;
    if ((FoundState->Freq += 4) > MaxFreq)
        Rescale();
    RunLength = InitRunLength;
    // NextContext's short way is no use here: the contexts that were escaped from must still learn
    // the symbol.
    UpdateModel();
    MinContext = MaxContext;
}

// Returns a reference, so that DecodeSymbol adapts the very entry it decoded with. The shift and
// mask turn a negative RunLength into 32 and any other into 0.
uint16_t& TPpmdModel::BinaryProbability() noexcept
{
    const TState* s = MinContext->OneState();
    const unsigned column = SuffixStatsToBinIndex[Suffix(MinContext)->NumStats] + PrevSuccess + MinContext->Flags +
                            ((RunLength >> 26) & 0x20);
    return BinSumm[StatsToIndex[s->Freq - 1]][column];
}

// Returns the byte, -1 for an escape from the order-0 context, which is the end mark, or -2 when
// the code lies outside the total. After a negative result no context was chosen to go on from.
int TPpmdModel::DecodeSymbol(TPpmdRange& rc) noexcept
{
    // allowed[symbol]: 0xFF while the symbol may still come, 0 once it was escaped from
    alignas(16) uint8_t allowed[256];
    if (MinContext->NumStats != 0) {
        TState* s = Stats(MinContext);
        const unsigned total = MinContext->SummFreq;
        const uint32_t count = rc.Threshold(total);
        uint32_t hiCnt = s->Freq;
        if (count < hiCnt) {
            rc.Decode(0, s->Freq);
            FoundState = s;
            // Copied first, because the update may move the state or free its block.
            const uint8_t symbol = s->Symbol;
            UpdateFirst();
            return symbol;
        }
        PrevSuccess = 0;
        unsigned i = MinContext->NumStats;
        do {
            if ((hiCnt += (++s)->Freq) > count) {
                rc.Decode(hiCnt - s->Freq, s->Freq);
                FoundState = s;
                const uint8_t symbol = s->Symbol;
                UpdateOther();
                return symbol;
            }
        } while (--i);
        if (count >= total)
            return -2;
        // The escape owns the range from the sum of all frequencies up to the total.
        rc.Decode(hiCnt, total - hiCnt);
        std::memset(allowed, 0xFF, sizeof allowed);
        allowed[s->Symbol] = 0;
        i = MinContext->NumStats;
        do {
            allowed[(--s)->Symbol] = 0;
        } while (--i);
    } else {
        uint16_t& prob = BinaryProbability();
        if (rc.BinaryThreshold() < prob) {
            rc.Decode(0, prob);
            // Moves the probability about 1/128 of the way to certainty: 8594 becomes 8594 + 128 -
            // 67 = 8655.
            prob = static_cast<uint16_t>(prob + (1u << IntBits) - ((prob + (1u << (PeriodBits - 2))) >> PeriodBits));
            FoundState = MinContext->OneState();
            const uint8_t symbol = FoundState->Symbol;
            UpdateBinary();
            return symbol;
        }
        rc.Decode(prob, BinScale - prob);
        prob = static_cast<uint16_t>(prob - ((prob + (1u << (PeriodBits - 2))) >> PeriodBits));
        // UpdateModel uses this when the context gets its second symbol. After an escape 8594
        // falls to 8527, and 8527 >> 10 = 8 selects 4.
        InitEsc = ExpEscape[prob >> 10];
        std::memset(allowed, 0xFF, sizeof allowed);
        allowed[MinContext->OneState()->Symbol] = 0;
        PrevSuccess = 0;
    }

    for (;;) {
        TState* candidates[256];
        const unsigned numMasked = MinContext->NumStats;
        do {
            ++OrderFall;
            if (MinContext->Suffix == 0)
                return -1;
            // A shorter context holds all the symbols of the longer one, so an equal count means
            // it offers nothing new and is passed over.
            MinContext = Suffix(MinContext);
        } while (MinContext->NumStats == numMasked);

        uint32_t hiCnt = 0;
        TState* s = Stats(MinContext);
        const unsigned num = MinContext->NumStats - numMasked;
        unsigned n = 0;
        do {
            // Without a branch: a masked state adds 0 to the sum, and the next state overwrites
            // its slot.
            const unsigned mask = allowed[s->Symbol];
            hiCnt += s->Freq & mask;
            candidates[n] = s++;
            n += mask & 1;
        } while (n != num);

        uint32_t freqSum;
        TSee* see = EscapeEstimate(numMasked, freqSum);
        freqSum += hiCnt;
        const uint32_t count = rc.Threshold(freqSum);
        if (count < hiCnt) {
            TState** p = candidates;
            for (hiCnt = 0; (hiCnt += (*p)->Freq) <= count; ++p) {
            }
            s = *p;
            rc.Decode(hiCnt - s->Freq, s->Freq);
            // After enough successes the estimate adapts more slowly. Sum and shift grow together,
            // so its value stays the same; from shift 3 the next change comes after 3 << 3 = 24
            // more.
            if (see->Shift < PeriodBits && --see->Count == 0) {
                see->Summ = static_cast<uint16_t>(see->Summ << 1);
                see->Count = static_cast<uint8_t>(3 << see->Shift++);
            }
            FoundState = s;
            const uint8_t symbol = s->Symbol;
            UpdateAfterEscape();
            return symbol;
        }
        if (count >= freqSum)
            return -2;
        rc.Decode(hiCnt, freqSum - hiCnt);
        see->Summ = static_cast<uint16_t>(see->Summ + freqSum);
        do {
            // Only the symbols tried here need masking, as the others were masked before.
            allowed[candidates[--n]->Symbol] = 0;
        } while (n != 0);
    }
}
