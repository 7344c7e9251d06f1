// ListBox: one item per line of the element's list; a selection moved by mouse or
// keys reaches Select. A long list goes in a chunk per turn of the message loop,
// so the window repaints and answers while 65,000 names are added.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <algorithm>

namespace ui {

namespace {

constexpr size_t ChunkItems = 2000; // about 10 ms of LB_ADDSTRING calls

void AddChunk(TNativeControl& list)
{
    HWND hwnd = list.Hwnd;
    const size_t end = std::min(list.PendingItems.size(), list.NextItem + ChunkItems);
    // Redrawing off while the chunk goes in: otherwise every add repaints.
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    for (; list.NextItem < end; ++list.NextItem)
        SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list.PendingItems[list.NextItem].c_str()));
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (list.NextItem < list.PendingItems.size()) {
        if (!list.FillPosted) // one request in flight, also across a refill
            list.FillPosted = PostMessageA(HiddenWindow(), MsgFillList, reinterpret_cast<WPARAM>(hwnd), 0) != FALSE;
        return;
    }
    list.PendingItems.clear();
    list.NextItem = 0;
}

} // namespace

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
    // A fill still under way is dropped with the items it would have added.
    SendMessageA(list->Hwnd, LB_RESETCONTENT, 0, 0);
    size_t bytes = 0;
    for (const std::string& item : items)
        bytes += item.size() + 1;
    // One allocation for all items instead of one per add.
    SendMessageA(list->Hwnd, LB_INITSTORAGE, items.size(), static_cast<LPARAM>(bytes));
    list->PendingItems = items;
    list->NextItem = 0;
    AddChunk(*list); // the first screenful at once, the rest from the loop
}

void ContinueListFill(HWND hwnd)
{
    // The list may have gone, or been refilled, since the chunk was asked for.
    if (TNativeControl* list = FindControl(hwnd); list != nullptr) {
        list->FillPosted = false;
        AddChunk(*list);
    }
}

} // namespace ui
