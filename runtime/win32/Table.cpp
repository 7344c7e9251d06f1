// StringTable: a virtual list view in report view. The rows live here; the list
// view asks for each cell it draws (LVN_GETDISPINFO), so listing 65,000 entries adds
// to a vector and tells the list view its new count a few times a second.
#include "win32/Table.h"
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

const std::string* Cell(const TTableState& table, int row, int column)
{
    if (row < 0 || static_cast<size_t>(row) >= table.Rows.size())
        return nullptr;
    const std::vector<std::string>& cells = table.Rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
}

void CopyText(const std::string* text, wchar_t* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    const std::wstring wide = text == nullptr ? std::wstring() : WideText(*text);
    const size_t n = std::min(wide.size(), static_cast<size_t>(capacity - 1));
    if (n > 0)
        std::memcpy(out, wide.data(), n * sizeof(wchar_t));
    out[n] = L'\0';
}

void SyncRowCount(TNativeControl& table)
{
    TTableState& state = *table.Table;
    state.SyncPending = false;
    KillTimer(table.Hwnd, SyncTimer);
    // Keeps the scroll position and repaints only what the new rows change.
    SendMessageW(table.Hwnd, LVM_SETITEMCOUNT, state.Rows.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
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

HWND CreateTable(TNativeControl& control, const TControlDesc& desc, HWND parent)
{
    control.Table = std::make_unique<TTableState>();
    control.Table->RowEditing = desc.RowEditing;
    const TRect& b = desc.Bounds;
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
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

void TWin32Backend::AddRow(THandle table, const std::vector<std::string>& cells)
{
    TTableState& state = *table->Table;
    state.Rows.push_back(cells);
    if (!state.SyncPending) {
        // One count update for all rows added until the timer is due.
        state.SyncPending = true;
        SetTimer(table->Hwnd, SyncTimer, SyncIntervalMs, nullptr);
    }
}

void TWin32Backend::ClearRows(THandle table)
{
    EndRowEdit(*table, false);
    table->Table->Rows.clear();
    // At once: the list view must never ask for a row that is gone.
    SendMessageW(table->Hwnd, LVM_SETITEMCOUNT, 0, 0);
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
            if (const std::string* cell = Cell(state, tip->iItem, c))
                text += (c > 0 ? "  " : "") + *cell;
        CopyText(&text, tip->pszText, tip->cchTextMax);
        return 0;
    }
    case NM_DBLCLK:
    case NM_RETURN:
        if (state.RowEditing)
            BeginRowEdit(table);
        return 0;
    case LVN_BEGINSCROLL:
        EndRowEdit(table, true);
        return 0;
    }
    return 0;
}

} // namespace ui
