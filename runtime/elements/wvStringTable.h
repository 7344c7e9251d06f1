// StringTable: a table with a header. Columns holds one "Name=width" line per
// column; doText replaces the rows by the rows of a value (a listing's shared rows,
// or the lines of a text), each row's cells the pieces between StrDelimiter
// characters; doAdd appends one such row; doClear deletes the rows and keeps the
// columns. Rows taken by doText are shared with the window, never copied per row.
// With NameColumn set, the table browses a listing: a header click sorts by that
// column (again: the other way), doFind narrows the rows to the names that a text
// or pattern picks, doFolders switches to one folder's rows at a time; onNames then
// sends the shown rows' names (for a list that follows the table) and onViewStatus
// says what is shown ("12 of 65 000 entries"; empty when everything is).
#pragma once
#include "core/Rows.h"
#include "core/TableView.h"
#include "elements/DragAnswer.h"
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
    bool RowEditing = false;    // the user may edit the shown cells of a row in place
    int NameColumn = -1;        // the column of the names; -1: no browsing
    char FolderSeparator = '/'; // what parts the names into folders
    bool MultiSelect = false;
    // The user may drag the picked rows out of the window as files (onDragOut).
    bool DragOut = false;

    explicit TWVStringTable(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    void doText(core::TData& value, uint16_t index);
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);
    // Browsing (with NameColumn set): sort by the value's column (again: reversed);
    // find the value's text; the folder view switched on or off;
    // up one folder; open the value's shown row (a folder: into it; "..": up; an
    // entry: onActivate with its name); onPicked with the names of the picked rows.
    void doSort(core::TData& value, uint16_t index);
    void doFind(core::TData& value, uint16_t index);
    void doFolders(core::TData& value, uint16_t index);
    void doUp(core::TData& value, uint16_t index);
    void doOpenRow(core::TData& value, uint16_t index);
    // The names of the picked rows (a folder's end in '/'; ".." is none), one per
    // line, on onPicked1, onPicked2 or onPicked3 as the link's index is 0, 1 or 2;
    // an empty text when none is picked.
    void doPicked(core::TData& value, uint16_t index);
    // The same for the picked row (the first one picked).
    void doOpen(core::TData& value, uint16_t index);
    // Picks the rows whose numbers the value's lines hold (another view's picks).
    void doSelectRows(core::TData& value, uint16_t index);
    // The answer to onDragOut while it lasts: the files the dragged rows are, full
    // paths in the system's form, as rows (one path each) or lines; none cancels
    // the drag. Ignored at any other time.
    void doDragFiles(core::TData& value, uint16_t index);

    core::TEvent onNames;      // the names of the shown rows, as shared rows
    core::TEvent onViewStatus; // what the view shows, or empty
    core::TEvent onActivate;   // the name of an entry opened
    core::TEvent onPicked1, onPicked2, onPicked3;
    core::TEvent onSelectRows; // the user picked rows: their numbers, one per line
    // The picked rows were dragged out of the window and a drop target asks for
    // them (DragOut): their names as doPicked sends them; the receiver answers
    // through doDragFiles while the event lasts, else nothing is dropped.
    core::TEvent onDragOut;

    const core::TTableView& View() const { return Viewed; }
    // The rows shown (of doText, through the view), then those of doAdd.
    int32_t RowCount() const;
    std::vector<std::string> Row(int32_t k) const;

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;
    void AfterRealize() override;

private:
    core::TRows Shared;                          // the rows shown of doText's; null when none
    std::vector<std::vector<std::string>> Added; // doAdd's rows, after them
    core::TTableView Viewed{'\t', 0};
    TDragAnswer Dragged; // onDragOut's question, doDragFiles's answer

    bool Browsing() const { return NameColumn >= 0; }
    // Shows the view's rows and tells the followers.
    void ShowView();
    void TakeAdded();
    void Open(int32_t row);
    // The names of the picked rows, one per line (see doPicked).
    std::string PickedNames();
    std::vector<std::string> DragOutFiles();
};
