// StringTable: a virtual list view in report view. The rows live here, shared with
// the element; the list view asks for each cell it draws (LVN_GETDISPINFO), so a
// listing of a million entries is one count given to the list view. Rows added one
// by one tell it their new count a few times a second.
#include "win32/Table.h"
#include "win32/DragOut.h"
#include "win32/Win32Backend.h"

#include <cstring>

namespace ui {

TNativeControl::TNativeControl() = default;
TNativeControl::~TNativeControl() = default;

namespace {

// Telling the list view its count costs time in proportion to the rows on some
// systems (wine), so while rows pour in it is told at this pace, not per burst.
constexpr UINT_PTR SyncTimer = 0x5150;
constexpr UINT SyncIntervalMs = 100;

std::string Cell(const TTableState& table, int row, int column)
{
    if (row < 0 || static_cast<size_t>(row) >= table.RowCount() || column < 0)
        return {};
    const auto at = static_cast<size_t>(row);
    const size_t shared = table.Shared ? table.Shared->Count() : 0;
    if (at < shared && !table.Edited.contains(at))
        return std::string(
            core::RowCell(table.Shared->Row(static_cast<uint32_t>(at)), static_cast<size_t>(column), table.Delimiter));
    const std::vector<std::string> cells = table.Cells(at);
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : std::string();
}

void CopyText(const std::string& text, wchar_t* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    const std::wstring wide = WideText(text);
    const size_t n = std::min(wide.size(), static_cast<size_t>(capacity - 1));
    if (n > 0)
        std::memcpy(out, wide.data(), n * sizeof(wchar_t));
    out[n] = L'\0';
}

// Tells the list view its row count, which may drop picks: no move of the user's.
void SetRowCount(TNativeControl& table, LPARAM flags)
{
    TTableState& state = *table.Table;
    const bool quiet = state.Quiet;
    state.Quiet = true;
    SendMessageW(table.Hwnd, LVM_SETITEMCOUNT, state.RowCount(), flags);
    state.Quiet = quiet;
}

void SyncRowCount(TNativeControl& table)
{
    TTableState& state = *table.Table;
    state.SyncPending = false;
    KillTimer(table.Hwnd, SyncTimer);
    // Keeps the scroll position and repaints only what the new rows change.
    SetRowCount(table, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

// A click with Shift changes a range of rows, one notification each: the element
// hears once, when the burst is over, of the first picked row.
void PickChanged(TNativeControl& table)
{
    TTableState& state = *table.Table;
    if (table.Creating || state.Quiet || state.PickPending)
        return;
    state.PickPending = true;
    PostMessageW(table.Hwnd, MsgPicked, 0, 0);
}

// The clicked column's header shows the arrow, up at its first click and turning at
// each further one; the others lose theirs. The element sorts the rows itself.
void ShowSortArrow(TNativeControl& table, int column)
{
    TTableState& state = *table.Table;
    state.SortDescending = state.SortColumn == column && !state.SortDescending;
    state.SortColumn = column;
    HWND headers = reinterpret_cast<HWND>(SendMessageW(table.Hwnd, LVM_GETHEADER, 0, 0));
    for (int c = 0; c < state.Columns; ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!SendMessageW(headers, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item)))
            continue;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == column)
            item.fmt |= state.SortDescending ? HDF_SORTDOWN : HDF_SORTUP;
        SendMessageW(headers, HDM_SETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
    }
}

LRESULT CALLBACK TableProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto& table = *reinterpret_cast<TNativeControl*>(data);
    switch (message) {
    case WM_TIMER:
        if (wParam != SyncTimer)
            break;
        SyncRowCount(table);
        return 0;
    case MsgEndEdit:
        EndRowEdit(table, wParam != 0);
        return 0;
    case MsgPicked:
        table.Table->PickPending = false;
        table.Events.Select(
            static_cast<int32_t>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
        EndRowEdit(table, true); // the editors would stay where the row was
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, TableProc, 0);
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

std::vector<std::string> TTableState::Cells(size_t row) const
{
    if (auto it = Edited.find(row); it != Edited.end())
        return it->second;
    const size_t shared = Shared ? Shared->Count() : 0;
    if (row >= shared)
        return Added[row - shared];
    std::vector<std::string> cells;
    std::string_view text = Shared->Row(static_cast<uint32_t>(row));
    for (size_t at; (at = text.find(Delimiter)) != std::string_view::npos; text.remove_prefix(at + 1))
        cells.emplace_back(text.substr(0, at));
    cells.emplace_back(text);
    return cells;
}

void TTableState::SetCells(size_t row, std::vector<std::string> cells)
{
    const size_t shared = Shared ? Shared->Count() : 0;
    if (row >= shared)
        Added[row - shared] = std::move(cells);
    else
        Edited[row] = std::move(cells);
}

HWND CreateTable(TNativeControl& control, const TControlDesc& desc, HWND parent)
{
    control.Table = std::make_unique<TTableState>();
    control.Table->RowEditing = desc.RowEditing;
    const TRect& b = desc.Bounds;
    // LVS_NOSORTHEADER: a header that reports nothing is no button either.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                        (desc.MultiSelect ? 0 : LVS_SINGLESEL) | (desc.HeaderClicks ? 0 : LVS_NOSORTHEADER);
    HWND hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, b.Left, b.Top, b.Width, b.Height, parent,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER;
    SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    SetWindowSubclass(hwnd, TableProc, 0, reinterpret_cast<DWORD_PTR>(&control));
    return hwnd;
}

void TWin32Backend::AddColumn(THandle table, std::string_view name, int width)
{
    std::wstring text = WideText(name);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = text.data();
    column.iSubItem = table->Table->Columns;
    SendMessageW(table->Hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(table->Table->Columns),
                 reinterpret_cast<LPARAM>(&column));
    ++table->Table->Columns;
}

void TWin32Backend::SetTableRows(THandle table, core::TRows rows, char delimiter)
{
    EndRowEdit(*table, false);
    TTableState& state = *table->Table;
    state.Shared = std::move(rows);
    state.Delimiter = delimiter;
    state.Added.clear();
    state.Edited.clear();
    state.SyncPending = false;
    KillTimer(table->Hwnd, SyncTimer);
    // Every row at once: the list view keeps no item of its own.
    SetRowCount(*table, 0);
}

void TWin32Backend::AddRow(THandle table, const std::vector<std::string>& cells)
{
    TTableState& state = *table->Table;
    state.Added.push_back(cells);
    if (!state.SyncPending) {
        // One count update for all rows added until the timer is due.
        state.SyncPending = true;
        SetTimer(table->Hwnd, SyncTimer, SyncIntervalMs, nullptr);
    }
}

void TWin32Backend::ClearRows(THandle table)
{
    EndRowEdit(*table, false);
    table->Table->Shared.reset();
    table->Table->Added.clear();
    table->Table->Edited.clear();
    // At once: the list view must never ask for a row that is gone.
    SetRowCount(*table, 0);
}

LRESULT OnTableNotify(TNativeControl& table, NMHDR* header)
{
    TTableState& state = *table.Table;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        if (item.mask & LVIF_TEXT)
            CopyText(Cell(state, item.iItem, item.iSubItem), item.pszText, item.cchTextMax);
        return 0;
    }
    case LVN_GETINFOTIPW: {
        // The tip shows the whole row: the cells that a narrow column cuts off.
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
        std::string text;
        for (int c = 0; c < state.Columns; ++c)
            text += (c > 0 ? "  " : "") + Cell(state, tip->iItem, c);
        CopyText(text, tip->pszText, tip->cchTextMax);
        return 0;
    }
    case NM_DBLCLK:
    case NM_RETURN: {
        if (state.RowEditing) {
            BeginRowEdit(table);
            return 0;
        }
        // a double-click names its row (none: below the last); Enter means the focused one
        const int32_t row =
            header->code == NM_DBLCLK ? reinterpret_cast<NMITEMACTIVATE*>(header)->iItem : ActiveRow(table);
        if (row >= 0 && static_cast<size_t>(row) < state.RowCount())
            table.Events.Activate(row);
        return 0;
    }
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
            PickChanged(table);
        return 0;
    }
    case LVN_ODSTATECHANGED: {
        const auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
        if ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)
            PickChanged(table);
        return 0;
    }
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
        if (column < 0 || column >= state.Columns)
            return 0;
        ShowSortArrow(table, column);
        table.Events.ColumnClick(column);
        return 0;
    }
    case LVN_BEGINDRAG:
        StartDragOut(table);
        return 0;
    case LVN_BEGINSCROLL:
        EndRowEdit(table, true);
        return 0;
    }
    return 0;
}

} // namespace ui
