// The time the window first draws after rows changed, for benchmarks: asking the
// window through the accessibility bus would make it do the work of answering.
#include "gtk/Native.h"

#include <cstdio>
#include <cstdlib>

namespace ui::gtk {

namespace {

// The frame clock whose next drawing is reported, 0 when none is due.
struct TTraceState {
    GdkFrameClock* Clock = nullptr;
    gulong Handler = 0;
};

TTraceState& State()
{
    static TTraceState state;
    return state;
}

void AfterPaint(GdkFrameClock* clock, gpointer)
{
    std::fprintf(stderr, "rows painted %lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
    g_signal_handler_disconnect(clock, State().Handler);
    State() = {};
}

} // namespace

void TracePaint(TNativeControl& control)
{
    static const bool tracing = std::getenv("QUILLON_TRACE_PAINT") != nullptr;
    if (!tracing || State().Handler != 0)
        return;
    GtkNative* native = gtk_widget_get_native(control.Inner);
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    GdkFrameClock* clock = surface != nullptr ? gdk_surface_get_frame_clock(surface) : nullptr;
    if (clock == nullptr)
        return;
    State().Clock = clock;
    State().Handler = g_signal_connect(clock, "after-paint", G_CALLBACK(AfterPaint), nullptr);
}

} // namespace ui::gtk
