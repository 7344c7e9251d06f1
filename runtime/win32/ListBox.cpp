// ListBox: one item per row of the element's list; a selection moved by mouse or
// keys reaches Select. A long list goes in a chunk at a time from a timer, so the
// window repaints and answers input while a million names are added.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <algorithm>
#include <chrono>

namespace ui {

namespace {

constexpr size_t ChunkItems = 4000; // about 20 ms of LB_ADDSTRING calls into a short list
// A chunk also ends after this long: adding to a long list costs more per item.
constexpr auto ChunkTime = std::chrono::milliseconds(20);
constexpr UINT_PTR FillTimer = 0x5149; // on the list box itself; its own timers use small ids

void CALLBACK FillNext(HWND hwnd, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(hwnd, timer);
    ContinueListFill(hwnd);
}

void AddChunk(TNativeControl& list)
{
    HWND hwnd = list.Hwnd;
    if (!list.PendingItems)
        return;
    const size_t count = list.PendingItems->Count();
    const size_t end = std::min(count, list.NextItem + ChunkItems);
    // Redrawing off while the chunk goes in: otherwise every add repaints.
    SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    const auto deadline = std::chrono::steady_clock::now() + ChunkTime;
    for (size_t added = 1; list.NextItem < end; ++list.NextItem, ++added) {
        SendMessageW(
            hwnd, LB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(WideText(list.PendingItems->Row(static_cast<uint32_t>(list.NextItem))).c_str()));
        if (added % 256 == 0 && std::chrono::steady_clock::now() >= deadline) {
            ++list.NextItem;
            break;
        }
    }
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (list.NextItem < count) {
        // A timer, not a posted message: the loop takes posted messages before input
        // and paint, so a chain of them would freeze the window until the end.
        // Setting it again while it runs only restarts it.
        SetTimer(hwnd, FillTimer, USER_TIMER_MINIMUM, FillNext);
        return;
    }
    list.PendingItems.reset();
    list.NextItem = 0;
    if (!list.PendingSelection.empty()) {
        PickRows(list, list.PendingSelection);
        list.PendingSelection.clear();
    }
}

} // namespace

HWND CreateListBox(const TControlDesc& desc, HWND parent)
{
    const TRect& b = desc.Bounds;
    // LBS_NOINTEGRALHEIGHT: the layout decides the height, not the item height.
    // LBS_NOTIFY: selection changes and double-clicks; LBS_EXTENDEDSEL: Ctrl and Shift pick several.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                        (desc.MultiSelect ? LBS_EXTENDEDSEL : 0);
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", style, b.Left, b.Top, b.Width, b.Height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void TWin32Backend::SetListRows(THandle list, core::TRows rows)
{
    // A fill still under way is dropped with the items it would have added.
    SendMessageW(list->Hwnd, LB_RESETCONTENT, 0, 0);
    list->PendingSelection.clear();
    // One allocation for all items instead of one per add. The bytes are a hint,
    // taken from the first rows: a pass over a million would keep the window waiting.
    const uint32_t count = rows->Count();
    const uint32_t sampled = std::min<uint32_t>(count, 1000);
    size_t bytes = 0;
    for (uint32_t k = 0; k < sampled; ++k)
        bytes += (rows->Row(k).size() + 1) * sizeof(wchar_t); // at most one UTF-16 unit per byte
    if (sampled > 0)
        bytes = bytes / sampled * count;
    SendMessageW(list->Hwnd, LB_INITSTORAGE, count, static_cast<LPARAM>(bytes));
    list->PendingItems = std::move(rows);
    list->NextItem = 0;
    AddChunk(*list); // the first screenful at once, the rest from the loop
}

void ContinueListFill(HWND hwnd)
{
    // The list may have gone, or been refilled, since the chunk was asked for.
    if (TNativeControl* list = FindControl(hwnd); list != nullptr)
        AddChunk(*list);
}

} // namespace ui
