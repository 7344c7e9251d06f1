// What the Win32 control families share: the native record behind a ui::THandle,
// the one HWND-to-control map, fonts, and each family's create and notify calls.
// Only runtime/win32 includes this header (and with it <windows.h>). Every call is
// a wide one: the core's UTF-8 becomes UTF-16 here (keel::WideText, bytes that are
// no UTF-8 shown as U+FFFD) and what the user typed comes back as UTF-8 (keel::Utf8).
#pragma once
#include "elements/Backend.h"
#include "keel/WideText.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

struct TTableState; // Table.cpp

// A key that sends a command, as parsed once from its name ("Ctrl+Shift+E").
constexpr BYTE ModCtrl = 1;
constexpr BYTE ModShift = 2;
constexpr BYTE ModAlt = 4;
struct TKeyCommand {
    UINT Key = 0; // virtual key
    BYTE Modifiers = 0;
    std::string Command;
};

struct TNativeControl {
    HWND Hwnd = nullptr;
    TControlKind Kind = TControlKind::Panel;
    TControlEvents Events;
    bool Creating = true; // no events while the control is made and filled
    int MinWidth = 0;     // MainWindow: outer size limits for every sizing
    int MinHeight = 0;
    int BevelInner = 0;    // Panel
    bool Vertical = false; // Splitter between left and right neighbours
    POINT DragFrom{};      // Splitter: where the last drag step ended (screen)
    std::string Caption;   // Panel: drawn centred
    HFONT Font = nullptr;  // Panel: for the caption
    std::unique_ptr<TTableState> Table;
    core::TRows PendingItems; // ListBox: the rows whose items are still to add, a chunk per loop turn
    size_t NextItem = 0;
    std::vector<int32_t> PendingSelection; // ListBox: rows to pick once the fill has added them
    bool MultiSelect = false;              // ListBox, StringTable
    bool DragOut = false;                  // ListBox, StringTable: picked rows may be dragged out as files
    bool FindBox = false;                  // Edit: reports Escape itself
    std::vector<TMenuItem> Menu;           // empty: the control's own context menu
    std::vector<TKeyCommand> Shortcuts;
    HWND Label = nullptr;    // the hidden label that names the control for screen readers
    bool FixedPitch = false; // Memo: a fixed-pitch font shows; Font holds its own
    HWND Picture = nullptr;  // Memo: the picture shown in its place (Picture.cpp), while it is
    TNativeControl();        // both in Table.cpp, where TTableState is complete
    ~TNativeControl();
};

// The HWND-to-control map: every window we make is in it while it lives, so that
// WM_COMMAND and WM_NOTIFY from a child find their control.
TNativeControl* FindControl(HWND hwnd);
void MapControl(HWND hwnd, TNativeControl* control);
void UnmapControl(HWND hwnd);

// A font kept for the life of the process (the same few are asked for again and again).
HFONT FontFor(const TFont& font);
// Window thread messages of our own.
constexpr UINT MsgRunCalls = WM_APP + 1; // hidden window: run the posted calls
constexpr UINT MsgQuit = WM_APP + 2;     // hidden window: end Run
constexpr UINT MsgEndEdit = WM_APP + 4;  // list view: close the row editors (wParam 1 keeps)
constexpr UINT MsgPicked = WM_APP + 5;   // list view: report the rows the user picked (once per burst)

// Family creators: each makes its window inside parent and fills the record.
HWND CreateContainer(TNativeControl& control, const TControlDesc& desc, HWND parent);
HWND CreateSplitter(TNativeControl& control, const TControlDesc& desc, HWND parent);
HWND CreateListBox(const TControlDesc& desc, HWND parent);
HWND CreateTextBox(const TControlDesc& desc, HWND parent); // Edit and Memo
HWND CreateButton(const TControlDesc& desc, HWND parent);
HWND CreateStatusBar(const TControlDesc& desc, HWND parent);
HWND CreateProgressBar(const TControlDesc& desc, HWND parent);
HWND CreateTable(TNativeControl& control, const TControlDesc& desc, HWND parent);

// Notifications that a container passes on to the child they came from.
void OnCommand(TNativeControl& child, WORD code);
LRESULT OnTableNotify(TNativeControl& table, NMHDR* header);

// A memo's picture: gone (the memo shows again), or moved with the memo.
void HidePicture(TNativeControl& memo);
void PlacePicture(TNativeControl& memo);

// Setters of the families.
void SetTextBoxText(TNativeControl& box, std::string_view text);
void SetStatusText(TNativeControl& bar, std::string_view text);
std::string WindowText(HWND hwnd);
// Adds the next chunk of a list box's pending items.
void ContinueListFill(HWND list);
void AddTableColumn(TNativeControl& table, std::string_view name, int width);
void AddTableRow(TNativeControl& table, const std::vector<std::string>& cells);
void ClearTableRows(TNativeControl& table);
void SetMarquee(HWND bar, bool moving);
// Row editing (TableEdit.cpp): open editors over the selected row, or close them.
void BeginRowEdit(TNativeControl& table);
void EndRowEdit(TNativeControl& table, bool keep);

// Tab and Escape in a main window, shortcuts and the context menu key (Keys.cpp):
// true when the key was handled there and is not to be dispatched.
bool HandleWindowKey(const MSG& msg);

// Key names (KeyNames.cpp): "Ctrl+Shift+E", "Alt+Return", "F5" as a virtual key and
// modifiers; false for a name it does not know. The name as a menu shows it ("Ctrl+Enter").
bool ParseKeyName(std::string_view name, UINT& key, BYTE& modifiers);
std::vector<TKeyCommand> ParseShortcuts(const std::vector<TShortcut>& shortcuts);
std::string MenuKeyText(std::string_view name);

// Browsing (Browse.cpp, ContextMenu.cpp): the hidden label made before a control
// that has a name for screen readers; what the control needs once it is made (its
// menu, activation, cue banner); the context menu at a screen point (-1, -1: at
// the focused row or the caret).
HWND CreateAccessibleLabel(const TControlDesc& desc, HWND parent);
void SetUpBrowsing(TNativeControl& control, const TControlDesc& desc);
void ShowContextMenu(TNativeControl& control, POINT at);
// The row a list or table reports for Enter: the focused one if picked, else the first picked.
int32_t ActiveRow(const TNativeControl& control);
// Picks rows of a list box or list view and shows the first, without reporting.
void PickRows(TNativeControl& control, const std::vector<int32_t>& rows);

// Dialogs built in code (DialogTemplate.cpp): an empty modal template of cx x cy
// dialog units with the shell's dialog font, centred; a child placed in dialog units.
std::vector<WORD> EmptyDialogTemplate(short cx, short cy);
HWND DialogChild(HWND dialog, const wchar_t* className, const std::wstring& text, DWORD style, int id, RECT place,
                 DWORD exStyle = 0);

// The window thread's hidden window (MessageLoop.cpp): posted calls, quit, timers.
HWND HiddenWindow();

using keel::Utf8;
using keel::WideText;

} // namespace ui
