// The keys that a dialog manager or an accelerator table would handle, for the main
// window's controls. In order: a shortcut of the focused control, then one of its
// main window (both send Command); Shift+F10 and the menu key open the focused
// control's own context menu; Tab moves the focus to the next control (Shift+Tab
// back); Escape tells a find box that has the focus, else the main window. A control
// that asks for the key (WM_GETDLGCODE) keeps it: a multi-line box that may be typed
// into takes Tab, a table row's edit boxes take every key.
// The message loop offers each key message here before it translates it.
#include "win32/Native.h"

namespace ui {

namespace {

BYTE HeldModifiers(const MSG& msg)
{
    BYTE held = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= ModCtrl;
    if (GetKeyState(VK_SHIFT) < 0)
        held |= ModShift;
    // a key pressed with Alt comes as WM_SYSKEYDOWN and says so itself
    if ((msg.lParam & (1 << 29)) != 0 || GetKeyState(VK_MENU) < 0)
        held |= ModAlt;
    return held;
}

const TKeyCommand* FindShortcut(const TNativeControl& control, UINT key, BYTE modifiers)
{
    for (const TKeyCommand& shortcut : control.Shortcuts)
        if (shortcut.Key == key && shortcut.Modifiers == modifiers)
            return &shortcut;
    return nullptr;
}

// Keys that edit text in a box that may be typed into: the box keeps them from the
// window's shortcuts (a plain BackSpace deletes a character there).
bool EditsText(const TNativeControl* control, UINT key, BYTE modifiers)
{
    if (control == nullptr || (control->Kind != TControlKind::Edit && control->Kind != TControlKind::Memo))
        return false;
    if ((GetWindowLongPtrW(control->Hwnd, GWL_STYLE) & ES_READONLY) != 0 || (modifiers & (ModCtrl | ModAlt)) != 0)
        return false;
    return key == VK_BACK || key == VK_DELETE || key == VK_RETURN || key == VK_SPACE || key == VK_HOME ||
           key == VK_END || (key >= VK_LEFT && key <= VK_DOWN) || (key >= '0' && key <= '9') ||
           (key >= 'A' && key <= 'Z');
}

} // namespace

bool HandleWindowKey(const MSG& msg)
{
    const bool keyUp = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && !keyUp) || msg.hwnd == nullptr)
        return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    TNativeControl* window = FindControl(root);
    if (window == nullptr || window->Kind != TControlKind::MainWindow)
        return false;
    TNativeControl* focused = FindControl(msg.hwnd); // null for windows that are not ours (a row's editors)
    const auto key = static_cast<UINT>(msg.wParam);
    const BYTE modifiers = HeldModifiers(msg);
    // The menu key opens the menu as it comes up, as Windows' own handling does.
    const bool menuKey = key == VK_APPS || (key == VK_F10 && modifiers == ModShift);
    if (focused != nullptr && !focused->Menu.empty() && menuKey) {
        if (keyUp == (key == VK_APPS))
            ShowContextMenu(*focused, {-1, -1});
        return true;
    }
    if (keyUp)
        return false;
    // Asked without the message: with it, an edit box switches to its dialog
    // behaviour, in which a multi-line one closes its parent on Escape.
    const LRESULT wants = SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0);
    if (focused == nullptr && (wants & DLGC_WANTALLKEYS))
        return false;
    TNativeControl* owner = focused;
    const TKeyCommand* shortcut =
        focused != nullptr && focused != window ? FindShortcut(*focused, key, modifiers) : nullptr;
    if (shortcut == nullptr && !EditsText(focused, key, modifiers)) {
        owner = window;
        shortcut = FindShortcut(*window, key, modifiers);
    }
    if (shortcut != nullptr) {
        const std::string command = shortcut->Command; // the element may remake its controls
        owner->Events.Command(command);
        return true;
    }
    if (msg.message != WM_KEYDOWN || (key != VK_TAB && key != VK_ESCAPE) || (wants & DLGC_WANTALLKEYS))
        return false;
    if (key == VK_TAB) {
        if (wants & DLGC_WANTTAB)
            return false;
        if (HWND next = GetNextDlgTabItem(root, msg.hwnd == root ? nullptr : msg.hwnd, GetKeyState(VK_SHIFT) < 0);
            next != nullptr)
            SetFocus(next);
        return true;
    }
    if (focused != nullptr && focused->FindBox)
        focused->Events.Escape();
    else
        window->Events.Escape();
    return true;
}

} // namespace ui
