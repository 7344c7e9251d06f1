// The Win32 backend object: the HWND-to-control map, fonts, control creation and
// the calls every kind shares (geometry, visibility, text). The families live in
// their own files; dialogs in Dialogs.cpp, the loop and timers in MessageLoop.cpp.
#include "win32/DragOut.h"
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <objbase.h>

#include <unordered_map>

namespace ui {

namespace {
std::unordered_map<HWND, TNativeControl*> Controls; // window thread only
} // namespace

TNativeControl* FindControl(HWND hwnd)
{
    const auto it = Controls.find(hwnd);
    return it == Controls.end() ? nullptr : it->second;
}

void MapControl(HWND hwnd, TNativeControl* control)
{
    Controls[hwnd] = control;
}

void UnmapControl(HWND hwnd)
{
    Controls.erase(hwnd);
}

HFONT FontFor(const TFont& font)
{
    static std::vector<std::pair<TFont, HFONT>> made; // never freed: the process keeps them
    for (const auto& [known, handle] : made)
        if (known == font)
            return handle;
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(font.Size, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    HFONT handle =
        CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideText(font.Name).c_str());
    if (handle == nullptr)
        handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    made.emplace_back(font, handle);
    return handle;
}

TWin32Backend::TWin32Backend()
{
    // comctl32 registers its classes here; version 6 (the manifest) gives the marquee.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                 ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    // The folder dialog works with item id lists, which need COM on this thread.
    ComReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    HiddenWindow();
}

TWin32Backend::~TWin32Backend()
{
    if (ComReady)
        CoUninitialize();
}

TRect TWin32Backend::ScreenSize()
{
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

THandle TWin32Backend::CreateControl(const TControlDesc& desc, TControlEvents events)
{
    auto control = std::make_unique<TNativeControl>();
    control->Kind = desc.Kind;
    control->Events = std::move(events);
    HWND parent = desc.Parent != nullptr ? desc.Parent->Hwnd : nullptr;
    control->Label = CreateAccessibleLabel(desc, parent);
    HWND hwnd = nullptr;
    switch (desc.Kind) {
    case TControlKind::MainWindow:
    case TControlKind::Panel:
        hwnd = CreateContainer(*control, desc, parent);
        break;
    case TControlKind::Splitter:
        hwnd = CreateSplitter(*control, desc, parent);
        break;
    case TControlKind::ListBox:
        hwnd = CreateListBox(desc, parent);
        break;
    case TControlKind::Memo:
    case TControlKind::Edit:
        hwnd = CreateTextBox(desc, parent);
        break;
    case TControlKind::Button:
        hwnd = CreateButton(desc, parent);
        break;
    case TControlKind::StatusBar:
        hwnd = CreateStatusBar(desc, parent);
        break;
    case TControlKind::ProgressBar:
        hwnd = CreateProgressBar(desc, parent);
        break;
    case TControlKind::StringTable:
        hwnd = CreateTable(*control, desc, parent);
        break;
    }
    control->Hwnd = hwnd;
    if (hwnd != nullptr) {
        MapControl(hwnd, control.get());
        if (desc.Kind != TControlKind::MainWindow && desc.Kind != TControlKind::Splitter)
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(desc.Font)), FALSE);
        SetUpBrowsing(*control, desc);
        SetUpDragOut(*control, desc);
    }
    control->Creating = false;
    return control.release();
}

void TWin32Backend::DestroyControl(THandle control)
{
    // A child normally goes before its parent; if the parent took it along already,
    // its handle is no window any more.
    if (control->Kind == TControlKind::StringTable)
        EndRowEdit(*control, false);
    HidePicture(*control);
    UnmapControl(control->Hwnd);
    if (IsWindow(control->Hwnd))
        DestroyWindow(control->Hwnd);
    if (control->Label != nullptr && IsWindow(control->Label))
        DestroyWindow(control->Label);
    delete control;
}

void TWin32Backend::SetBounds(THandle control, TRect bounds)
{
    const TRect before = GetBounds(control);
    // Drawn anew where it lands: the bits of its old place may show a neighbour that
    // moved there first (a row of controls shifted down by one that appears above it).
    SetWindowPos(control->Hwnd, nullptr, bounds.Left, bounds.Top, bounds.Width, bounds.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    // Main windows and panels report their own WM_SIZE; the others are told here.
    const bool container = control->Kind == TControlKind::MainWindow || control->Kind == TControlKind::Panel;
    if (!container && (before.Width != bounds.Width || before.Height != bounds.Height))
        control->Events.Resize();
    PlacePicture(*control);
}

TRect TWin32Backend::GetBounds(THandle control)
{
    RECT r{};
    GetWindowRect(control->Hwnd, &r);
    if (HWND parent = GetParent(control->Hwnd); parent != nullptr && control->Kind != TControlKind::MainWindow)
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TRect TWin32Backend::ClientRect(THandle control)
{
    RECT r{};
    GetClientRect(control->Hwnd, &r);
    return {0, 0, r.right, r.bottom};
}

void TWin32Backend::SetVisible(THandle control, bool visible)
{
    if (control->Picture != nullptr) { // a memo showing a picture: the picture shows or hides
        ShowWindow(control->Picture, visible ? SW_SHOW : SW_HIDE);
        return;
    }
    ShowWindow(control->Hwnd, visible ? SW_SHOW : SW_HIDE);
    if (visible && control->Kind == TControlKind::MainWindow) {
        SetForegroundWindow(control->Hwnd);
        UpdateWindow(control->Hwnd);
    }
}

void TWin32Backend::SetText(THandle control, std::string_view text)
{
    switch (control->Kind) {
    case TControlKind::Memo:
        HidePicture(*control); // the text takes the picture's place
        SetTextBoxText(*control, text);
        break;
    case TControlKind::Edit:
        SetTextBoxText(*control, text);
        break;
    case TControlKind::StatusBar:
        SetStatusText(*control, text);
        break;
    case TControlKind::Panel:
        control->Caption = text;
        InvalidateRect(control->Hwnd, nullptr, TRUE);
        break;
    default:
        SetWindowTextW(control->Hwnd, WideText(text).c_str());
        break;
    }
}

std::string TWin32Backend::GetText(THandle control)
{
    return control->Kind == TControlKind::Panel ? control->Caption : WindowText(control->Hwnd);
}

} // namespace ui
