// The absolute-placement container under the main window and every panel. The core
// computes the layout; the canvas only puts each child where SetBounds said and tells
// its owner when its own size changed, so that the core lays out again.
#include "gtk/Native.h"

#include <algorithm>

namespace ui::gtk {

namespace {

// Implements a custom GTK widget that remembers a rectangle for each placed child and applies it
// when GTK allocates the canvas. CanvasPlace records a rectangle and queues an allocation;
// CanvasAllocate notes a new size, calls Resized and then sizes the children, with the bottom bar
// pinned to the lower edge. These functions share one TCanvasState per widget, made in CanvasInit
// and deleted in CanvasFinalize. Resized is set by NewCanvas, so a canvas has to be made there:
// calling an empty std::function would throw.
struct TCanvasState {
    std::function<void()> Resized;
    std::map<GtkWidget*, TRect> Places;
    GtkWidget* BottomBar = nullptr;
    int BarHeight = 0;
    int MinWidth = 0;
    int MinHeight = 0;
    int Width = -1; // last allocation, -1 before the first
    int Height = -1;
    bool Allocating = false; // placing children now: no new allocation to ask for
};

// GObject allocates this as raw zeroed memory and runs no C++ constructor, so the C++ members sit
// behind a pointer. The GtkWidget must stay the first member for the casts to hold.
struct QlnCanvas {
    GtkWidget Parent;
    TCanvasState* State;
};

struct QlnCanvasClass {
    GtkWidgetClass Parent;
};

GType CanvasType();

// The cast is unchecked: the widget must be one made by NewCanvas.
TCanvasState& StateOf(GtkWidget* canvas)
{
    return *reinterpret_cast<QlnCanvas*>(canvas)->State;
}

// The children are not asked, so a large child cannot force the window to grow.
void CanvasMeasure(GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural, int*, int*)
{
    const TCanvasState& state = StateOf(widget);
    *minimum = *natural = orientation == GTK_ORIENTATION_HORIZONTAL ? state.MinWidth : state.MinHeight;
}

void CanvasAllocate(GtkWidget* widget, int width, int height, int)
{
    TCanvasState& state = StateOf(widget);
    // While this is set, a CanvasPlace call made from Resized only records its rectangle; the loop
    // below applies it in the same pass.
    state.Allocating = true;
    if (width != state.Width || height != state.Height) {
        // Stored before the callback, so that CanvasSize already answers with the new size during
        // it.
        state.Width = width;
        state.Height = height;
        state.Resized(); // the core places the children again (SetBounds)
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_should_layout(child))
            continue;
        TRect place;
        if (child == state.BottomBar) {
            // With a height of 600 and a bar of 24, the bar starts at 576 and takes the full
            // width.
            place = {0, height - state.BarHeight, width, state.BarHeight};
        } else if (auto it = state.Places.find(child); it != state.Places.end()) {
            place = it->second;
        }
        // Never below what the child can draw in; the canvas clips what overflows.
        int minWidth = 0, minHeight = 0, natural = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minWidth, &natural, nullptr, nullptr);
        // Measured for the width the child will really get, as wrapped text needs more height when
        // narrow. A place 50 wide with a minimum of 80 is measured and allocated at 80.
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, std::max(place.Width, minWidth), &minHeight, &natural,
                           nullptr, nullptr);
        GtkAllocation allocation{place.Left, place.Top, std::max(place.Width, minWidth),
                                 std::max(place.Height, minHeight)};
        gtk_widget_size_allocate(child, &allocation, -1);
    }
    state.Allocating = false;
}

void CanvasDispose(GObject* object)
{
    GtkWidget* widget = GTK_WIDGET(object);
    // GTK expects a widget to let go of its children before it is finalized.
    while (GtkWidget* child = gtk_widget_get_first_child(widget))
        gtk_widget_unparent(child);
    StateOf(widget).Places.clear();
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->dispose(object);
}

// The state is deleted here and not in dispose, which can run more than once and still reads it.
void CanvasFinalize(GObject* object)
{
    delete reinterpret_cast<QlnCanvas*>(object)->State;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void CanvasClassInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->dispose = CanvasDispose;
    G_OBJECT_CLASS(klass)->finalize = CanvasFinalize;
    GTK_WIDGET_CLASS(klass)->measure = CanvasMeasure;
    GTK_WIDGET_CLASS(klass)->size_allocate = CanvasAllocate;
    gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "canvas");
}

void CanvasInit(GTypeInstance* instance, gpointer)
{
    reinterpret_cast<QlnCanvas*>(instance)->State = new TCanvasState;
    gtk_widget_set_overflow(GTK_WIDGET(instance), GTK_OVERFLOW_HIDDEN);
}

GType CanvasType()
{
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{sizeof(QlnCanvasClass), nullptr, nullptr,    CanvasClassInit, nullptr, nullptr,
                             sizeof(QlnCanvas),      0,       CanvasInit, nullptr};
        type = g_type_register_static(GTK_TYPE_WIDGET, "QlnCanvas", &info, GTypeFlags(0));
    }
    return type;
}

} // namespace

GtkWidget* NewCanvas(std::function<void()> resized)
{
    GtkWidget* canvas = GTK_WIDGET(g_object_new(CanvasType(), nullptr));
    StateOf(canvas).Resized = std::move(resized);
    return canvas;
}

void CanvasPlace(GtkWidget* canvas, GtkWidget* child, TRect bounds)
{
    TCanvasState& state = StateOf(canvas);
    if (gtk_widget_get_parent(child) != canvas)
        gtk_widget_set_parent(child, canvas);
    // A new child is inserted with its bounds and still queues an allocation; a known child with
    // unchanged bounds stops here, which spares a needless pass.
    auto [it, added] = state.Places.try_emplace(child, bounds);
    if (!added && it->second == bounds)
        return;
    it->second = bounds;
    if (!state.Allocating)
        gtk_widget_queue_allocate(canvas);
}

void CanvasSetBottomBar(GtkWidget* canvas, GtkWidget* bar, int height)
{
    TCanvasState& state = StateOf(canvas);
    state.BottomBar = bar;
    state.BarHeight = height;
    gtk_widget_set_parent(bar, canvas);
}

void CanvasSetMinimum(GtkWidget* canvas, int width, int height)
{
    TCanvasState& state = StateOf(canvas);
    state.MinWidth = width;
    state.MinHeight = height;
    // A resize and not just an allocation, because the result of CanvasMeasure changes.
    gtk_widget_queue_resize(canvas);
}

// Until the first allocation it returns false and leaves both outputs untouched.
bool CanvasSize(GtkWidget* canvas, int& width, int& height)
{
    const TCanvasState& state = StateOf(canvas);
    if (state.Width < 0)
        return false;
    width = state.Width;
    height = state.Height;
    return true;
}

void CanvasRemove(GtkWidget* canvas, GtkWidget* child)
{
    TCanvasState& state = StateOf(canvas);
    // Forgotten before unparenting, which may free the child: a later widget at the same address
    // would otherwise inherit its rectangle.
    state.Places.erase(child);
    if (state.BottomBar == child)
        state.BottomBar = nullptr;
    if (gtk_widget_get_parent(child) == canvas)
        gtk_widget_unparent(child);
}

} // namespace ui::gtk
