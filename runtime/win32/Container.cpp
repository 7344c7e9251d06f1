// Main window and panel: the windows that hold controls. Their window procedure is
// where child notifications arrive (WM_COMMAND, WM_NOTIFY), so it hands them to the
// child's family through the HWND-to-control map; it also keeps the main window at
// its minimum size for every sizing and draws a panel's bevel.
#include "win32/Native.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

namespace ui {

namespace {

constexpr wchar_t MainClass[] = L"QuillonMainWindow";
constexpr wchar_t PanelClass[] = L"QuillonPanel";

// The control that made this window: set at WM_NCCREATE, before any other message.
TNativeControl* Self(HWND hwnd)
{
    return reinterpret_cast<TNativeControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void PaintPanel(HWND hwnd, const TNativeControl& panel)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    if (panel.BevelInner == 1)
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
    if (!panel.Caption.empty()) {
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        const std::wstring caption = WideText(panel.Caption);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
}

// The first of the dropped files.
void FilesDropped(TNativeControl& window, HDROP drop)
{
    std::wstring path;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
        path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    }
    DragFinish(drop);
    // A Windows name holds no control character; wine's drops from X programs can
    // end in the CR of their URI list.
    while (!path.empty() && path.back() < L' ')
        path.pop_back();
    if (!path.empty())
        window.Events.DropFile(Utf8(path));
}

BOOL CALLBACK ResizeStatusBar(HWND child, LPARAM)
{
    // A status bar places itself along its parent's bottom edge when told WM_SIZE.
    if (const TNativeControl* c = FindControl(child); c != nullptr && c->Kind == TControlKind::StatusBar)
        SendMessageW(child, WM_SIZE, 0, 0);
    return TRUE;
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TNativeControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    TNativeControl* self = Self(hwnd);
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        if (TNativeControl* child = FindControl(reinterpret_cast<HWND>(lParam)); child != nullptr && !child->Creating)
            OnCommand(*child, HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        TNativeControl* child = FindControl(header->hwndFrom);
        if (child != nullptr && child->Kind == TControlKind::StringTable)
            return OnTableNotify(*child, header);
        break;
    }
    case WM_CTLCOLORSTATIC:
        // A read-only box is drawn as a static text would be, on the face colour; the
        // text pane keeps the window colour it has when it may be typed into.
        if (const TNativeControl* child = FindControl(reinterpret_cast<HWND>(lParam));
            child != nullptr && child->Kind == TControlKind::Memo) {
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_NOTIFYFORMAT:
        return NFR_UNICODE; // list views send their ...W notifications
    case WM_GETMINMAXINFO: {
        // Asked before every sizing, the first one inside CreateWindowEx included.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, self->MinWidth);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, self->MinHeight);
        return 0;
    }
    case WM_SIZE:
        if (self->Kind == TControlKind::MainWindow)
            EnumChildWindows(hwnd, ResizeStatusBar, 0);
        if (!self->Creating)
            self->Events.Resize();
        return 0;
    case WM_CLOSE:
        if (self->Kind == TControlKind::MainWindow) {
            self->Events.Close(); // the element ends the loop; the window goes with the element
            return 0;
        }
        break;
    case WM_DROPFILES:
        FilesDropped(*self, reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_PAINT:
        if (self->Kind == TControlKind::Panel) {
            PaintPanel(hwnd, *self);
            return 0;
        }
        break;
    case WM_SETFONT:
        self->Font = reinterpret_cast<HFONT>(wParam); // our own class: nobody else keeps it
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->Font);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterContainerClasses()
{
    static const bool done = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ContainerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.lpszClassName = MainClass;
        RegisterClassW(&wc);
        wc.style = CS_HREDRAW | CS_VREDRAW; // the bevel and the centred caption follow the size
        wc.hIcon = nullptr;
        wc.lpszClassName = PanelClass;
        RegisterClassW(&wc);
        return true;
    }();
    (void)done;
}

void SetIcon(HWND hwnd, const std::string& name)
{
    if (name.empty())
        return;
    HINSTANCE self = GetModuleHandleW(nullptr);
    const std::wstring resource = WideText(name);
    for (auto [which, size] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int px = GetSystemMetrics(size);
        HANDLE icon = LoadImageW(self, resource.c_str(), IMAGE_ICON, px, px, LR_DEFAULTCOLOR);
        if (icon != nullptr)
            SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

} // namespace

HWND CreateContainer(TNativeControl& control, const TControlDesc& desc, HWND parent)
{
    RegisterContainerClasses();
    const TRect& b = desc.Bounds;
    control.BevelInner = desc.BevelInner;
    if (desc.Kind == TControlKind::Panel) {
        control.Caption = desc.Text;
        return CreateWindowExW(WS_EX_CONTROLPARENT, PanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, b.Left,
                               b.Top, b.Width, b.Height, parent, nullptr, GetModuleHandleW(nullptr), &control);
    }
    control.MinWidth = desc.MinWidth;
    control.MinHeight = desc.MinHeight;
    // Made hidden; the element shows it once its controls are in place.
    HWND hwnd =
        CreateWindowExW(WS_EX_CONTROLPARENT, MainClass, WideText(desc.Text).c_str(),
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, b.Left, b.Top, std::max(b.Width, desc.MinWidth),
                        std::max(b.Height, desc.MinHeight), nullptr, nullptr, GetModuleHandleW(nullptr), &control);
    SetIcon(hwnd, desc.Icon);
    // The focus stays drawn from the start (Windows may hide it until a key is pressed);
    // the controls made later take their window's state.
    SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    DragAcceptFiles(hwnd, TRUE); // files dropped on any of its controls come here
    return hwnd;
}

} // namespace ui
