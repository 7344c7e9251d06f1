// The keys that a dialog manager would handle, for the main window's controls:
// Tab moves the focus to the next control (Shift+Tab back), Escape tells the main
// window. A control that asks for the key (WM_GETDLGCODE) keeps it: a multi-line
// box that may be typed into takes Tab, a table row's edit boxes take both.
// The message loop offers each key message here before it translates it.
#include "win32/Native.h"

namespace ui {

bool HandleWindowKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_TAB && msg.wParam != VK_ESCAPE) || msg.hwnd == nullptr)
        return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    TNativeControl* window = FindControl(root);
    if (window == nullptr || window->Kind != TControlKind::MainWindow)
        return false;
    // Asked without the message: with it, an edit box switches to its dialog
    // behaviour, in which a multi-line one closes its parent on Escape.
    const LRESULT wants = SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0);
    if (wants & DLGC_WANTALLKEYS)
        return false;
    if (msg.wParam == VK_TAB) {
        if (wants & DLGC_WANTTAB)
            return false;
        if (HWND next = GetNextDlgTabItem(root, msg.hwnd == root ? nullptr : msg.hwnd, GetKeyState(VK_SHIFT) < 0);
            next != nullptr)
            SetFocus(next);
        return true;
    }
    window->Events.Escape();
    return true;
}

} // namespace ui
