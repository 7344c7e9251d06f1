// The window-system interface that the window elements draw through. A backend
// (win32, gtk, null) implements TBackend; the program installs one with
// SetBackend before it creates window elements. Native controls stay opaque
// (TNativeControl is defined by each backend). Texts are UTF-8.
// runtime/BACKEND.md lists what a backend must provide.
#pragma once
#include "core/Rows.h"
#include "keel/Application.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct TNativeControl;
using THandle = TNativeControl*;
using TTimerId = int32_t;

enum class TControlKind : uint8_t {
    MainWindow,
    Panel,
    Splitter,
    ListBox,
    Memo,
    StringTable,
    StatusBar,
    Button,
    Edit,
    ProgressBar,
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect&) const = default;
};

struct TFont {
    std::string Name = "MS Sans Serif";
    int Size = 8; // points
    bool operator==(const TFont&) const = default;
};

// Colours are 0x00BBGGRR values, or one of these system colours.
constexpr uint32_t ColorWindow = 0xFF000005;
constexpr uint32_t ColorButtonFace = 0xFF00000F;
constexpr uint32_t ColorButtonShadow = 0xFF000010;

// A context menu item: its text, the command it sends, and the key shown beside it
// (the key itself is a shortcut of its own).
struct TMenuItem {
    std::string Text;
    std::string Command;
    std::string Key; // "Ctrl+E"; empty: none shown
    bool operator==(const TMenuItem&) const = default;
};

// A key that sends a command: a main window's anywhere in it, another control's
// while it has the focus. Keys are named "Ctrl+F", "Alt+Return", "BackSpace",
// "Return", "F5": modifiers first, then the key's GDK name.
struct TShortcut {
    std::string Key;
    std::string Command;
    bool operator==(const TShortcut&) const = default;
};

// How a control is made. Fields that do not apply to a kind are ignored.
struct TControlDesc {
    TControlKind Kind = TControlKind::Panel;
    THandle Parent = nullptr; // nullptr only for the main window
    TRect Bounds;
    std::string Text; // caption, or a box's initial text
    TFont Font;
    uint32_t Color = ColorButtonFace;
    bool ReadOnly = false; // Edit, Memo: the user cannot type; a read-only Memo lets Tab move the focus on
    int ScrollBars = 0;    // Memo: 0 none, 1 horizontal, 2 vertical, 3 both (no wrapping)
    bool Vertical = false; // Splitter: a vertical bar (between left/right neighbours)
    int BevelInner = 0;    // Panel: 1 lowered inner bevel
    int MinWidth = 0;      // MainWindow: sizing limits, the initial size included
    int MinHeight = 0;
    bool SizeGrip = true; // StatusBar
    // StringTable: a double-click or Enter edits the selected row's cells in place;
    // Escape cancels, Enter or a click elsewhere keeps the texts. The edits change
    // only the rows the table shows (the backend's copy), never the element's.
    bool RowEditing = false;
    std::string Icon; // MainWindow: the program's icon group resource; empty: the system's
    // ListBox, StringTable: several rows may be picked (Ctrl and Shift with a click
    // or the arrow keys); GetSelection tells which.
    bool MultiSelect = false;
    // StringTable: a click on a column's header reports ColumnClick.
    bool HeaderClicks = false;
    std::vector<TMenuItem> Menu;      // ListBox, StringTable, Edit: the context menu; empty: the system's
    std::vector<TShortcut> Shortcuts; // keys that send Command
    bool FindBox = false;             // Edit: a find box: Escape in it reports Escape
    std::string AccessibleName;       // what a screen reader calls the control; empty: its caption
    // ListBox, StringTable: the user may drag the picked rows out of the window as
    // files; DragOut names them when a drop target asks for the data.
    bool DragOut = false;
};

// What a native control reports to its element. Every member holds a callable
// (a no-op by default), so a backend calls them without checking.
struct TControlEvents {
    std::function<void()> Click = [] {}; // Button pressed
    // ListBox, StringTable: the selection moved to item; -1 when rows were only let go of
    std::function<void(int32_t item)> Select = [](int32_t) {};
    std::function<void()> Change = [] {};             // Edit text changed, by the user or by SetText
    std::function<void()> Close = [] {};              // MainWindow closed by the user
    std::function<void()> Resize = [] {};             // client area changed size
    std::function<void(int delta)> Drag = [](int) {}; // Splitter dragged by delta pixels
    // MainWindow: files dropped anywhere on it (the first file's full path, as the
    // core's bytes), and Escape pressed in it where no control takes that key.
    std::function<void(const std::string& path)> DropFile = [](const std::string&) {};
    std::function<void()> Escape = [] {};
    // StringTable: a column's header clicked (from 0).
    std::function<void(int column)> ColumnClick = [](int) {};
    // ListBox, StringTable: a row double-clicked, or Enter pressed on it (a table
    // that edits rows in place edits instead).
    std::function<void(int32_t row)> Activate = [](int32_t) {};
    // A context menu item chosen, or a shortcut key pressed: its command.
    std::function<void(const std::string& command)> Command = [](const std::string&) {};
    // ListBox, StringTable made with DragOut: the picked rows were dragged out and a
    // drop target asks for the data. Answered at once with the files the rows are
    // (full paths in the system's form, as the core's bytes); none cancels the drag.
    // Asked at most once per drag.
    std::function<std::vector<std::string>()> DragOut = [] { return std::vector<std::string>(); };
};

