// In-place row editing of a StringTable: one edit box over each cell of the
// selected row. Escape closes them unchanged; Enter, or the focus leaving for
// anything but another of them, writes their texts into the shown row. Tab moves
// between them. Only the rows the list view shows change.
#include "win32/Table.h"

#include <algorithm>

namespace ui {

namespace {

LRESULT CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto& table = *reinterpret_cast<TNativeControl*>(data);
    TTableState& state = *table.Table;
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS; // Enter, Escape and Tab come here, not to a dialog manager
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            // Posted: the editor must not destroy itself inside its own message.
            PostMessageW(table.Hwnd, MsgEndEdit, wParam == VK_RETURN, 0);
            return 0;
        }
        if (wParam == VK_TAB) {
            const auto at = std::find(state.Editors.begin(), state.Editors.end(), hwnd) - state.Editors.begin();
            const auto n = static_cast<ptrdiff_t>(state.Editors.size());
            const ptrdiff_t next = (at + (GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1)) % n;
            SetFocus(state.Editors[static_cast<size_t>(next)]);
            SendMessageW(state.Editors[static_cast<size_t>(next)], EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '\r' || wParam == 27 || wParam == '\t')
            return 0; // a single-line box would beep at these
        break;
    case WM_KILLFOCUS: {
        const auto to = reinterpret_cast<HWND>(wParam);
        if (!state.Ending && std::find(state.Editors.begin(), state.Editors.end(), to) == state.Editors.end())
            PostMessageW(table.Hwnd, MsgEndEdit, TRUE, 0); // a click elsewhere keeps the texts
        break;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, EditorProc, 0);
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

void BeginRowEdit(TNativeControl& table)
{
    TTableState& state = *table.Table;
    const int row = static_cast<int>(SendMessageW(table.Hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (!state.Editors.empty() || row < 0 || static_cast<size_t>(row) >= state.RowCount())
        return;
    SendMessageW(table.Hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    state.EditedRow = row;
    const std::vector<std::string> cells = state.Cells(static_cast<size_t>(row));
    const auto font = static_cast<WPARAM>(SendMessageW(table.Hwnd, WM_GETFONT, 0, 0));
    for (int c = 0; c < state.Columns; ++c) {
        RECT r{};
        r.top = c;
        r.left = LVIR_LABEL; // the cell's text area (for column 0 too, without the icon space)
        SendMessageW(table.Hwnd, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        const std::string text = static_cast<size_t>(c) < cells.size() ? cells[static_cast<size_t>(c)] : "";
        HWND editor = CreateWindowExW(
            0, L"EDIT", WideText(text).c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
            r.right - r.left, r.bottom - r.top, table.Hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(editor, WM_SETFONT, font, FALSE);
        SetWindowSubclass(editor, EditorProc, 0, reinterpret_cast<DWORD_PTR>(&table));
        state.Editors.push_back(editor);
    }
    if (!state.Editors.empty()) {
        SetFocus(state.Editors.front());
        SendMessageW(state.Editors.front(), EM_SETSEL, 0, -1);
    }
}

void EndRowEdit(TNativeControl& table, bool keep)
{
    TTableState& state = *table.Table;
    if (state.Editors.empty() || state.Ending)
        return;
    state.Ending = true;
    if (keep && static_cast<size_t>(state.EditedRow) < state.RowCount()) {
        std::vector<std::string> cells = state.Cells(static_cast<size_t>(state.EditedRow));
        cells.resize(std::max(cells.size(), state.Editors.size()));
        for (size_t c = 0; c < state.Editors.size(); ++c)
            cells[c] = WindowText(state.Editors[c]);
        state.SetCells(static_cast<size_t>(state.EditedRow), std::move(cells));
    }
    const bool hadFocus = std::find(state.Editors.begin(), state.Editors.end(), GetFocus()) != state.Editors.end();
    for (HWND editor : state.Editors)
        DestroyWindow(editor);
    state.Editors.clear();
    SendMessageW(table.Hwnd, LVM_REDRAWITEMS, static_cast<WPARAM>(state.EditedRow), state.EditedRow);
    state.EditedRow = -1;
    if (hadFocus)
        SetFocus(table.Hwnd);
    state.Ending = false;
}

} // namespace ui
