// The StringTable's state behind its list view (Table.cpp, TableEdit.cpp).
#pragma once
#include "core/Rows.h"
#include "win32/Native.h"

#include <map>

namespace ui {

struct TTableState {
    // The rows the list view shows. It keeps no items of its own (LVS_OWNERDATA):
    // it asks for the cells it draws. The rows given at once are the element's,
    // shared (a million rows cost nothing here); rows added one by one follow them.
    core::TRows Shared; // null when none
    char Delimiter = '\t';
    std::vector<std::vector<std::string>> Added;
    std::map<size_t, std::vector<std::string>> Edited; // rows whose cells were edited in place
    size_t RowCount() const { return (Shared ? Shared->Count() : 0) + Added.size(); }
    // Row's cells as shown (row < RowCount()).
    std::vector<std::string> Cells(size_t row) const;
    void SetCells(size_t row, std::vector<std::string> cells);
    int Columns = 0;
    bool RowEditing = false;
    int SortColumn = -1; // the header that shows the arrow; -1: none
    bool SortDescending = false;
    // Picks made here (SetSelection, new rows) are not the user's: none is reported.
    bool Quiet = false;
    bool PickPending = false; // a MsgPicked is on its way
    bool SyncPending = false; // the count update's timer runs
    // Row editing: the row and one edit box per column while editors are open.
    int EditedRow = -1;
    std::vector<HWND> Editors;
    bool Ending = false; // EndRowEdit is running (destroying editors moves the focus)
};

} // namespace ui
