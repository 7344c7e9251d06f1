// The question dialog, built in code like the password dialog: the text, wrapped
// and sized to fit, over a row of push buttons, one per answer, at the right edge.
// The first is the default (Enter); Tab and the arrow keys move between them (one
// group). Escape or the close box ends it without an answer.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <algorithm>

namespace ui {

namespace {

constexpr int TextId = 100;
constexpr int FirstAnswerId = 1000; // clear of IDOK and IDCANCEL

struct TAskRun {
    std::wstring Caption, Text;
    std::vector<std::wstring> Answers;
};

SIZE TextSize(HDC dc, const std::wstring& text, int maxWidth, UINT flags)
{
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
    return {r.right - r.left, r.bottom - r.top};
}

// Lays the controls out in pixels of the dialog's font and sizes the dialog to
// hold them, centred on its owner (on the screen without one).
void Build(HWND dialog, const TAskRun& run)
{
    RECT unit{0, 0, 4, 8}; // 4 x 8 dialog units: one average character, one line
    MapDialogRect(dialog, &unit);
    const int margin = unit.right * 7 / 4;
    const int gap = unit.right;
    const int buttonHeight = unit.bottom * 14 / 8;
    const int minButton = unit.right * 50 / 4;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int maxText = std::clamp<int>((work.right - work.left) / 2, unit.right * 40, unit.right * 120);
    const int maxHeight = (work.bottom - work.top) * 2 / 3;

    auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    // SS_EDITCONTROL draws as DT_EDITCONTROL measures: a word longer than the line breaks
    SIZE text = TextSize(dc, run.Text, maxText, DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    text.cy = std::min<LONG>(text.cy, maxHeight); // a text taller than that is cut at the bottom
    std::vector<int> widths;
    int row = 0;
    for (const std::wstring& answer : run.Answers) {
        widths.push_back(std::max<int>(minButton, TextSize(dc, answer, 0, DT_SINGLELINE).cx + 2 * unit.right));
        row += widths.back() + (widths.size() > 1 ? gap : 0);
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    const int clientWidth = std::max<int>(text.cx, row) + 2 * margin;
    const int clientHeight = margin + text.cy + margin + buttonHeight + margin;
    auto make = [&](const wchar_t* className, const std::wstring& label, DWORD style, int id, RECT place) {
        HWND hwnd =
            CreateWindowExW(0, className, label.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                            place.right, place.bottom, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return hwnd;
    };
    make(L"STATIC", run.Text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, TextId, {margin, margin, text.cx, text.cy});
    int x = clientWidth - margin - row;
    const int y = clientHeight - margin - buttonHeight;
    for (size_t i = 0; i < run.Answers.size(); ++i) {
        const DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP | BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = make(L"BUTTON", run.Answers[i], style, FirstAnswerId + static_cast<int>(i),
                           {x, y, widths[i], buttonHeight});
        if (i == 0)
            SetFocus(button);
        x += widths[i] + gap;
    }
    SendMessageW(dialog, DM_SETDEFID, FirstAnswerId, 0);

    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    RECT around = work;
    if (HWND owner = GetWindow(dialog, GW_OWNER); owner != nullptr && IsWindowVisible(owner))
        GetWindowRect(owner, &around);
    const int left = std::clamp<int>((around.left + around.right - width) / 2, work.left,
                                     std::max<int>(work.left, work.right - width));
    const int top = std::clamp<int>((around.top + around.bottom - height) / 2, work.top,
                                    std::max<int>(work.top, work.bottom - height));
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK AskProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* run = reinterpret_cast<TAskRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        run = reinterpret_cast<TAskRun*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, run->Caption.c_str());
        Build(dialog, *run);
        return FALSE; // the focus is on the first answer
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL) { // Escape, the close box
            EndDialog(dialog, -1);
            return TRUE;
        }
        if (id >= FirstAnswerId && static_cast<size_t>(id - FirstAnswerId) < run->Answers.size() &&
            HIWORD(wParam) == BN_CLICKED) {
            EndDialog(dialog, id - FirstAnswerId);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

int TWin32Backend::AskDialog(THandle owner, std::string_view caption, std::string_view text,
                             const std::vector<std::string>& answers)
{
    TAskRun run;
    run.Caption = WideText(caption);
    run.Text = WideText(text);
    for (const std::string& answer : answers)
        run.Answers.push_back(WideText(answer));
    const std::vector<WORD> dialog = EmptyDialogTemplate(200, 60); // sized to its contents when it starts
    const INT_PTR answer = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
        owner == nullptr ? nullptr : GetAncestor(owner->Hwnd, GA_ROOT), AskProc, reinterpret_cast<LPARAM>(&run));
    return answer >= 0 && static_cast<size_t>(answer) < answers.size() ? static_cast<int>(answer) : -1;
}

} // namespace ui
