// What a table of a listing shows: its rows sorted by a column, narrowed to those
// that a find text picks, and either all of them (the flat view) or one folder's
// (the folder view: a ".." row, a row per subfolder, then the folder's files). The
// view is a vector of row numbers over the listing's shared rows, so a re-sort or a
// find over a million rows copies no row.
#pragma once
#include "core/Rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class TTableView {
public:
    // The name of a row is its cell `nameColumn`; `separator` parts it into folders
    // ('/' in an archive, '\\' in a listing made for Windows).
    TTableView(char delimiter, size_t nameColumn, char separator = '/')
        : Delimiter(delimiter), NameColumn(nameColumn), Separator(separator)
    {
    }
    // The same for the rows that SetRows gives next.
    void SetColumns(char delimiter, size_t nameColumn, char separator)
    {
        Delimiter = delimiter;
        NameColumn = nameColumn;
        Separator = separator;
    }

    // New rows (another listing): back to the top folder; the sort and the find stay.
    void SetRows(TRows rows);
    // Sorts by the column; the column sorted by already is reversed.
    void SortBy(size_t column);
    // Sorts by the column, in the order given.
    void SortBy(size_t column, bool descending);
    std::optional<size_t> SortColumn() const { return Sorted; }
    bool Descending() const { return Reversed; }
    // The find text: rows whose name holds it (ASCII letters in either case), or,
    // when it holds '*', '?' or '[', whose name it matches as a pattern. Empty: all.
    void SetFind(std::string_view text);
    const std::string& Find() const { return FindText; }
    // The folder view on or off; off shows every row again.
    void SetFolders(bool on);
    bool Folders() const { return FolderView; }
    // The folder shown ("" at the top, else ending in the separator).
    const std::string& Folder() const { return Current; }
    // Into the folder of shown row `row`, or up for the ".." row: true when the row
    // is one of those.
    bool Open(uint32_t row);
    // Up one folder: false at the top or in the flat view.
    bool Up();

    // The rows to show, and the rows they are taken from.
    TRows Shown() const { return View; }
    const TRows& All() const { return AllRows; }
    // Whether shown row `row` is a listing row (not ".." nor a folder), and which.
    std::optional<uint32_t> ListingRow(uint32_t row) const;
    // The name of shown row `row` as the listing spells it: a folder row's ends in
    // the separator, the ".." row's is "..".
    std::string_view Name(uint32_t row) const;
    // Shown rows that are listing rows, and the listing's rows.
    uint32_t ShownEntries() const { return Entries; }
    uint32_t TotalEntries() const { return AllRows ? AllRows->Count() : 0; }
    // "N of M entries", with the folder shown before it in the folder view; empty
    // when every row is shown.
    std::string Summary() const;

private:
    char Delimiter;
    size_t NameColumn;
    char Separator;
    TRows AllRows;
    std::vector<uint32_t> Order; // every row in the sort's order; empty: as listed
    std::optional<size_t> Sorted;
    bool Reversed = false;
    std::string FindText;
    bool FolderView = false;
    std::string Current;
    TRows View;
    uint32_t Entries = 0;

    void Sort();
    void Rebuild();
};

} // namespace core
