// The backend object, the main window, panels, splitters and the status bar, and what
// every control shares: creation, destruction, geometry, visibility.
#include "gtk/GtkBackend.h"
#include "gtk/Native.h"
#include "gtk/RowModel.h"

#include <cstdio>
#include <string>

namespace ui {

namespace {

// Height in pixels of the band along a window's bottom edge. CreateControl reserves it on the
// canvas and GetBounds computes the bar's position from it, so both have to use this one value.
constexpr int StatusBarHeight = 22;

// Null both for a control without a parent and for a parent that has no canvas. Callers test the
// result and then skip the placing.
GtkWidget* CanvasOf(THandle control)
{
    return control != nullptr ? control->Canvas : nullptr;
}

} // namespace

namespace gtk {

// Needs the default display, so InitGtk calls it only after GTK has started. The panel, lowered,
// splitter and statusbar selectors match classes that MakePanel, MakeSplitter and MakeStatusBar
// add; a class renamed in one place must be renamed in the other.
void LoadBaseStyle()
{
    // Compact controls, so a row of the given height holds buttons and boxes as on
    // Windows; panels draw their bevel and status bars their top line.
    static const char* Css = R"(
        canvas button, canvas entry, canvas progressbar { min-height: 0; min-width: 0; }
        canvas progressbar > trough { min-width: 0; }
        canvas button { padding: 0 6px; }
        canvas entry { padding: 0 4px; }
        canvas progressbar > trough, canvas progressbar > trough > progress { min-height: 14px; }
        canvas.panel.lowered { border: 1px solid; border-color: #808080 #ffffff #ffffff #808080; }
        canvas .splitter { background-color: alpha(currentColor, 0.08); }
        canvas .statusbar { border-top: 1px solid alpha(currentColor, 0.15); padding: 0 6px; }
        canvas columnview > listview > row { min-height: 0; }
        canvas columnview > listview > row > cell { padding: 1px 2px; }
        canvas columnview > header > button { padding: 1px 4px; }
        canvas columnview entry { min-height: 0; padding: 0 2px; }
        canvas listview > row { padding: 1px 4px; min-height: 0; }
    )";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, Css, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display keeps its own reference to the provider, so the style stays in force after this
    // one is given up.
    g_object_unref(provider);
}

// Gives the widget a unique name, appends rules for that name to a sheet shared by all calls, and
// loads the sheet again. The order of the rules matters: a panel's "#name *" rule also matches the
// controls inside it with equal weight, and a child's own rule wins because the child is created,
// and so appended, later.
void StyleControl(GtkWidget* widget, const TControlDesc& desc)
{
    // One style sheet for every control: its font size in points (the theme's font
    // family: the Windows fonts are not there) and, for an explicit colour
    // (0x00BBGGRR), its background. System colours follow the theme.
    static GtkCssProvider* provider = nullptr;
    static std::string sheet;
    static int serial = 0;
    if (provider == nullptr) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The serial only counts up, so a name is not given out twice and a rule left by a destroyed
    // control cannot match a new one.
    char name[32];
    std::snprintf(name, sizeof name, "qln%d", ++serial);
    gtk_widget_set_name(widget, name);
    char rule[160];
    // A size of zero or less becomes 8 points. The second selector carries the size to the
    // widget's inner nodes, such as the label inside a button.
    int length = std::snprintf(rule, sizeof rule, "#%s, #%s * { font-size: %dpt; }\n", name, name,
                               desc.Font.Size > 0 ? desc.Font.Size : 8);
    // A top byte of zero marks an explicit colour, with red in the lowest byte: 0x000080FF gives
    // #ff8000. With any other top byte no background rule is written. The rule goes into the same
    // buffer, right after the font rule.
    if ((desc.Color & 0xFF000000) == 0)
        std::snprintf(rule + length, sizeof rule - length, "#%s { background-color: #%02x%02x%02x; }\n", name,
                      desc.Color & 0xFF, (desc.Color >> 8) & 0xFF, (desc.Color >> 16) & 0xFF);
    sheet += rule;
    // Loading replaces everything the provider held before, so the whole sheet is passed each time
    // and not just the new rule.
    gtk_css_provider_load_from_data(provider, sheet.c_str(), -1);
}

// Builds the window around a canvas: Outer and Inner are the window itself, while children are
// placed on Canvas. The callbacks keep the address of the record, so it must not move or be freed
// before the window is gone.
void MakeWindow(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), control.Text.Set(desc.Text).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), desc.Bounds.Width, desc.Bounds.Height);
    TNativeControl* self = &control;
    // Resizes during creation are not reported, because the program has no handle yet.
    // CreateControl clears Creating just before it returns one.
    control.Canvas = NewCanvas([self] {
        if (!self->Creating)
            self->Events.Resize();
    });
    CanvasSetMinimum(control.Canvas, desc.MinWidth, desc.MinHeight);
    gtk_window_set_child(GTK_WINDOW(window), control.Canvas);
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                         static_cast<TNativeControl*>(data)->Events.Close();
                         return TRUE; // the program destroys the window when it is done
                     }),
                     self);
    control.Outer = control.Inner = window;
    // Comes after Outer is set, because the drop target and the key controller are attached to
    // window.Outer.
    ConnectWindowInput(control);
}

