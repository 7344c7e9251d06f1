// ProgressBar: range, position, and the moving (marquee) display.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

namespace ui {

HWND CreateProgressBar(const TControlDesc& desc, HWND parent)
{
    const TRect& b = desc.Bounds;
    return CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, b.Left, b.Top, b.Width,
                           b.Height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void TWin32Backend::SetProgressRange(THandle bar, int32_t max)
{
    SendMessageW(bar->Hwnd, PBM_SETRANGE32, 0, max);
}

void TWin32Backend::SetProgressPosition(THandle bar, int32_t position)
{
    SendMessageW(bar->Hwnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TWin32Backend::SetProgressMarquee(THandle bar, bool moving)
{
    HWND hwnd = bar->Hwnd;
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    if (moving) {
        // The marquee needs PBS_MARQUEE set before PBM_SETMARQUEE starts it, and the
        // common controls 6 that the program's manifest asks for.
        SetWindowLongPtrW(hwnd, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(hwnd, PBM_SETMARQUEE, TRUE, 30);
        return;
    }
    SendMessageW(hwnd, PBM_SETMARQUEE, FALSE, 0);
    const auto range = static_cast<int32_t>(SendMessageW(hwnd, PBM_GETRANGE, FALSE, 0));
    const auto position = SendMessageW(hwnd, PBM_GETPOS, 0, 0);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    // Back in the normal style the bar shows its range and position only once they are set again.
    SendMessageW(hwnd, PBM_SETRANGE32, 0, range);
    SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

} // namespace ui
