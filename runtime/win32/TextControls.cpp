// The text controls: Edit and Memo (edit boxes), Button and StatusBar. Their
// notifications arrive here from the container through OnCommand.
#include "win32/Native.h"

namespace ui {

namespace {

HWND Make(DWORD exStyle, const wchar_t* className, const TControlDesc& desc, DWORD style, HWND parent)
{
    const TRect& b = desc.Bounds;
    return CreateWindowExW(exStyle, className, WideText(desc.Text).c_str(), WS_CHILD | WS_VISIBLE | style, b.Left,
                           b.Top, b.Width, b.Height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Windows' edit box breaks lines only at CR LF; a lone LF would join lines.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// A read-only multi-line box: the keys that move on (Tab) or that the window
// answers (Escape) are not its own, as a dialog manager would see it.
LRESULT CALLBACK ReadOnlyMemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_GETDLGCODE:
        return DefSubclassProc(hwnd, message, wParam, lParam) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, ReadOnlyMemoProc, 0);
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

HWND CreateTextBox(const TControlDesc& desc, HWND parent)
{
    DWORD style = WS_TABSTOP | (desc.ReadOnly ? ES_READONLY : 0);
    if (desc.Kind == TControlKind::Edit)
        return Make(WS_EX_CLIENTEDGE, L"EDIT", desc, style | ES_AUTOHSCROLL, parent);
    style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    if (desc.ScrollBars & 1)
        style |= WS_HSCROLL | ES_AUTOHSCROLL; // a horizontal scroll bar means no wrapping
    if (desc.ScrollBars & 2)
        style |= WS_VSCROLL;
    TControlDesc empty = desc;
    empty.Text.clear();
    HWND hwnd = Make(WS_EX_CLIENTEDGE, L"EDIT", empty, style, parent);
    // A multi-line box holds about 32 K characters unless told otherwise.
    SendMessageW(hwnd, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowTextW(hwnd, WideText(WithCrLf(desc.Text)).c_str());
    if (desc.ReadOnly)
        SetWindowSubclass(hwnd, ReadOnlyMemoProc, 0, 0);
    return hwnd;
}

void SetTextBoxText(TNativeControl& box, std::string_view text)
{
    HWND hwnd = box.Hwnd;
    if (box.Kind == TControlKind::Edit) {
        // Keep the start of the caret or selection where it was.
        DWORD start = 0;
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        SetWindowTextW(hwnd, WideText(text).c_str()); // EN_CHANGE: Change
        SendMessageW(hwnd, EM_SETSEL, start, start);
        return;
    }
    SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0); // one repaint for the whole new text
    SetWindowTextW(hwnd, WideText(WithCrLf(text)).c_str());
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

std::string WindowText(HWND hwnd)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

HWND CreateButton(const TControlDesc& desc, HWND parent)
{
    return Make(0, L"BUTTON", desc, WS_TABSTOP | BS_PUSHBUTTON, parent);
}

HWND CreateStatusBar(const TControlDesc& desc, HWND parent)
{
    // It sizes itself along the parent's bottom edge (CCS_BOTTOM) whenever the
    // parent passes on its WM_SIZE.
    return Make(0, STATUSCLASSNAMEW, desc, CCS_BOTTOM | (desc.SizeGrip ? SBARS_SIZEGRIP : 0), parent);
}

void SetStatusText(TNativeControl& bar, std::string_view text)
{
    SendMessageW(bar.Hwnd, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(WideText(text).c_str()));
}

void OnCommand(TNativeControl& child, WORD code)
{
    switch (child.Kind) {
    case TControlKind::Button:
        if (code == BN_CLICKED)
            child.Events.Click();
        break;
    case TControlKind::Edit:
    case TControlKind::Memo:
        if (code == EN_CHANGE)
            child.Events.Change();
        break;
    case TControlKind::ListBox:
        if (code == LBN_SELCHANGE) {
            child.PendingSelection.clear(); // the user's pick wins over one waiting for the fill
            int32_t first = -1;             // of several picked rows, the first is reported
            if (!child.MultiSelect)
                first = static_cast<int32_t>(SendMessageW(child.Hwnd, LB_GETCURSEL, 0, 0));
            else if (SendMessageW(child.Hwnd, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) != 1)
                first = -1;
            child.Events.Select(first);
        } else if (code == LBN_DBLCLK) {
            if (const int32_t row = ActiveRow(child); row >= 0)
                child.Events.Activate(row);
        }
        break;
    default:
        break;
    }
}

} // namespace ui
