// What the GTK backend's files share: the native control record, the backend class
// and the helpers of each control family. Only runtime/gtk includes this header.
#pragma once
#include "elements/Backend.h"
#include "gtk/Utf8Text.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

namespace gtk {
class TRowModel;
struct TTableEdit;
} // namespace gtk

struct TNativeControl {
    TControlKind Kind = TControlKind::Panel;
    TControlEvents Events;
    TNativeControl* Parent = nullptr;
    GtkWidget* Outer = nullptr;  // what the parent places (a scrolled window around a view, for instance)
    GtkWidget* Inner = nullptr;  // the control itself
    GtkWidget* Canvas = nullptr; // main window and panel: where the children go
    TRect Bounds;
    gtk::TShownText Text;
    bool Creating = true; // no events while the control is made

    // List box and table.
    std::unique_ptr<gtk::TRowModel> Rows;
    GtkSelectionModel* Selection = nullptr; // one row, or several with MultiSelect
    bool Refilling = false;
    // The cells bound to a row now, and their columns: when the rows are replaced, the
    // views keep their widgets and these are filled again in place.
    std::unordered_map<GtkListItem*, size_t> Bound;
    std::unique_ptr<gtk::TTableEdit> Edit; // table rows edited in place
    bool HeaderClicks = false;             // table: a header click reports ColumnClick
    int SortProbe = -1;                    // table: the column whose sorter answered last
    GtkWidget* Popover = nullptr;          // the context menu, a child of Outer
    GtkWidget* Picture = nullptr;          // memo: the picture shown in place of the text, while it is
    GObject* DragContent = nullptr;        // list and table: the content of the last drag out (not held)
    // Progress bar.
    int32_t Max = 100;
    int32_t Position = 0;
    guint Pulse = 0;     // the marquee's timer
    guint ShowLater = 0; // the timer that shows the latest position
    // Main window.
    TNativeControl* StatusBar = nullptr;
    guint PendingDrop = 0; // the idle call that reports a dropped file

    TNativeControl();
    ~TNativeControl();
};

namespace gtk {

// The absolute-placement container (Canvas.cpp): each child sits where SetBounds put
// it; a child marked as the bottom bar lies along the bottom edge. It reports every
// change of its own size before it places the children.
GtkWidget* NewCanvas(std::function<void()> resized);
void CanvasPlace(GtkWidget* canvas, GtkWidget* child, TRect bounds);
void CanvasSetBottomBar(GtkWidget* canvas, GtkWidget* bar, int height);
void CanvasSetMinimum(GtkWidget* canvas, int width, int height);
// The size the canvas was last given, or false before the first allocation.
bool CanvasSize(GtkWidget* canvas, int& width, int& height);
void CanvasRemove(GtkWidget* canvas, GtkWidget* child);

// Colours and frames through one style sheet.
void StyleControl(GtkWidget* widget, const TControlDesc& desc);
void LoadBaseStyle();

// Control families; each returns the record with Outer and Inner set.
void MakeWindow(TNativeControl& control, const TControlDesc& desc);
void MakePanel(TNativeControl& control, const TControlDesc& desc);
void MakeSplitter(TNativeControl& control, const TControlDesc& desc);
void MakeStatusBar(TNativeControl& control, const TControlDesc& desc);
void MakeButton(TNativeControl& control, const TControlDesc& desc);
void MakeEdit(TNativeControl& control, const TControlDesc& desc);
void MakeMemo(TNativeControl& control, const TControlDesc& desc);
void MakeListBox(TNativeControl& control, const TControlDesc& desc);
void MakeStringTable(TNativeControl& control, const TControlDesc& desc);
void MakeProgressBar(TNativeControl& control, const TControlDesc& desc);
// Browsing (Browse.cpp): the selection over a row model (one row, or several),
// double-click and Enter, header clicks, the context menu, shortcut keys, a find
// box's Escape and the accessible name; each where the description asks for it.
GtkSelectionModel* NewRowSelection(TNativeControl& control, const TControlDesc& desc);
void ClearSelection(TNativeControl& control);
void ConnectBrowsing(TNativeControl& control, const TControlDesc& desc);
void AddHeaderSorter(TNativeControl& table, GtkColumnViewColumn* column, guint index);
// Before the control goes: no handler may reach its record any more.
void DisconnectBrowsing(TNativeControl& control);
// Dragging rows out as files (DragOut.cpp): the drag source on a list's or table's
// view; before the control goes, its last drag forgets it. A drop whose drag
// started in this program is its own.
void ConnectDragOut(TNativeControl& control);
// A row's widget in a list or table tells which row it shows, for a drag that
// starts on it.
void MarkRow(GtkWidget* widget, guint row);
void ForgetDragOut(TNativeControl& control);
bool IsOwnDrag(GdkDrop* drop);
// Main window (WindowInput.cpp): dropped files and Escape; the cancel call before the window goes.
void ConnectWindowInput(TNativeControl& window);
void CancelWindowInput(TNativeControl& window);

void SetWidgetText(TNativeControl& control, std::string_view text);
bool ShowPicture(TNativeControl& memo, const std::vector<uint8_t>& bytes);
std::string GetWidgetText(TNativeControl& control);

void ListSetRows(TNativeControl& list, core::TRows rows);
// With QUILLON_TRACE_PAINT set, the first time the window draws after the control's
// rows changed goes to the standard error as "rows painted MICROSECONDS" (the
// monotonic clock): benchmarks time what the user sees without asking the window.
void TracePaint(TNativeControl& control);
void TableAddColumn(TNativeControl& table, std::string_view name, int width);
void TableSetRows(TNativeControl& table, core::TRows rows, char delimiter);
void TableAddRow(TNativeControl& table, const std::vector<std::string>& cells);
void TableClearRows(TNativeControl& table);

void ProgressSetRange(TNativeControl& bar, int32_t max);
void ProgressSetPosition(TNativeControl& bar, int32_t position);
void ProgressSetMarquee(TNativeControl& bar, bool moving);
void ProgressStop(TNativeControl& bar); // before the bar goes: its timers stop

// Runs the context's loop until done is set (or the application quits): the modal
// dialogs answer synchronously this way.
void RunNested(const bool& done);
bool LoopQuitRequested();

} // namespace gtk