// A panel is its own canvas: Outer, Inner and Canvas are one widget, which lies on the parent's
// canvas and takes children of its own.
void MakePanel(TNativeControl& control, const TControlDesc& desc)
{
    TNativeControl* self = &control;
    control.Canvas = NewCanvas([self] {
        if (!self->Creating)
            self->Events.Resize();
    });
    gtk_widget_add_css_class(control.Canvas, "panel");
    // Only the value 1 draws the sunken border; any other bevel leaves the panel flat.
    if (desc.BevelInner == 1)
        gtk_widget_add_css_class(control.Canvas, "lowered");
    control.Outer = control.Inner = control.Canvas;
}

namespace {

// A point of the gesture's widget in its window's coordinates.
void ToWindow(GtkGesture* gesture, double x, double y, double& windowX, double& windowY)
{
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    // If the point cannot be translated, the widget's own coordinates stand in, so the outputs are
    // set either way.
    if (!gtk_widget_translate_coordinates(widget, GTK_WIDGET(gtk_widget_get_root(widget)), x, y, &windowX, &windowY)) {
        windowX = x;
        windowY = y;
    }
}

// A splitter drag reports the pointer's movement since the last report, measured in
// the window, because the bar itself moves under the pointer as the core lays out.
struct TSplitterDrag {
    // Not owned: the control's record must outlive the gesture that uses this.
    TNativeControl* Control;
    bool Vertical;
    // Where the drag began, in window coordinates.
    double StartX = 0, StartY = 0;
    // Whole pixels already reported in this drag, so the deltas sent add up to the total movement.
    int Reported = 0;
};

void SplitterBegin(GtkGestureDrag* gesture, double x, double y, gpointer data)
{
    auto* drag = static_cast<TSplitterDrag*>(data);
    ToWindow(GTK_GESTURE(gesture), x, y, drag->StartX, drag->StartY);
    drag->Reported = 0;
}

// Ignores the offsets the signal brings, which are relative to the moving bar, and measures the
// pointer in the window again. For a vertical bar started at x 200, a pointer at 207.6 gives moved
// 7 and delta 7; at 212.2 moved is 12 and delta 5. Rounding the total and not each step keeps
// fractions from adding up to a drift.
void SplitterUpdate(GtkGestureDrag* gesture, double, double, gpointer data)
{
    auto* drag = static_cast<TSplitterDrag*>(data);
    GtkGesture* g = GTK_GESTURE(gesture);
    double x = 0, y = 0, windowX = 0, windowY = 0;
    gtk_gesture_get_point(g, gtk_gesture_get_last_updated_sequence(g), &x, &y);
    ToWindow(g, x, y, windowX, windowY);
    const int moved = static_cast<int>(drag->Vertical ? windowX - drag->StartX : windowY - drag->StartY);
    if (moved == drag->Reported)
        return;
    const int delta = moved - drag->Reported;
    // Stored before the event goes out, so an update that arrives while the handler runs counts
    // from this position and does not report the same movement twice.
    drag->Reported = moved;
    drag->Control->Events.Drag(delta);
}

} // namespace

