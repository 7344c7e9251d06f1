// The StringTable's state behind its list view (Table.cpp, TableEdit.cpp).
#pragma once
#include "win32/Native.h"

namespace ui {

struct TTableState {
    // The rows the list view shows. It keeps no items of its own (LVS_OWNERDATA):
    // it asks for the cells it draws, so 65,000 rows cost one vector, not 65,000 items.
    std::vector<std::vector<std::string>> Rows;
    int Columns = 0;
    bool RowEditing = false;
    bool SyncPending = false; // the count update's timer runs
    // Row editing: the row and one edit box per column while editors are open.
    int EditedRow = -1;
    std::vector<HWND> Editors;
    bool Ending = false; // EndRowEdit is running (destroying editors moves the focus)
};

} // namespace ui