class TGtkBackend final : public TBackend {
public:
    TGtkBackend();
    ~TGtkBackend() override;

    std::unique_ptr<keel::TMessageLoop> CreateMessageLoop() override;
    TRect ScreenSize() override;
    THandle CreateControl(const TControlDesc& desc, TControlEvents events) override;
    void DestroyControl(THandle control) override;
    void SetBounds(THandle control, TRect bounds) override;
    TRect GetBounds(THandle control) override;
    TRect ClientRect(THandle control) override;
    void SetVisible(THandle control, bool visible) override;
    void SetText(THandle control, std::string_view text) override;
    bool ShowImage(THandle memo, const std::vector<uint8_t>& bytes) override;
    void SetFixedPitch(THandle memo, bool fixed) override;
    std::string GetText(THandle control) override;
    void SetListRows(THandle list, core::TRows rows) override;
    void AddColumn(THandle table, std::string_view name, int width) override;
    void AddRow(THandle table, const std::vector<std::string>& cells) override;
    void SetTableRows(THandle table, core::TRows rows, char delimiter) override;
    void ClearRows(THandle table) override;
    void SetProgressRange(THandle bar, int32_t max) override;
    void SetProgressPosition(THandle bar, int32_t position) override;
    void SetProgressMarquee(THandle bar, bool moving) override;
    TTimerId StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(TTimerId timer) override;
    bool OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path) override;
    bool BrowseFolderDialog(THandle owner, std::string_view title, std::string& path) override;
    void ShowMessageBox(THandle owner, std::string_view caption, std::string_view text) override;
    void ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text) override;
    bool PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password) override;
    std::vector<int32_t> GetSelection(THandle control) override;
    void SetSelection(THandle control, const std::vector<int32_t>& rows) override;
    void SetFocus(THandle control) override;
    bool OpenWithDefaultApp(THandle owner, std::string_view path, std::string& error) override;
    int AskDialog(THandle owner, std::string_view caption, std::string_view text,
                  const std::vector<std::string>& answers) override;

private:
    struct TTimer;
    std::map<TTimerId, std::unique_ptr<TTimer>> Timers;
    TTimerId NextTimer = 1;
};

} // namespace ui