// Vertical describes the bar, not its movement: a vertical bar is dragged left and right, hence
// the col-resize cursor and the x coordinate in SplitterUpdate.
void MakeSplitter(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* bar = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_SEPARATOR, nullptr));
    gtk_widget_add_css_class(bar, "splitter");
    gtk_widget_set_cursor_from_name(bar, desc.Vertical ? "col-resize" : "row-resize");
    auto* drag = new TSplitterDrag{&control, desc.Vertical};
    GtkGesture* gesture = gtk_gesture_drag_new();
    // The drag-begin connection owns the drag state and deletes it when the handler is
    // disconnected, which happens when the gesture goes. The drag-update connection below borrows
    // the same pointer and must not free it.
    g_signal_connect_data(
        gesture, "drag-begin", G_CALLBACK(SplitterBegin), drag,
        [](gpointer data, GClosure*) { delete static_cast<TSplitterDrag*>(data); }, GConnectFlags(0));
    g_signal_connect(gesture, "drag-update", G_CALLBACK(SplitterUpdate), drag);
    gtk_widget_add_controller(bar, GTK_EVENT_CONTROLLER(gesture));
    control.Outer = control.Inner = bar;
}

void MakeStatusBar(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* label = gtk_label_new(control.Text.Set(desc.Text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // Long text is cut with an ellipsis; otherwise the label would ask for the width of its full
    // text.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_widget_add_css_class(label, "statusbar");
    control.Outer = control.Inner = label;
}

} // namespace gtk

// Has to succeed before any control is created. False means GTK could not start, usually for want
// of a display; the icon and the base style are then left alone. The views are copied to strings
// because the C calls need a terminating null.
bool InitGtk(std::string_view programName, std::string_view iconName)
{
    g_set_prgname(std::string(programName).c_str());
    if (!gtk_init_check())
        return false;
    gtk_window_set_default_icon_name(std::string(iconName).c_str());
    gtk::LoadBaseStyle();
    return true;
}

std::unique_ptr<TBackend> CreateGtkBackend()
{
    return std::make_unique<TGtkBackend>();
}

// Reports the first monitor only, whose left and top need not be zero. With no monitor listed the
// answer is 1024 by 768 at the origin.
TRect TGtkBackend::ScreenSize()
{
    GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
    TRect screen{0, 0, 1024, 768};
    // The list returns a new reference, or null past its end, so the monitor is released below.
    if (GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0))) {
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        screen = {area.x, area.y, area.width, area.height};
        g_object_unref(monitor);
    }
    return screen;
}

