// Dialogs built in code: an empty template (no resource script) whose controls are
// made at WM_INITDIALOG, placed in dialog units of the dialog's own font.
#include "win32/Native.h"

namespace ui {

std::vector<WORD> EmptyDialogTemplate(short cx, short cy)
{
    const DWORD style = DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    std::vector<WORD> t = {LOWORD(style),
                           HIWORD(style),
                           0,
                           0, // extended style
                           0, // no item in the template
                           0,
                           0, // x, y
                           static_cast<WORD>(cx),
                           static_cast<WORD>(cy),
                           0,
                           0,
                           0,  // no menu, the dialog class, an empty caption
                           8}; // the font's size in points, then its name
    for (const wchar_t* c = L"MS Shell Dlg"; *c != 0; ++c)
        t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    return t;
}

HWND DialogChild(HWND dialog, const wchar_t* className, const std::wstring& text, DWORD style, int id, RECT place,
                 DWORD exStyle)
{
    MapDialogRect(dialog, &place);
    HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)), FALSE);
    return hwnd;
}

} // namespace ui
