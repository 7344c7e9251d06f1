// StringTable: a table with a header. Columns holds one "Name=width" line per
// column; doAdd appends a row whose cells are the pieces of the text between
// StrDelimiter characters; doClear deletes the rows and keeps the columns.
#pragma once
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
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);

    int32_t RowCount() const { return static_cast<int32_t>(Rows.size()); }
    const std::vector<std::string>& Row(int32_t k) const { return Rows[static_cast<size_t>(k)]; }

protected:
    ui::TControlDesc Desc() const override;
    void AfterRealize() override;

private:
    std::vector<std::vector<std::string>> Rows;
};
