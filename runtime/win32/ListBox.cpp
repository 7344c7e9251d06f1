// ListBox: one item per line of the element's list; a selection moved by mouse or
// keys reaches Select.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

namespace ui {

HWND CreateListBox(const TControlDesc& desc, HWND parent)
{
    const TRect& b = desc.Bounds;
    // LBS_NOINTEGRALHEIGHT: the layout decides the height, not the item height.
    return CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, b.Left,
                           b.Top, b.Width, b.Height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void TWin32Backend::SetListItems(THandle list, const std::vector<std::string>& items)
{
    HWND hwnd = list->Hwnd;
    // Redrawing off while 65,000 items go in: otherwise every add repaints.
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
    size_t bytes = 0;
    for (const std::string& item : items)
        bytes += item.size() + 1;
    // One allocation for all items instead of one per add.
    SendMessageA(hwnd, LB_INITSTORAGE, items.size(), static_cast<LPARAM>(bytes));
    for (const std::string& item : items)
        SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace ui