// Fills the record, lets the maker for its kind build the widgets, then styles the control and
// puts it on the parent's canvas. Each maker must set Outer, because all the later steps use it.
// The parent must already exist, and the caller passes the returned handle to DestroyControl in
// the end.
THandle TGtkBackend::CreateControl(const TControlDesc& desc, TControlEvents events)
{
    auto control = std::make_unique<TNativeControl>();
    control->Kind = desc.Kind;
    control->Events = std::move(events);
    control->Parent = desc.Parent;
    control->Bounds = desc.Bounds;
    switch (desc.Kind) {
    case TControlKind::MainWindow:
        gtk::MakeWindow(*control, desc);
        break;
    case TControlKind::Panel:
        gtk::MakePanel(*control, desc);
        break;
    case TControlKind::Splitter:
        gtk::MakeSplitter(*control, desc);
        break;
    case TControlKind::ListBox:
        gtk::MakeListBox(*control, desc);
        break;
    case TControlKind::Memo:
        gtk::MakeMemo(*control, desc);
        break;
    case TControlKind::StringTable:
        gtk::MakeStringTable(*control, desc);
        break;
    case TControlKind::StatusBar:
        gtk::MakeStatusBar(*control, desc);
        break;
    case TControlKind::Button:
        gtk::MakeButton(*control, desc);
        break;
    case TControlKind::Edit:
        gtk::MakeEdit(*control, desc);
        break;
    case TControlKind::ProgressBar:
        gtk::MakeProgressBar(*control, desc);
        break;
    }
    // The main window is left out because its "#name *" rule would reach every control inside it.
    if (desc.Kind != TControlKind::MainWindow)
        gtk::StyleControl(control->Outer, desc);
    gtk::ConnectBrowsing(*control, desc);
    g_object_ref_sink(control->Outer); // the record holds the control until DestroyControl
    if (GtkWidget* canvas = CanvasOf(desc.Parent)) {
        // The bounds asked for a status bar are not used for placing it; the canvas keeps a band
        // of fixed height for it, and the parent remembers which control it is.
        if (desc.Kind == TControlKind::StatusBar) {
            gtk::CanvasSetBottomBar(canvas, control->Outer, StatusBarHeight);
            desc.Parent->StatusBar = control.get();
        } else {
            gtk::CanvasPlace(canvas, control->Outer, desc.Bounds);
        }
    }
    control->Creating = false;
    return control.release();
}

// Undoes CreateControl in an order that matters: callbacks are stopped first, then the widget
// leaves its canvas, and the record goes last because the steps before read it. Children must be
// destroyed before their parent, since this reads control->Parent.
void TGtkBackend::DestroyControl(THandle control)
{
    if (control->Kind == TControlKind::ProgressBar)
        gtk::ProgressStop(*control);
    gtk::DisconnectBrowsing(*control);
    // The comparison keeps the parent's pointer when it already names another status bar.
    if (control->Parent != nullptr && control->Parent->StatusBar == control)
        control->Parent->StatusBar = nullptr;
    // Removes the widget only when it really lies on the parent's canvas.
    if (GtkWidget* parent = gtk_widget_get_parent(control->Outer);
        parent != nullptr && control->Parent != nullptr && parent == control->Parent->Canvas)
        gtk::CanvasRemove(parent, control->Outer);
    if (control->Kind == TControlKind::MainWindow) {
        // A drop waiting in the idle queue points at this record and would run after it was
        // deleted.
        gtk::CancelWindowInput(*control);
        // GTK holds its own reference to a top-level window, so giving up ours would not close it.
        gtk_window_destroy(GTK_WINDOW(control->Outer));
    }
    g_object_unref(control->Outer);
    delete control;
}

// Records the bounds for every kind, even where they are not applied. A main window's left and top
// are only recorded, and GetBounds hands them back.
void TGtkBackend::SetBounds(THandle control, TRect bounds)
{
    control->Bounds = bounds;
    if (control->Kind == TControlKind::MainWindow) {
        // Window managers place top-level windows; GTK 4 has no call to move one.
        gtk_window_set_default_size(GTK_WINDOW(control->Outer), bounds.Width, bounds.Height);
        return;
    }
    if (control->Kind == TControlKind::StatusBar)
        return; // it lies along its window's bottom edge
    if (GtkWidget* canvas = CanvasOf(control->Parent))
        gtk::CanvasPlace(canvas, control->Outer, bounds);
}

