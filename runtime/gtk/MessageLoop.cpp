// The message loop on GLib's default main context, and the window timers.
#include "gtk/Native.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace gtk {

namespace {

// Set by Quit (any thread); the loop and every nested dialog loop look at it.
std::atomic<bool> QuitRequested{false};

class TGtkLoop final : public keel::TMessageLoop {
public:
    void Run() override
    {
        while (!QuitRequested.load(std::memory_order_acquire))
            g_main_context_iteration(nullptr, TRUE);
    }

    // What is pending now, but not what becomes ready meanwhile: a bounded pass, so a
    // running pulse or redraw cannot keep it going.
    void ProcessMessages() override
    {
        for (int pass = 0; pass < 64 && g_main_context_pending(nullptr); ++pass)
            g_main_context_iteration(nullptr, FALSE);
    }

    void Post(std::function<void()> call) override
    {
        // An idle source attached from any thread wakes the context; it runs once on
        // the loop's thread, also inside a nested dialog loop.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(call)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }

    void Quit() override
    {
        QuitRequested.store(true, std::memory_order_release);
        g_main_context_wakeup(g_main_context_default());
    }
};

} // namespace

void RunNested(const bool& done)
{
    while (!done && !QuitRequested.load(std::memory_order_acquire))
        g_main_context_iteration(nullptr, TRUE);
}

bool LoopQuitRequested()
{
    return QuitRequested.load(std::memory_order_acquire);
}

} // namespace gtk

struct TGtkBackend::TTimer {
    std::function<void()> Tick;
    guint Source = 0;
};

TGtkBackend::TGtkBackend() = default;

TGtkBackend::~TGtkBackend()
{
    for (auto& [id, timer] : Timers)
        g_source_remove(timer->Source);
}

std::unique_ptr<keel::TMessageLoop> TGtkBackend::CreateMessageLoop()
{
    return std::make_unique<gtk::TGtkLoop>();
}

TTimerId TGtkBackend::StartTimer(int intervalMs, std::function<void()> tick)
{
    const TTimerId id = NextTimer++;
    auto timer = std::make_unique<TTimer>();
    timer->Tick = std::move(tick);
    timer->Source = g_timeout_add(
        static_cast<guint>(std::max(intervalMs, 1)),
        [](gpointer data) -> gboolean {
            // The tick may stop this timer; a copy keeps the call alive meanwhile.
            std::function<void()> tick = static_cast<TTimer*>(data)->Tick;
            tick();
            return G_SOURCE_CONTINUE;
        },
        timer.get());
    Timers[id] = std::move(timer);
    return id;
}

void TGtkBackend::StopTimer(TTimerId timer)
{
    auto it = Timers.find(timer);
    if (it == Timers.end())
        return;
    g_source_remove(it->second->Source);
    Timers.erase(it);
}

} // namespace ui
