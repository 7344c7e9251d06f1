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
    TNativeControl(); // both in Table.cpp, where TTableState is complete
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

// Tab and Escape in a main window (Keys.cpp): true when the key was handled there
// and is not to be dispatched.
bool HandleWindowKey(const MSG& msg);

// The window thread's hidden window (MessageLoop.cpp): posted calls, quit, timers.
HWND HiddenWindow();

using keel::Utf8;
using keel::WideText;

} // namespace ui
