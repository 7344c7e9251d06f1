// StringTable: a table with a header. Columns holds one "Name=width" line per
// column; doText replaces the rows by the rows of a value (a listing's shared rows,
// or the lines of a text), each row's cells the pieces between StrDelimiter
// characters; doAdd appends one such row; doClear deletes the rows and keeps the
// columns. Rows taken by doText are shared with the window, never copied per row.
#pragma once
#include "core/Rows.h"
#include "elements/wvWindow.h"

#include <string>
#include <string_view>
#include <vector>

struct TTableColumn {
    std::string Name;
    int Width = 80;
    bool operator==(const TTableColumn&) const = default;
};

// Each line is a column, 80 pixels wide unless a number follows "=" (then that
// number, at least 5).
std::vector<TTableColumn> ParseColumns(std::string_view columns);
// The pieces of text between delimiters: "a\tb\t" gives "a", "b", "".
std::vector<std::string> SplitCells(std::string_view text, char delimiter);

class TWVStringTable : public TWVWindow {
public:
    // Settings
    std::string Columns;
    char StrDelimiter = '\t';
    bool RowEditing = false; // the user may edit the shown cells of a row in place

    explicit TWVStringTable(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    void doText(core::TData& value, uint16_t index);
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);

    // The rows of doText, then those of doAdd.
    int32_t RowCount() const;
    std::vector<std::string> Row(int32_t k) const;

protected:
    ui::TControlDesc Desc() const override;
    void AfterRealize() override;

private:
    core::TRows Shared;                          // doText's rows; null when none
    std::vector<std::vector<std::string>> Added; // doAdd's rows, after them
};
