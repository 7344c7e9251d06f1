// The browsing checks of the Win32 backend: each drives lists, tables and edit boxes
// with the messages a user's clicks and keys make, and reads back what the backend
// reported and what the native controls hold. Menus and dialogs run their own modal
// loops: a timer on this thread finds them, reads them and answers them.
#include "BackendCheck.h"
#include "Remote.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace check {

namespace {

ui::TWin32Backend* Backend = nullptr;
keel::TMessageLoop* Loop = nullptr;
std::string Shots;

// What a control reported.
struct THeard {
    std::vector<std::string> Commands;
    std::vector<int> Columns;
    std::vector<int32_t> Activated, Selected;
    int Escapes = 0;
};

ui::TControlEvents Listen(THeard& heard)
{
    ui::TControlEvents events;
    events.Command = [&heard](const std::string& command) { heard.Commands.push_back(command); };
    events.ColumnClick = [&heard](int column) { heard.Columns.push_back(column); };
    events.Activate = [&heard](int32_t row) { heard.Activated.push_back(row); };
    events.Select = [&heard](int32_t row) { heard.Selected.push_back(row); };
    events.Escape = [&heard] { ++heard.Escapes; };
    return events;
}

ui::THandle Make(ui::TControlKind kind, ui::THandle parent, THeard& heard,
                 const std::function<void(ui::TControlDesc&)>& tune = {})
{
    ui::TControlDesc desc;
    desc.Kind = kind;
    desc.Parent = parent;
    desc.Bounds = kind == ui::TControlKind::MainWindow ? ui::TRect{20, 20, 900, 600} : ui::TRect{10, 10, 400, 300};
    if (tune)
        tune(desc);
    return Backend->CreateControl(desc, Listen(heard));
}

// Rows "row 0".. in a list box, or in a table of three columns.
void Fill(ui::THandle control, int rows)
{
    HWND hwnd = Hwnd(control);
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (lstrcmpiW(name, L"ListBox") == 0) {
        std::vector<std::string> items;
        for (int i = 0; i < rows; ++i)
            items.push_back("row " + std::to_string(i));
        Backend->SetListItems(control, items);
        Pump(*Loop);
        return;
    }
    for (const char* column : {"Name", "Size", "Date"})
        Backend->AddColumn(control, column, 100);
    for (int i = 0; i < rows; ++i)
        Backend->AddRow(control, {"row " + std::to_string(i), std::to_string(i * 10), "2024-02-29"});
    for (int turns = 0; SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0) < rows && turns < 500; ++turns) {
        Loop->ProcessMessages();
        Sleep(1);
    }
}

// The middle of a row, in the control's client coordinates.
POINT RowPoint(HWND hwnd, int row)
{
    RECT r{};
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (lstrcmpiW(name, L"ListBox") == 0) {
        SendMessageW(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    } else {
        r.left = LVIR_BOUNDS;
        SendMessageW(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        r.right = r.left + 40; // inside the first column
    }
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A key pressed with modifiers held, as the window thread's loop gets it. Alt comes
// as WM_SYSKEYDOWN with its context bit, as Windows sends it; so does F10.
void Press(HWND to, UINT key, bool ctrl = false, bool shift = false, bool alt = false)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
    const bool system = alt || key == VK_F10;
    const LPARAM context = alt ? (1 << 29) : 0;
    PostMessageW(to, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | context);
    if (key == VK_APPS) // the menu key opens the menu as it comes up
        PostMessageW(to, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    Pump(*Loop);
    keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_MENU] = 0;
    SetKeyboardState(keys);
}

RECT Union(RECT a, RECT b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The open context menu: found by a timer while it runs, read, answered with keys.
struct TMenuProbe {
    std::vector<UINT> Keys;
    const char* Shot = nullptr;
    HWND Beside = nullptr; // the window shown with the menu in the screenshot
    bool Seen = false;
    std::vector<std::wstring> Items;
    RECT Where{};
} MenuProbe;

void CALLBACK ProbeMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu == nullptr || !IsWindowVisible(menu))
        return; // not open yet
    KillTimer(nullptr, timer);
    MenuProbe.Seen = true;
    auto handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(handle); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(handle, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        MenuProbe.Items.emplace_back(text);
    }
    GetWindowRect(menu, &MenuProbe.Where);
    if (MenuProbe.Shot != nullptr && !Shots.empty()) {
        RECT beside{};
        GetWindowRect(MenuProbe.Beside, &beside);
        remote::Screenshot(Shots, MenuProbe.Shot, Union(beside, MenuProbe.Where));
    }
    for (UINT key : MenuProbe.Keys)
        PostMessageW(menu, WM_KEYDOWN, key, 1);
}

// Runs open, which opens a menu and returns once it is closed, with the probe on watch.
void WithMenu(std::vector<UINT> keys, const std::function<void()>& open, const char* shot = nullptr,
              HWND beside = nullptr)
{
    MenuProbe = {};
    MenuProbe.Keys = std::move(keys);
    MenuProbe.Shot = shot;
    MenuProbe.Beside = beside;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ProbeMenu);
    open();
    KillTimer(nullptr, timer);
}

