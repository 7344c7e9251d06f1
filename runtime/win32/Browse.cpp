// Browsing: the rows picked in a list box or list view, the keyboard focus, and the
// hidden label that names a control for screen readers (MSAA names a control that
// has no text of its own after the static text just before it).
#include "win32/Table.h"
#include "win32/Win32Backend.h"

#include <algorithm>

namespace ui {

namespace {

int32_t RowCount(const TNativeControl& control)
{
    if (control.Kind == TControlKind::StringTable)
        return static_cast<int32_t>(SendMessageW(control.Hwnd, LVM_GETITEMCOUNT, 0, 0));
    return static_cast<int32_t>(SendMessageW(control.Hwnd, LB_GETCOUNT, 0, 0));
}

void SetRowState(HWND view, int32_t row, UINT state, UINT mask)
{
    LVITEMW item{};
    item.stateMask = mask;
    item.state = state;
    SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace

HWND CreateAccessibleLabel(const TControlDesc& desc, HWND parent)
{
    const bool ownText = desc.Kind != TControlKind::ListBox && desc.Kind != TControlKind::StringTable &&
                         desc.Kind != TControlKind::Edit && desc.Kind != TControlKind::Memo;
    if (ownText || desc.AccessibleName.empty() || parent == nullptr)
        return nullptr;
    // Made just before the control, so it comes just before it in z order; hidden
    // and of no size: it is there to be read, not seen.
    return CreateWindowExW(0, L"STATIC", WideText(desc.AccessibleName).c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0,
                           0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

int32_t ActiveRow(const TNativeControl& control)
{
    if (control.Kind == TControlKind::StringTable) {
        const auto focused =
            static_cast<int32_t>(SendMessageW(control.Hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (focused >= 0 &&
            (SendMessageW(control.Hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(focused), LVIS_SELECTED) & LVIS_SELECTED))
            return focused;
        return static_cast<int32_t>(
            SendMessageW(control.Hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    if (!control.MultiSelect)
        return static_cast<int32_t>(SendMessageW(control.Hwnd, LB_GETCURSEL, 0, 0));
    const auto caret = static_cast<int32_t>(SendMessageW(control.Hwnd, LB_GETCARETINDEX, 0, 0));
    if (caret >= 0 && SendMessageW(control.Hwnd, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0)
        return caret;
    int32_t first = -1;
    return SendMessageW(control.Hwnd, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) == 1 ? first : -1;
}

void PickRows(TNativeControl& control, const std::vector<int32_t>& rows)
{
    HWND hwnd = control.Hwnd;
    const int32_t count = RowCount(control);
    // rows past the end (or a second one where only one may be picked) are left out
    std::vector<int32_t> picked;
    for (int32_t row : rows)
        if (row >= 0 && row < count && (control.MultiSelect || picked.empty()))
            picked.push_back(row);
    if (control.Kind == TControlKind::StringTable) {
        TTableState& state = *control.Table;
        const bool quiet = state.Quiet;
        state.Quiet = true;                      // the element asked for these: they are not reported
        SetRowState(hwnd, -1, 0, LVIS_SELECTED); // -1: every row
        for (int32_t row : picked)
            SetRowState(hwnd, row, LVIS_SELECTED, LVIS_SELECTED);
        if (!picked.empty()) {
            SetRowState(hwnd, picked.front(), LVIS_FOCUSED, LVIS_FOCUSED);
            SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(picked.front()), FALSE);
        }
        state.Quiet = quiet;
        return;
    }
    if (!control.MultiSelect) {
        SendMessageW(hwnd, LB_SETCURSEL, picked.empty() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(picked[0]), 0);
        return;
    }
    SendMessageW(hwnd, LB_SETSEL, FALSE, -1);
    for (int32_t row : picked)
        SendMessageW(hwnd, LB_SETSEL, TRUE, row);
    if (!picked.empty())
        SendMessageW(hwnd, LB_SETCARETINDEX, static_cast<WPARAM>(picked.front()),
                     FALSE); // FALSE: scrolls it into sight
}

std::vector<int32_t> TWin32Backend::GetSelection(THandle control)
{
    HWND hwnd = control->Hwnd;
    std::vector<int32_t> rows;
    if (control->Kind == TControlKind::StringTable) {
        rows.reserve(static_cast<size_t>(SendMessageW(hwnd, LVM_GETSELECTEDCOUNT, 0, 0)));
        for (auto row = SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); row >= 0;
             row = SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))
            rows.push_back(static_cast<int32_t>(row));
        return rows;
    }
    if (control->Kind != TControlKind::ListBox)
        return rows;
    if (!control->PendingSelection.empty())
        return control->PendingSelection; // the fill has not reached them yet
    if (!control->MultiSelect) {
        if (const auto row = SendMessageW(hwnd, LB_GETCURSEL, 0, 0); row >= 0)
            rows.push_back(static_cast<int32_t>(row));
        return rows;
    }
    const auto count = SendMessageW(hwnd, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return rows;
    rows.resize(static_cast<size_t>(count));
    rows.resize(static_cast<size_t>(std::max<LRESULT>(
        0, SendMessageW(hwnd, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data())))));
    return rows;
}

void TWin32Backend::SetSelection(THandle control, const std::vector<int32_t>& rows)
{
    if (control->Kind != TControlKind::StringTable && control->Kind != TControlKind::ListBox)
        return;
    control->PendingSelection.clear();
    // A list box still being filled picks the rows it does not hold yet when the fill ends.
    if (control->Kind == TControlKind::ListBox && control->PendingItems && !rows.empty() &&
        *std::max_element(rows.begin(), rows.end()) >= RowCount(*control)) {
        control->PendingSelection = rows;
        std::sort(control->PendingSelection.begin(), control->PendingSelection.end());
        if (!control->MultiSelect)
            control->PendingSelection.resize(1);
    }
    PickRows(*control, rows);
}

void TWin32Backend::SetFocus(THandle control)
{
    ::SetFocus(control->Hwnd);
}

} // namespace ui
