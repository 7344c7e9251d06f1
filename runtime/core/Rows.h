// Rows of text that travel along a link as one shared, unchanging object: a listing
// of a million lines reaches every receiver without a copy and without a string per
// row. A receiver reads row k (from 0) by its index, so an order or a filter of the
// rows can later be a vector of indices (uint32_t per row) over the same rows.
#pragma once
#include "keel/TextLines.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class TData;

class TRowList {
public:
    virtual ~TRowList() = default;
    virtual uint32_t Count() const = 0;
    // Row index (index < Count()), without a line end; valid while the list lives.
    virtual std::string_view Row(uint32_t index) const = 0;
    // A number that orders a cell as its value does (a size in bytes, a time), for
    // rows whose cells are shortened or formatted texts: true when the rows know one
    // for that column. Cells without one are ordered by their text.
    virtual bool Key(uint32_t /*index*/, size_t /*column*/, int64_t& /*key*/) const { return false; }
    // The text form: every row followed by CR LF.
    std::string Text() const;
};

using TRows = std::shared_ptr<const TRowList>;

// The piece of a row between delimiters: column 0 is the text before the first one;
// a column past the last delimiter is empty ("a\tb" has columns "a" and "b").
std::string_view RowCell(std::string_view row, size_t column, char delimiter);

// Rows kept in one arena of large blocks, with where each row starts: about the
// row's bytes and 8 bytes more per row. A row never spans two blocks, and the
// blocks never move, so adding rows copies nothing held.
class TArenaRows final : public TRowList {
public:
    // Room for `rows` starts (and their keys, keysPerRow each) at once (a hint;
    // more rows may come).
    void Reserve(size_t rows, size_t keysPerRow = 0);
    void Add(std::string_view row);
    // The same with the sort keys of its first keys.size() columns (Key); every row
    // of the list then gives as many.
    void Add(std::string_view row, std::span<const int64_t> keys);
    // Gives back what the start list holds beyond its rows, once adding is over.
    void Shrink();
    uint32_t Count() const override { return static_cast<uint32_t>(Starts.size()); }
    std::string_view Row(uint32_t index) const override;
    bool Key(uint32_t index, size_t column, int64_t& key) const override;

private:
    static constexpr size_t BlockSize = size_t{1} << 20;
    struct TBlock {
        std::unique_ptr<char[]> Bytes;
        size_t Size = 0;
        size_t Used = 0;
    };
    std::vector<TBlock> Blocks;
    // Row k: block (Starts[k] >> 32), offset (Starts[k] & 0xFFFFFFFF); it ends where
    // the next row of its block starts, or at the block's used end.
    std::vector<uint64_t> Starts;
    std::vector<int64_t> Keys; // KeyCount per row, row after row
    size_t KeyCount = 0;
};

// Rows of their own, one string each: for a few rows given as texts (tests, a list
// built by hand).
class TVectorRows final : public TRowList {
public:
    explicit TVectorRows(std::vector<std::string> rows) : Rows(std::move(rows)) {}
    uint32_t Count() const override { return static_cast<uint32_t>(Rows.size()); }
    std::string_view Row(uint32_t index) const override { return Rows[index]; }

private:
    std::vector<std::string> Rows;
};

// The lines of a text (keel::SplitLines), the text kept whole: for a list given as
// text. Append adds a line at the end; only the owner of the rows may call it, and
// only while no receiver reads them.
class TTextRows final : public TRowList {
public:
    explicit TTextRows(std::string text) { Lines.Assign(std::move(text)); }
    uint32_t Count() const override { return static_cast<uint32_t>(Lines.Count()); }
    std::string_view Row(uint32_t index) const override { return Lines[static_cast<int32_t>(index)]; }
    void Append(std::string_view line) { Lines.Append(line); }

private:
    keel::TTextLines Lines;
};

// The rows a value carries: its own rows when it has them, else the lines of its
// text form (a text value's buffer is taken over, the receiver's right).
TRows TakeRows(TData& value);

// One column of another list's rows: the cell of each row between delimiters. Holds
// that list, shares its bytes.
class TColumnRows final : public TRowList {
public:
    TColumnRows(TRows rows, size_t column, char delimiter) : Rows(std::move(rows)), Column(column), Delimiter(delimiter)
    {
    }
    uint32_t Count() const override { return Rows->Count(); }
    std::string_view Row(uint32_t index) const override { return RowCell(Rows->Row(index), Column, Delimiter); }

private:
    TRows Rows;
    size_t Column;
    char Delimiter;
};

} // namespace core