// The question dialog: found by a timer, read, answered.
struct TDialogProbe {
    std::function<void(HWND dialog, const std::vector<HWND>& buttons)> Answer;
    const char* Shot = nullptr;
    std::vector<std::wstring> Buttons;
    bool FirstIsDefault = false, FirstHasFocus = false, TextFits = false;
    int TextLines = 0;
} DialogProbe;

BOOL CALLBACK CollectChildren(HWND child, LPARAM out)
{
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
    return TRUE;
}

void CALLBACK ProbeDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"Question check");
    if (dialog == nullptr || !IsWindowVisible(dialog))
        return;
    KillTimer(nullptr, timer);
    std::vector<HWND> children, buttons;
    EnumChildWindows(dialog, CollectChildren, reinterpret_cast<LPARAM>(&children));
    RECT client{};
    GetClientRect(dialog, &client);
    for (HWND child : children) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (lstrcmpiW(name, L"Button") == 0) {
            buttons.push_back(child);
            DialogProbe.Buttons.push_back(remote::Text(child));
        } else {
            // the text lies inside the dialog, over as many lines as it needs
            TEXTMETRICW metrics{};
            HDC dc = GetDC(child);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            DialogProbe.TextLines = static_cast<int>((r.bottom - r.top) / std::max<LONG>(1, metrics.tmHeight));
            DialogProbe.TextFits = r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom;
        }
    }
    if (!buttons.empty()) {
        DialogProbe.FirstIsDefault = (GetWindowLongPtrW(buttons[0], GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        DialogProbe.FirstHasFocus = GetFocus() == buttons[0];
    }
    if (DialogProbe.Shot != nullptr && !Shots.empty()) {
        RECT whole{};
        GetWindowRect(dialog, &whole);
        remote::Screenshot(Shots, DialogProbe.Shot, whole);
    }
    DialogProbe.Answer(dialog, buttons);
}

void PostKey(HWND to, UINT key)
{
    PostMessageW(to, WM_KEYDOWN, key, 1);
    PostMessageW(to, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

// Keys typed one at a time, each to the window that has the focus by then (a key
// may move the focus), from a timer: a modal loop takes them as a user's keys.
std::vector<UINT> Typing;

void CALLBACK TypeNext(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (Typing.empty()) {
        KillTimer(nullptr, timer);
        return;
    }
    PostKey(GetFocus(), Typing.front());
    Typing.erase(Typing.begin());
}

void Type(std::vector<UINT> keys)
{
    Typing = std::move(keys);
    SetTimer(nullptr, 0, 30, TypeNext);
}

void CheckPicking(ui::THandle main)
{
    // Picked rows go in and come back ascending, in both kinds, with several rows
    // or one; rows past the end are left out.
    struct TCase {
        const char* What;
        ui::TControlKind Kind;
        bool Multi;
        std::vector<int32_t> Set, Expected;
    };
    const TCase cases[] = {
        {"a list box picks several rows", ui::TControlKind::ListBox, true, {1, 4, 7}, {1, 4, 7}},
        {"a table picks several rows", ui::TControlKind::StringTable, true, {0, 5, 9}, {0, 5, 9}},
        {"a single-selection list box picks the first", ui::TControlKind::ListBox, false, {2, 5}, {2}},
        {"a single-selection table picks the first", ui::TControlKind::StringTable, false, {2, 5}, {2}},
        {"rows past the end are left out of a list box", ui::TControlKind::ListBox, true, {3, 10, 99}, {3}},
        {"rows past the end are left out of a table", ui::TControlKind::StringTable, true, {3, 10, 99}, {3}},
        {"an empty pick clears a list box", ui::TControlKind::ListBox, true, {}, {}},
        {"an empty pick clears a table", ui::TControlKind::StringTable, false, {}, {}},
    };
    for (const TCase& c : cases) {
        THeard heard;
        ui::THandle control = Make(c.Kind, main, heard, [&](ui::TControlDesc& d) { d.MultiSelect = c.Multi; });
        Fill(control, 10);
        Backend->SetSelection(control, {6}); // cleared by the next pick
        Backend->SetSelection(control, c.Set);
        Pump(*Loop); // a report of the picks would come by now
        const bool table = c.Kind == ui::TControlKind::StringTable;
        const LRESULT native = table     ? SendMessageW(Hwnd(control), LVM_GETSELECTEDCOUNT, 0, 0)
                               : c.Multi ? SendMessageW(Hwnd(control), LB_GETSELCOUNT, 0, 0)
                                         : (SendMessageW(Hwnd(control), LB_GETCURSEL, 0, 0) >= 0 ? 1 : 0);
        Check(Backend->GetSelection(control) == c.Expected && native == static_cast<LRESULT>(c.Expected.size()) &&
                  heard.Selected.empty(),
              c.What);
        Backend->DestroyControl(control);
    }

    // A click and a Ctrl+click pick two rows of a list box; each click reports the first picked.
    THeard heard;
    ui::THandle list = Make(ui::TControlKind::ListBox, main, heard, [](ui::TControlDesc& d) { d.MultiSelect = true; });
    Fill(list, 10);
    Backend->SetFocus(list);
    Press(Hwnd(list), VK_DOWN);
    Check(Backend->GetSelection(list) == std::vector<int32_t>{0} && heard.Selected == std::vector<int32_t>{0},
          "the first Down in a list box that picks several picks its first row");
    for (auto [row, keys] : {std::pair{5, 0}, std::pair{2, MK_CONTROL}}) {
        const POINT at = RowPoint(Hwnd(list), row);
        SendMessageW(Hwnd(list), WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y));
        SendMessageW(Hwnd(list), WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y));
    }
    Check(Backend->GetSelection(list) == std::vector<int32_t>{2, 5} && !heard.Selected.empty() &&
              heard.Selected.back() == 2,
          "Ctrl+click adds a row to a list box's pick; Select reports the first");
    for (ui::TControlKind kind : {ui::TControlKind::ListBox, ui::TControlKind::StringTable}) {
        THeard all;
        ui::THandle control = Make(kind, main, all, [](ui::TControlDesc& d) { d.MultiSelect = true; });
        Fill(control, 10);
        Backend->SetFocus(control);
        Press(Hwnd(control), 'A', true);
        Check(Backend->GetSelection(control).size() == 10, kind == ui::TControlKind::ListBox
                                                               ? "Ctrl+A picks every row of a list box"
                                                               : "Ctrl+A picks every row of a table");
        Backend->DestroyControl(control);
    }
    // Shift+Down adds the next row of a table; the user's pick is reported once.
    THeard tableHeard;
    ui::THandle table =
        Make(ui::TControlKind::StringTable, main, tableHeard, [](ui::TControlDesc& d) { d.MultiSelect = true; });
    Fill(table, 10);
    Backend->SetSelection(table, {2});
    Backend->SetFocus(table);
    Press(Hwnd(table), VK_DOWN, false, true);
    Press(Hwnd(table), VK_DOWN, false, true);
    Check(Backend->GetSelection(table) == std::vector<int32_t>{2, 3, 4} && tableHeard.Selected.size() == 2 &&
              tableHeard.Selected.back() == 2,
          "Shift+Down adds rows to a table's pick; each key reports the first picked once");
    Backend->DestroyControl(table);
    // A refill in chunks picks its last rows once they are in.
    std::vector<std::string> many(20000, "entry");
    Backend->SetListItems(list, many);
    Backend->SetSelection(list, {1, 19999});
    for (int turns = 0; SendMessageW(Hwnd(list), LB_GETCOUNT, 0, 0) < 20000 && turns < 5000; ++turns) {
        Loop->ProcessMessages();
        Sleep(1);
    }
    Check(Backend->GetSelection(list) == std::vector<int32_t>{1, 19999} &&
              SendMessageW(Hwnd(list), LB_GETSEL, 19999, 0) > 0,
          "rows picked during a fill are picked once the fill reaches them");
    Backend->DestroyControl(list);
}

void CheckHeaderAndActivation(ui::THandle main)
{
    THeard heard;
    ui::THandle table = Make(ui::TControlKind::StringTable, main, heard, [](ui::TControlDesc& d) {
        d.HeaderClicks = true;
        d.MultiSelect = true;
    });
    Fill(table, 10);
    HWND headers = reinterpret_cast<HWND>(SendMessageW(Hwnd(table), LVM_GETHEADER, 0, 0));
    auto arrows = [&] {
        std::string shown;
        for (int c = 0; c < 3; ++c) {
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            SendMessageW(headers, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
            shown += (item.fmt & HDF_SORTUP) ? '^' : (item.fmt & HDF_SORTDOWN) ? 'v' : '-';
        }
        return shown;
    };
    // The clicked column's header shows the arrow; a second click turns it, another
    // column starts upwards.
    struct TClick {
        int Column;
        const char* Arrows;
    };
    for (const TClick& click : {TClick{1, "-^-"}, TClick{1, "-v-"}, TClick{2, "--^"}, TClick{1, "-^-"}}) {
        RECT r{};
        SendMessageW(headers, HDM_GETITEMRECT, static_cast<WPARAM>(click.Column), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        heard.Columns.clear();
        SendMessageW(headers, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(headers, WM_LBUTTONUP, 0, at);
        Check(heard.Columns == std::vector<int>{click.Column} && arrows() == click.Arrows,
              std::string("a header click reports its column and shows ") + click.Arrows);
    }

    // A double-click or Enter on a row reports it; in a table that edits rows, neither does.
    THeard listHeard, editingHeard;
    ui::THandle list = Make(ui::TControlKind::ListBox, main, listHeard);
    ui::THandle editing =
        Make(ui::TControlKind::StringTable, main, editingHeard, [](ui::TControlDesc& d) { d.RowEditing = true; });
    Fill(list, 10);
    Fill(editing, 10);
    for (ui::THandle control : {table, list, editing}) {
        THeard& h = control == table ? heard : control == list ? listHeard : editingHeard;
        const POINT at = RowPoint(Hwnd(control), 3);
        for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
            SendMessageW(Hwnd(control), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Pump(*Loop);
        Backend->SetSelection(control, {6});
        Backend->SetFocus(control);
        Press(Hwnd(control), VK_RETURN);
        Pump(*Loop);
        const char* what = control == table  ? "a table reports a double-clicked row and Enter on a row"
                           : control == list ? "a list box reports a double-clicked row and Enter on a row"
                                             : "a table that edits rows reports neither";
        Check(control == editing ? h.Activated.empty() : h.Activated == std::vector<int32_t>{3, 6}, what);
        if (control == editing) // its row editors are open: Escape closes them
            PostKey(GetFocus(), VK_ESCAPE);
        Pump(*Loop);
    }
    for (ui::THandle c : {editing, list, table})
        Backend->DestroyControl(c);
}

void CheckKeys()
{
    // The window's shortcuts work wherever the focus is; a control's own ones while it
    // has it, and they win. A box that may be typed into keeps its editing keys.
    THeard windowHeard, listHeard, editHeard, findHeard;
    ui::THandle window = Make(ui::TControlKind::MainWindow, nullptr, windowHeard, [](ui::TControlDesc& d) {
        d.Text = "Keys check";
        d.Shortcuts = {{"Ctrl+F", "find"}, {"Alt+Return", "properties"}, {"BackSpace", "up"}, {"F5", "reload"}};
    });
    Backend->SetVisible(window, true);
    ui::THandle list = Make(ui::TControlKind::ListBox, window, listHeard, [](ui::TControlDesc& d) {
        d.Shortcuts = {{"Ctrl+F", "find in list"}, {"Ctrl+Shift+E", "extract"}, {"Delete", "remove"}};
    });
    ui::THandle edit = Make(ui::TControlKind::Edit, window, editHeard, [](ui::TControlDesc& d) { d.Text = "abc"; });
    ui::THandle find = Make(ui::TControlKind::Edit, window, findHeard, [](ui::TControlDesc& d) { d.FindBox = true; });
    Fill(list, 5);
    struct TKey {
        const char* What;
        ui::THandle Focus;
        UINT Key;
        bool Ctrl, Shift, Alt;
        THeard* Hears; // null: nobody
        const char* Command;
    };
    const TKey keys[] = {
        {"Ctrl+F in an edit box reaches the window", edit, 'F', true, false, false, &windowHeard, "find"},
        {"Ctrl+F in the list is the list's own", list, 'F', true, false, false, &listHeard, "find in list"},
        {"Alt+Return reaches the window", list, VK_RETURN, false, false, true, &windowHeard, "properties"},
        {"Ctrl+Shift+E is the list's", list, 'E', true, true, false, &listHeard, "extract"},
        {"Ctrl+E is not Ctrl+Shift+E", list, 'E', true, false, false, nullptr, ""},
        {"BackSpace in the list reaches the window", list, VK_BACK, false, false, false, &windowHeard, "up"},
        {"BackSpace in an edit box is the box's: it sends nothing", edit, VK_BACK, false, false, false, nullptr, ""},
        {"F5 in an edit box reaches the window", edit, VK_F5, false, false, false, &windowHeard, "reload"},
        {"the list's Delete is nothing in an edit box", edit, VK_DELETE, false, false, false, nullptr, ""},
    };
    for (const TKey& k : keys) {
        for (THeard* h : {&windowHeard, &listHeard, &editHeard})
            h->Commands.clear();
        Backend->SetFocus(k.Focus);
        Press(Hwnd(k.Focus), k.Key, k.Ctrl, k.Shift, k.Alt);
        bool ok = true;
        for (THeard* h : {&windowHeard, &listHeard, &editHeard})
            ok = ok && h->Commands == (h == k.Hears ? std::vector<std::string>{k.Command} : std::vector<std::string>{});
        Check(ok, k.What);
    }

    // Escape in a find box is its own; elsewhere the window's. Its empty text shows a hint.
    for (ui::THandle focus : {find, edit}) {
        windowHeard.Escapes = findHeard.Escapes = editHeard.Escapes = 0;
        Backend->SetFocus(focus);
        Press(Hwnd(focus), VK_ESCAPE);
        Check(focus == find ? findHeard.Escapes == 1 && windowHeard.Escapes == 0
                            : windowHeard.Escapes == 1 && editHeard.Escapes == 0,
              focus == find ? "Escape in a find box reports the box's Escape"
                            : "Escape in an edit box is the window's");
    }
    wchar_t cue[64] = {};
    SendMessageW(Hwnd(find), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64);
    Check(std::wstring(cue) == L"Find (*, ? patterns)", "the find box shows a hint while it is empty");
    for (ui::THandle c : {find, edit, list, window})
        Backend->DestroyControl(c);
}

void CheckMenus(ui::THandle main)
{
    const std::vector<ui::TMenuItem> items = {
        {"Open", "open", "Return"}, {"Extract...", "extract", "Ctrl+E"}, {"Properties", "properties", ""}};
    auto withMenu = [&](ui::TControlDesc& d) {
        d.Menu = items;
        d.MultiSelect = d.Kind != ui::TControlKind::Edit;
    };
    THeard listHeard, tableHeard, editHeard;
    ui::THandle list = Make(ui::TControlKind::ListBox, main, listHeard, withMenu);
    ui::THandle table = Make(ui::TControlKind::StringTable, main, tableHeard, withMenu);
    ui::THandle edit = Make(ui::TControlKind::Edit, main, editHeard, withMenu);
    Backend->SetBounds(table, {420, 10, 400, 300});
    Backend->SetBounds(edit, {10, 320, 300, 24});
    Fill(list, 8);
    Fill(table, 8);
    const std::vector<std::wstring> shown = {L"Open\tEnter", L"Extract...\tCtrl+E", L"Properties"};

    // A right-click on a row that is not picked picks it alone; the item chosen with
    // the keys sends its command.
    Backend->SetSelection(list, {0, 1});
    POINT at = RowPoint(Hwnd(list), 4);
    ClientToScreen(Hwnd(list), &at);
    WithMenu(
        {VK_DOWN, VK_DOWN, VK_RETURN},
        [&] { SendMessageW(Hwnd(list), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd(list)), MAKELPARAM(at.x, at.y)); },
        "context-menu", GetAncestor(Hwnd(list), GA_ROOT));
    Check(MenuProbe.Seen && MenuProbe.Items == shown, "the context menu holds the items, keys after a tab");
    Check(listHeard.Commands == std::vector<std::string>{"extract"} &&
              Backend->GetSelection(list) == std::vector<int32_t>{4} && listHeard.Selected == std::vector<int32_t>{4},
          "a right-click picks the row under it and the chosen item sends its command");
    // On a picked row the pick stays.
    Backend->SetSelection(list, {2, 4});
    WithMenu({VK_ESCAPE}, [&] {
        SendMessageW(Hwnd(list), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd(list)), MAKELPARAM(at.x, at.y));
    });
    Check(MenuProbe.Seen && Backend->GetSelection(list) == std::vector<int32_t>{2, 4} && listHeard.Commands.size() == 1,
          "a right-click on a picked row keeps the pick; Escape closes the menu without a command");

    // Shift+F10 and the menu key open it under the focused row of the table.
    struct TOpen {
        const char* What;
        UINT Key;
        bool Shift;
    };
    for (const TOpen& open : {TOpen{"Shift+F10 opens the menu under the focused row", VK_F10, true},
                              TOpen{"the menu key opens the menu under the focused row", VK_APPS, false}}) {
        tableHeard.Commands.clear();
        Backend->SetSelection(table, {5});
        Backend->SetFocus(table);
        WithMenu({VK_DOWN, VK_RETURN}, [&] { Press(Hwnd(table), open.Key, false, open.Shift); });
        RECT row{};
        row.left = LVIR_BOUNDS;
        SendMessageW(Hwnd(table), LVM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&row));
        MapWindowPoints(Hwnd(table), HWND_DESKTOP, reinterpret_cast<POINT*>(&row), 2);
        Check(MenuProbe.Seen && tableHeard.Commands == std::vector<std::string>{"open"} &&
                  std::abs(MenuProbe.Where.top - row.bottom) <= 4,
              open.What);
    }

    // An edit box with items shows them in place of its own menu.
    Backend->SetFocus(edit);
    WithMenu({VK_ESCAPE}, [&] { Press(Hwnd(edit), VK_F10, false, true); });
    Check(MenuProbe.Seen && MenuProbe.Items == shown, "an edit box shows its items in place of its own menu");
    for (ui::THandle c : {edit, table, list})
        Backend->DestroyControl(c);
}

void CheckNames(ui::THandle main)
{
    // A list, table or edit box with a name has a hidden label just before it, which
    // screen readers read as its name; all are tab stops.
    for (ui::TControlKind kind : {ui::TControlKind::ListBox, ui::TControlKind::StringTable, ui::TControlKind::Edit}) {
        THeard heard;
        ui::THandle named = Make(kind, main, heard, [](ui::TControlDesc& d) { d.AccessibleName = "Archive entries"; });
        HWND label = GetWindow(Hwnd(named), GW_HWNDPREV);
        wchar_t name[16] = {};
        GetClassNameW(label, name, 16);
        Check(label != nullptr && lstrcmpiW(name, L"Static") == 0 && remote::Text(label) == L"Archive entries" &&
                  !IsWindowVisible(label) && (GetWindowLongPtrW(Hwnd(named), GWL_STYLE) & WS_TABSTOP) != 0,
              "a named control has a hidden label with its name just before it");
        Backend->DestroyControl(named);
        Check(!IsWindow(label), "the label goes with its control");
    }
}

void CheckQuestion(ui::THandle main)
{
    // Each way of answering: a click, Enter (the first), Tab or an arrow key then Space,
    // Escape and the close box (none).
    struct TAnswer {
        const char* What;
        std::function<void(HWND, const std::vector<HWND>&)> Answer;
        int Expected;
    };
    const TAnswer answers[] = {
        {"a click on the second button answers 1",
         [](HWND, const std::vector<HWND>& b) { SendMessageW(b.at(1), BM_CLICK, 0, 0); }, 1},
        {"Enter answers with the first", [](HWND, const std::vector<HWND>&) { PostKey(GetFocus(), VK_RETURN); }, 0},
        {"Tab moves to the next button",
         [](HWND, const std::vector<HWND>&) {
             Type({VK_TAB, VK_TAB, VK_SPACE});
         },
         2},
        {"the arrow keys move between the buttons",
         [](HWND, const std::vector<HWND>&) {
             Type({VK_RIGHT, VK_SPACE});
         },
         1},
        {"Escape answers none", [](HWND, const std::vector<HWND>&) { PostKey(GetFocus(), VK_ESCAPE); }, -1},
        {"the close box answers none",
         [](HWND dialog, const std::vector<HWND>&) { PostMessageW(dialog, WM_CLOSE, 0, 0); }, -1},
    };
    std::string text = "The folder already holds \"readme.txt\". Replace it with the archive's copy? ";
    text += std::string(200, 'x') + " (a name too long for one line)";
    bool first = true;
    for (const TAnswer& a : answers) {
        DialogProbe = {};
        DialogProbe.Answer = a.Answer;
        DialogProbe.Shot = first ? "question-dialog" : nullptr;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, ProbeDialog);
        const int answer = Backend->AskDialog(main, "Question check", text, {"Replace", "Skip", "Replace all"});
        KillTimer(nullptr, timer);
        if (first)
            Check(DialogProbe.Buttons == std::vector<std::wstring>{L"Replace", L"Skip", L"Replace all"} &&
                      DialogProbe.FirstIsDefault && DialogProbe.FirstHasFocus,
                  "the question dialog has one button per answer, the first the default with the focus");
        if (first)
            Check(DialogProbe.TextFits && DialogProbe.TextLines >= 2, "its text wraps and fits inside it");
        Check(answer == a.Expected, a.What);
        first = false;
    }
}

} // namespace

void CheckBrowsing(ui::TWin32Backend& backend, keel::TMessageLoop& loop, const std::string& shots)
{
    Backend = &backend;
    Loop = &loop;
    Shots = shots;
    THeard mainHeard;
    ui::THandle main =
        Make(ui::TControlKind::MainWindow, nullptr, mainHeard, [](ui::TControlDesc& d) { d.Text = "Browse check"; });
    Backend->SetVisible(main, true);
    CheckPicking(main);
    CheckHeaderAndActivation(main);
    CheckKeys();
    CheckMenus(main);
    CheckNames(main);
    CheckQuestion(main);
    Backend->DestroyControl(main);
}

} // namespace check