TRect TGtkBackend::GetBounds(THandle control)
{
    if (control->Kind == TControlKind::StatusBar) {
        int width = 0, height = 0;
        // When the canvas has no size to give, the parent's recorded bounds serve. A parent of 800
        // by 600 puts the bar at top 578, with width 800 and height 22.
        if (control->Parent != nullptr && !gtk::CanvasSize(control->Parent->Canvas, width, height))
            width = control->Parent->Bounds.Width, height = control->Parent->Bounds.Height;
        return {0, height - StatusBarHeight, width, StatusBarHeight};
    }
    if (control->Kind == TControlKind::MainWindow && gtk_widget_get_realized(control->Outer)) {
        // the size the user gave it, which no SetBounds reported
        int width = gtk_widget_get_width(control->Outer), height = gtk_widget_get_height(control->Outer);
        // A realized window may not have been laid out yet and then measures zero; its default
        // size is used. If that is unset too, the recorded bounds are returned below.
        if (width <= 0 || height <= 0)
            gtk_window_get_default_size(GTK_WINDOW(control->Outer), &width, &height);
        if (width > 0 && height > 0)
            return {control->Bounds.Left, control->Bounds.Top, width, height};
    }
    return control->Bounds;
}

// The origin is always 0,0, as children are placed relative to it. A control without a canvas
// answers with its recorded size.
TRect TGtkBackend::ClientRect(THandle control)
{
    int width = control->Bounds.Width, height = control->Bounds.Height;
    if (control->Canvas != nullptr)
        gtk::CanvasSize(control->Canvas, width, height);
    return {0, 0, width, height};
}

void TGtkBackend::SetVisible(THandle control, bool visible)
{
    if (control->Kind == TControlKind::MainWindow) {
        if (visible) {
            // Presenting also asks for the window to be raised and focused, which plain visibility
            // would not do.
            gtk_window_present(GTK_WINDOW(control->Outer));
        } else {
            gtk_widget_set_visible(control->Outer, FALSE);
            // Off the screen now, even when the loop is not run again (a closing program).
            gdk_display_flush(gtk_widget_get_display(control->Outer));
        }
        return;
    }
    gtk_widget_set_visible(control->Outer, visible);
}

} // namespace ui

namespace ui {

void TGtkBackend::SetText(THandle control, std::string_view text)
{
    gtk::SetWidgetText(*control, text);
}

// False for any control but a memo, without looking at the bytes.
bool TGtkBackend::ShowImage(THandle memo, const std::vector<uint8_t>& bytes)
{
    return memo->Kind == TControlKind::Memo && gtk::ShowPicture(*memo, bytes);
}

void TGtkBackend::SetFixedPitch(THandle memo, bool fixed)
{
    // The check protects the cast: only a memo's Inner is taken to be a text view. Other kinds are
    // silently left as they are.
    if (memo->Kind == TControlKind::Memo)
        gtk_text_view_set_monospace(GTK_TEXT_VIEW(memo->Inner), fixed);
}

std::string TGtkBackend::GetText(THandle control)
{
    return gtk::GetWidgetText(*control);
}

void TGtkBackend::SetListRows(THandle list, core::TRows rows)
{
    // The rows arrive by value and are moved on, so a caller that moves them in hands them over
    // without a copy here.
    gtk::ListSetRows(*list, std::move(rows));
}

void TGtkBackend::AddColumn(THandle table, std::string_view name, int width)
{
    gtk::TableAddColumn(*table, name, width);
}

void TGtkBackend::SetTableRows(THandle table, core::TRows rows, char delimiter)
{
    gtk::TableSetRows(*table, std::move(rows), delimiter);
}

void TGtkBackend::AddRow(THandle table, const std::vector<std::string>& cells)
{
    gtk::TableAddRow(*table, cells);
}

void TGtkBackend::ClearRows(THandle table)
{
    gtk::TableClearRows(*table);
}

void TGtkBackend::SetProgressRange(THandle bar, int32_t max)
{
    gtk::ProgressSetRange(*bar, max);
}

void TGtkBackend::SetProgressPosition(THandle bar, int32_t position)
{
    gtk::ProgressSetPosition(*bar, position);
}

void TGtkBackend::SetProgressMarquee(THandle bar, bool moving)
{
    gtk::ProgressSetMarquee(*bar, moving);
}

} // namespace ui
