// The progress bar; its marquee is GTK's pulse, driven by a timer.
#include "gtk/Native.h"

#include <algorithm>

namespace ui::gtk {

namespace {

constexpr guint PulseMs = 100;
// A worker may report thousands of positions a second, each waiting for the window
// thread; drawing each would make every one wait for a frame. The bar shows the
// latest position at most this often.
constexpr guint ShowMs = 40;

void ShowPosition(TNativeControl& bar)
{
    const double fraction = bar.Max > 0 ? std::clamp(double(bar.Position) / bar.Max, 0.0, 1.0) : 0.0;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar.Inner), fraction);
}

} // namespace

void MakeProgressBar(TNativeControl& control, const TControlDesc&)
{
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(bar), 0.1);
    gtk_widget_set_valign(bar, GTK_ALIGN_CENTER);
    control.Outer = control.Inner = bar;
}

void ProgressSetRange(TNativeControl& bar, int32_t max)
{
    bar.Max = max;
    if (bar.Pulse == 0)
        ShowPosition(bar);
}

void ProgressSetPosition(TNativeControl& bar, int32_t position)
{
    bar.Position = position;
    if (bar.Pulse != 0 || bar.ShowLater != 0)
        return;
    ShowPosition(bar);
    bar.ShowLater = g_timeout_add(
        ShowMs,
        [](gpointer data) -> gboolean {
            auto& bar = *static_cast<TNativeControl*>(data);
            bar.ShowLater = 0;
            if (bar.Pulse == 0)
                ShowPosition(bar);
            return G_SOURCE_REMOVE;
        },
        &bar);
}

void ProgressSetMarquee(TNativeControl& bar, bool moving)
{
    if (moving && bar.Pulse == 0) {
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar.Inner));
        bar.Pulse = g_timeout_add(
            PulseMs,
            [](gpointer data) -> gboolean {
                gtk_progress_bar_pulse(GTK_PROGRESS_BAR(data));
                return G_SOURCE_CONTINUE;
            },
            bar.Inner);
    } else if (!moving && bar.Pulse != 0) {
        g_source_remove(bar.Pulse);
        bar.Pulse = 0;
        ShowPosition(bar);
    }
}

void ProgressStop(TNativeControl& bar)
{
    ProgressSetMarquee(bar, false);
    if (bar.ShowLater != 0)
        g_source_remove(bar.ShowLater);
    bar.ShowLater = 0;
}

} // namespace ui::gtk
