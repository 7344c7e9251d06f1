// Splitter: a 4-pixel bar that the user drags with the mouse. Each mouse move
// while the button is held reports the step since the last one; the element moves
// the bar (and its neighbour) in response, so the bar follows the pointer.
#include "win32/Native.h"

namespace ui {

namespace {

constexpr wchar_t SplitterClass[] = L"QuillonSplitter";

LRESULT CALLBACK SplitterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TNativeControl* self = FindControl(hwnd);
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, self->Vertical ? IDC_SIZEWE : IDC_SIZENS));
        return TRUE;
    case WM_LBUTTONDOWN:
        // Screen coordinates: the bar itself moves under the pointer while dragged.
        GetCursorPos(&self->DragFrom);
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            POINT now;
            GetCursorPos(&now);
            const int delta = self->Vertical ? now.x - self->DragFrom.x : now.y - self->DragFrom.y;
            self->DragFrom = now;
            if (delta != 0)
                self->Events.Drag(delta);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

HWND CreateSplitter(TNativeControl& control, const TControlDesc& desc, HWND parent)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = SplitterProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = SplitterClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    control.Vertical = desc.Vertical;
    const TRect& b = desc.Bounds;
    HWND hwnd = CreateWindowExW(0, SplitterClass, L"", WS_CHILD | WS_VISIBLE, b.Left, b.Top, b.Width, b.Height, parent,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    return hwnd;
}

} // namespace ui
