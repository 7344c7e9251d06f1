// Shared rows: the arena, a column of rows, the text form.
#include "core/Rows.h"

#include "core/Data.h"

#include <algorithm>
#include <cstring>

namespace core {

std::string TRowList::Text() const
{
    const uint32_t count = Count();
    // A first pass adds up the exact length, so the second appends without reallocating: rows "ab"
    // and "c" need 4 + 3 = 7 bytes.
    size_t bytes = 0;
    for (uint32_t k = 0; k < count; ++k)
        bytes += Row(k).size() + 2;
    std::string text;
    text.reserve(bytes);
    for (uint32_t k = 0; k < count; ++k) {
        text += Row(k);
        text += "\r\n";
    }
    return text;
}

std::string_view RowCell(std::string_view row, size_t column, char delimiter)
{
    // Each pass cuts off one cell and its delimiter. For "a\tb", column 1 leaves "b"; column 2
    // finds no further delimiter and returns empty.
    for (; column > 0; --column) {
        const size_t at = row.find(delimiter);
        if (at == std::string_view::npos)
            return {};
        row.remove_prefix(at + 1);
    }
    // In the last cell find gives npos, which substr takes as "up to the end".
    return row.substr(0, row.find(delimiter));
}

TRows TakeRows(TData& value)
{
    if (value.Kind == TDataKind::Rows && value.Rows)
        return value.Rows;
    return std::make_shared<TTextRows>(value.TakeText());
}

void TArenaRows::Reserve(size_t rows, size_t keysPerRow)
{
    Starts.reserve(rows);
    Keys.reserve(rows * keysPerRow);
}

void TArenaRows::Add(std::string_view row)
{
    if (Blocks.empty() || Blocks.back().Size - Blocks.back().Used < row.size()) {
        // A last block that is mostly free stays so: a row longer than a block gets
        // one of its own size.
        TBlock block;
        block.Size = std::max(BlockSize, row.size());
        block.Bytes = std::make_unique_for_overwrite<char[]>(block.Size);
        Blocks.push_back(std::move(block));
    }
    TBlock& block = Blocks.back();
    // The block number goes in the upper 32 bits and the offset in the lower: block 2, offset 5 is
    // stored as 0x0000000200000005. It must be read before Used grows below, as it marks where
    // this row begins.
    Starts.push_back(static_cast<uint64_t>(Blocks.size() - 1) << 32 | block.Used);
    if (!row.empty())
        std::memcpy(block.Bytes.get() + block.Used, row.data(), row.size());
    block.Used += row.size();
}

void TArenaRows::Add(std::string_view row, std::span<const int64_t> keys)
{
    // The first row fixes KeyCount for the list; of a later row with more keys, the surplus is
    // dropped by the min below.
    if (Starts.empty())
        KeyCount = keys.size();
    Add(row);
    // a row with fewer keys than the first gives zeros for the rest
    const size_t at = Keys.size();
    Keys.resize(at + KeyCount, 0);
    std::copy_n(keys.begin(), std::min(keys.size(), KeyCount), Keys.begin() + static_cast<ptrdiff_t>(at));
}

void TArenaRows::Shrink()
{
    Starts.shrink_to_fit();
    Keys.shrink_to_fit();
}

bool TArenaRows::Key(uint32_t index, size_t column, int64_t& key) const
{
    // Without keys KeyCount is 0, so the first test refuses any column. Widening index before the
    // multiplication keeps a 64-bit size_t product from wrapping at 32 bits. With KeyCount 2, row
    // 3, column 1 is Keys[7].
    if (column >= KeyCount || size_t{index} * KeyCount >= Keys.size())
        return false;
    key = Keys[size_t{index} * KeyCount + column];
    return true;
}

std::string_view TArenaRows::Row(uint32_t index) const
{
    // The index is not checked, so it must be below Count().
    const uint64_t start = Starts[index];
    const TBlock& block = Blocks[static_cast<size_t>(start >> 32)];
    const size_t offset = static_cast<size_t>(start & 0xFFFFFFFFu);
    size_t end = block.Used;
    if (index + 1 < Starts.size() && Starts[index + 1] >> 32 == start >> 32)
        end = static_cast<size_t>(Starts[index + 1] & 0xFFFFFFFFu);
    return {block.Bytes.get() + offset, end - offset};
}

} // namespace core