struct TOpenDialogDesc {
    std::string Filter; // "Description|*.ext|..." pairs
    std::string Title;
    std::string InitialDir;
    std::string FileName;
};

// A password dialog: its caption and the line above the entry.
struct TPasswordDialogDesc {
    std::string Title;
    std::string Prompt;
};

// Overwrites a secret's bytes before it is freed, so that no copy of it stays in
// freed memory.
void ForgetSecret(std::string& secret);

class TBackend {
public:
    virtual ~TBackend() = default;

    // Application: the message loop the application object runs (Run,
    // ProcessMessages, Post for SendToUiThread, Quit).
    virtual std::unique_ptr<keel::TMessageLoop> CreateMessageLoop() = 0;
    virtual TRect ScreenSize() = 0;

    // Windows and controls.
    virtual THandle CreateControl(const TControlDesc& desc, TControlEvents events) = 0;
    virtual void DestroyControl(THandle control) = 0;
    virtual void SetBounds(THandle control, TRect bounds) = 0;
    virtual TRect GetBounds(THandle control) = 0;
    // Client area size (Left and Top are 0).
    virtual TRect ClientRect(THandle control) = 0;
    virtual void SetVisible(THandle control, bool visible) = 0;

    // A memo shows a picture (PNG, JPEG, GIF or BMP bytes) in place of its text,
    // scaled down to fit and never up, until its text is set again; false when the
    // system cannot draw the bytes (the memo then stays as it was).
    virtual bool ShowImage(THandle memo, const std::vector<uint8_t>& bytes) = 0;
    // A memo's text in a fixed-pitch font of its size, so that columns line up (a hex
    // view), or again in its own font.
    virtual void SetFixedPitch(THandle memo, bool fixed) = 0;
    // Text: caption, box text (keeping the caret's start), status text.
    virtual void SetText(THandle control, std::string_view text) = 0;
    virtual std::string GetText(THandle control) = 0;

    // List and table rows. Rows are shared with the element and never change: a
    // backend keeps the pointer and reads the rows in sight, no string per row.
    // The list's items, replacing those it had.
    virtual void SetListRows(THandle list, core::TRows rows) = 0;
    // The same from strings of its own.
    void SetListItems(THandle list, std::vector<std::string> items)
    {
        SetListRows(list, std::make_shared<core::TVectorRows>(std::move(items)));
    }
    virtual void AddColumn(THandle table, std::string_view name, int width) = 0;
    // The table's rows, replacing those it had: the cells of row k are the pieces
    // of rows->Row(k) between delimiters (RowCell).
    virtual void SetTableRows(THandle table, core::TRows rows, char delimiter) = 0;
    // One row more, after those it has.
    virtual void AddRow(THandle table, const std::vector<std::string>& cells) = 0;
    virtual void ClearRows(THandle table) = 0;
    // The rows picked in a list or table, ascending; empty when none.
    virtual std::vector<int32_t> GetSelection(THandle control) = 0;
    // Picks these rows (ascending) and shows the first; empty picks none.
    virtual void SetSelection(THandle control, const std::vector<int32_t>& rows) = 0;
    virtual void SetFocus(THandle control) = 0;

    // Progress.
    virtual void SetProgressRange(THandle bar, int32_t max) = 0;
    virtual void SetProgressPosition(THandle bar, int32_t position) = 0;
    virtual void SetProgressMarquee(THandle bar, bool moving) = 0;

    // Timers: tick runs on the window thread from the message loop.
    virtual TTimerId StartTimer(int intervalMs, std::function<void()> tick) = 0;
    virtual void StopTimer(TTimerId timer) = 0;

    // Modal dialogs: true and the chosen path when the user confirms. The folder
    // dialog starts in the folder that `path` names, when it names one.
    virtual bool OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path) = 0;
    virtual bool BrowseFolderDialog(THandle owner, std::string_view title, std::string& path) = 0;
    // Not called MessageBox: <windows.h> makes that name a macro.
    virtual void ShowMessageBox(THandle owner, std::string_view caption, std::string_view text) = 0;
    // The same (every text is UTF-8), for a fixed text shown before any window
    // exists (owner may be nullptr).
    virtual void ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text) = 0;
    // Modal password dialog owned by owner's window: the prompt, a masked entry, a
    // "Show password" check box that unmasks it, OK (Enter) and Cancel (Escape).
    // True and the typed text (UTF-8) on OK. The backend logs nothing of the text
    // and keeps no copy of it once the dialog is closed.
    virtual bool PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password) = 0;
    // Opens a file with the application the system gives its kind (GIO's default
    // application; the shell's "open" verb): true once it is started, else false and
    // the system's reason in `error`.
    virtual bool OpenWithDefaultApp(THandle owner, std::string_view path, std::string& error) = 0;
    // Modal question owned by owner's window, with one button per answer (the first
    // is the default): the index of the one pressed, -1 when the dialog was closed
    // (Escape or the window's close box).
    virtual int AskDialog(THandle owner, std::string_view caption, std::string_view text,
                          const std::vector<std::string>& answers) = 0;
};

// The installed backend (not owned). Window elements assert that there is one.
TBackend* Backend();
void SetBackend(TBackend* backend);

} // namespace ui
