// The context model of PPMd variant I, revision 1: contexts of up to 16 bytes
// with their symbol statistics, kept in one block of memory that a sub-allocator
// of 12-byte units hands out, the secondary escape estimation (SEE) and the
// binary contexts' probabilities. When the block is full the model restarts from
// nothing or cuts its deepest contexts off, as the stream's header chose.
// Decoding must follow the writer's model step by step, so every update here is
// exactly the writer's.
#pragma once
#include "PpmdRange.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TPpmdModel {
public:
    static constexpr unsigned MinOrder = 2;
    static constexpr unsigned MaxOrder = 16;
    static constexpr unsigned RestoreRestart = 0;
    static constexpr unsigned RestoreCutOff = 1;

    TPpmdModel() noexcept;
    TPpmdModel(const TPpmdModel&) = delete;
    TPpmdModel& operator=(const TPpmdModel&) = delete;

    // Takes `bytes` of memory for the model (a multiple of 4, at most 256 MiB).
    // False when they cannot be had.
    bool Allocate(uint32_t bytes) noexcept;
    // Starts an empty model of `order` (MinOrder..MaxOrder) that restores itself
    // by `restoreMethod` (RestoreRestart or RestoreCutOff).
    void Start(unsigned order, unsigned restoreMethod) noexcept;
    // The next symbol (0..255), -1 at the writer's end mark, or -2 when the code
    // points past every symbol (damaged data).
    int DecodeSymbol(TPpmdRange& rc) noexcept;

private:
    struct TState;
    struct TContext;
    struct TSee {
        uint16_t Summ;
        uint8_t Shift;
        uint8_t Count;
    };
    static constexpr unsigned IndexCount = 38; // block sizes of the sub-allocator

    // memory: references are offsets from Base, 0 is none
    uint8_t* Ptr(uint32_t ref) const noexcept { return Base + ref; }
    uint32_t Ref(const void* p) const noexcept { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - Base); }
    TContext* Context(uint32_t ref) const noexcept;
    TState* Stats(const TContext* c) const noexcept;
    TContext* Suffix(const TContext* c) const noexcept;

    // the sub-allocator
    void InsertNode(void* node, unsigned index) noexcept;
    void* RemoveNode(unsigned index) noexcept;
    void SplitBlock(void* block, unsigned oldIndex, unsigned newIndex) noexcept;
    void GlueFreeBlocks() noexcept;
    void* AllocUnitsRare(unsigned index) noexcept;
    void* AllocUnits(unsigned index) noexcept;
    void* ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits) noexcept;
    void FreeUnits(void* block, unsigned units) noexcept;
    void SpecialFreeUnit(void* block) noexcept;
    void* MoveUnitsUp(void* block, unsigned units) noexcept;
    void ExpandTextArea() noexcept;
    uint32_t UsedMemory() const noexcept;

    // the model
    void Restart() noexcept;
    void Refresh(TContext* c, unsigned oldUnits, unsigned scale) noexcept;
    uint32_t CutOff(TContext* c, unsigned order) noexcept;
    void Restore(TContext* upTo) noexcept;
    TContext* CreateSuccessors(bool skip, TState* s1, TContext* c) noexcept;
    TContext* ReduceOrder(TState* s1, TContext* c) noexcept;
    void UpdateModel() noexcept;
    void Rescale() noexcept;
    TSee* EscapeEstimate(unsigned numMasked, uint32_t& escapeFreq) noexcept;
    void NextContext() noexcept;
    void UpdateFirst() noexcept;
    void UpdateOther() noexcept;
    void UpdateBinary() noexcept;
    void UpdateAfterEscape() noexcept;
    uint16_t& BinaryProbability() noexcept;

    std::unique_ptr<uint8_t[]> Memory;
    uint8_t* Base = nullptr; // Memory, so that the text starts 4 bytes in
    uint32_t Size = 0;

    TContext* MinContext = nullptr;
    TContext* MaxContext = nullptr;
    TState* FoundState = nullptr;
    unsigned OrderFall = 0, InitEsc = 0, PrevSuccess = 0, Order = 0, RestoreMethod = 0;
    int32_t RunLength = 0, InitRunLength = 0;

    uint32_t GlueCount = 0;
    uint8_t* LoUnit = nullptr;
    uint8_t* HiUnit = nullptr;
    uint8_t* Text = nullptr;
    uint8_t* UnitsStart = nullptr;

    uint8_t IndexToUnits[IndexCount];
    uint8_t UnitsToIndex[128];
    uint32_t FreeList[IndexCount];
    uint32_t Stamps[IndexCount];

    uint8_t SuffixStatsToBinIndex[256];
    uint8_t StatsToIndex[260];
    TSee DummySee;
    TSee See[24][32];
    uint16_t BinSumm[25][64];
};
