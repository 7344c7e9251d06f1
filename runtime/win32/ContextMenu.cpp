// The context menu of a list, table or edit box made with Menu items: a right-click,
// Shift+F10 or the menu key opens it; the item chosen sends its Command. A
// right-click on a row that is not picked picks it alone first, as Explorer does.
// The same subclass reports Enter in a list box as Activate, and picks every row
// of a list or table that picks several on Ctrl+A (neither control does by itself).
// A list box that picks several starts its arrow keys at the row of its caret.
#include "win32/Table.h"

#include <algorithm>

namespace ui {

namespace {

bool RowPicked(const TNativeControl& control, int32_t row)
{
    if (control.Kind == TControlKind::StringTable)
        return (SendMessageW(control.Hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
                LVIS_SELECTED) != 0;
    if (control.MultiSelect)
        return SendMessageW(control.Hwnd, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0;
    return SendMessageW(control.Hwnd, LB_GETCURSEL, 0, 0) == row;
}

// The row under a screen point; -1 when none.
int32_t RowAt(const TNativeControl& control, POINT screen)
{
    POINT at = screen;
    ScreenToClient(control.Hwnd, &at);
    if (control.Kind == TControlKind::StringTable) {
        LVHITTESTINFO hit{};
        hit.pt = at;
        return static_cast<int32_t>(SendMessageW(control.Hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    const auto found = static_cast<DWORD>(SendMessageW(control.Hwnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y)));
    return HIWORD(found) != 0 ? -1 : static_cast<int32_t>(LOWORD(found)); // high word set: outside every item
}

// Where a menu opened from the keyboard goes: below the focused row, at the caret,
// else the control's top left corner (screen).
POINT KeyboardMenuPoint(const TNativeControl& control)
{
    POINT at{0, 0};
    RECT row{};
    if (control.Kind == TControlKind::StringTable) {
        const auto focused = SendMessageW(control.Hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
        row.left = LVIR_LABEL;
        if (focused >= 0 &&
            SendMessageW(control.Hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&row)))
            at = {row.left, row.bottom};
    } else if (control.Kind == TControlKind::ListBox) {
        const auto caret = SendMessageW(control.Hwnd, LB_GETCARETINDEX, 0, 0);
        if (caret >= 0 && SendMessageW(control.Hwnd, LB_GETITEMRECT, static_cast<WPARAM>(caret),
                                       reinterpret_cast<LPARAM>(&row)) != LB_ERR)
            at = {row.left, row.bottom};
    } else if (GetFocus() == control.Hwnd && GetCaretPos(&at)) {
        at.y += HIWORD(GetDialogBaseUnits()); // below the caret's line, not over it
    }
    RECT client{};
    GetClientRect(control.Hwnd, &client);
    at.x = std::clamp<LONG>(at.x, 0, client.right);
    at.y = std::clamp<LONG>(at.y, 0, client.bottom);
    ClientToScreen(control.Hwnd, &at);
    return at;
}

void PickAllRows(TNativeControl& control)
{
    if (control.Kind == TControlKind::StringTable) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendMessageW(control.Hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
        return;
    }
    const auto count = SendMessageW(control.Hwnd, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    SendMessageW(control.Hwnd, LB_SELITEMRANGEEX, 0, count - 1);
    control.Events.Select(0); // as a pick by the user reports it: the first row
}

LRESULT CALLBACK BrowseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto& control = *reinterpret_cast<TNativeControl*>(data);
    switch (message) {
    case WM_CONTEXTMENU:
        // a right-click on a table's header comes from the header: not a row's menu
        if (control.Menu.empty() || reinterpret_cast<HWND>(wParam) != hwnd)
            break;
        ShowContextMenu(control, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_KEYDOWN:
        if (control.Kind == TControlKind::ListBox && wParam == VK_RETURN) {
            if (const int32_t row = ActiveRow(control); row >= 0)
                control.Events.Activate(row);
            return 0;
        }
        // A list box that picks several keeps its caret on a row even when none is
        // picked: the first arrow key picks that row instead of moving past it.
        if (control.Kind == TControlKind::ListBox && control.MultiSelect && (wParam == VK_DOWN || wParam == VK_UP) &&
            GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
            SendMessageW(hwnd, LB_GETSELCOUNT, 0, 0) == 0) {
            if (const auto caret = SendMessageW(hwnd, LB_GETCARETINDEX, 0, 0); caret >= 0) {
                PickRows(control, {static_cast<int32_t>(caret)});
                OnCommand(control, LBN_SELCHANGE);
                return 0;
            }
        }
        if (wParam == 'A' && control.MultiSelect && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
            PickAllRows(control);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == 1 && control.MultiSelect) // Ctrl+A's character: the list would search for it
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, BrowseProc, 0);
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

void SetUpBrowsing(TNativeControl& control, const TControlDesc& desc)
{
    control.MultiSelect = desc.MultiSelect;
    control.FindBox = desc.FindBox && desc.Kind == TControlKind::Edit;
    control.Menu = desc.Menu;
    control.Shortcuts = ParseShortcuts(desc.Shortcuts);
    const bool rows = desc.Kind == TControlKind::ListBox || desc.Kind == TControlKind::StringTable;
    if (rows || (desc.Kind == TControlKind::Edit && !desc.Menu.empty()) ||
        (desc.Kind == TControlKind::Memo && !desc.Menu.empty()))
        SetWindowSubclass(control.Hwnd, BrowseProc, 0, reinterpret_cast<DWORD_PTR>(&control));
    // the hint that the box is empty; common controls 6 only (elsewhere the message does nothing)
    if (control.FindBox)
        SendMessageW(control.Hwnd, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Find (*, ? patterns)"));
}

void ShowContextMenu(TNativeControl& control, POINT at)
{
    HWND hwnd = control.Hwnd;
    const bool rows = control.Kind == TControlKind::ListBox || control.Kind == TControlKind::StringTable;
    if (at.x == -1 && at.y == -1) {
        at = KeyboardMenuPoint(control);
    } else {
        SetFocus(hwnd);
        if (const int32_t row = rows ? RowAt(control, at) : -1; row >= 0 && !RowPicked(control, row)) {
            PickRows(control, {row});
            control.Events.Select(row);
        }
    }
    HMENU menu = CreatePopupMenu();
    const std::vector<TMenuItem> items = control.Menu; // the element may remake the control meanwhile
    for (size_t i = 0; i < items.size(); ++i) {
        std::string text = items[i].Text;
        if (!items[i].Key.empty())
            text += "\t" + MenuKeyText(items[i].Key);
        AppendMenuW(menu, MF_STRING, i + 1, WideText(text).c_str());
    }
    const auto chosen = static_cast<size_t>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen >= 1 && chosen <= items.size() && FindControl(hwnd) == &control)
        control.Events.Command(items[chosen - 1].Command);
}

} // namespace ui
