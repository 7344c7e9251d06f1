// The window thread's message loop. Posted calls and the quit request travel as
// messages to a hidden window: unlike thread messages, those are dispatched by every
// loop on the thread, so a call posted by a worker runs even while a modal dialog,
// a menu or a window drag runs its own loop. Timers tick on the same window.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <deque>
#include <map>
#include <mutex>

namespace ui {

namespace {

std::mutex CallLock; // guards Calls: Post comes from any thread
std::deque<std::function<void()>> Calls;
bool WakePending = false;                         // a MsgRunCalls is on its way
std::map<UINT_PTR, std::function<void()>> Timers; // window thread only
UINT_PTR NextTimer = 1;

void RunPostedCalls()
{
    {
        // Cleared first: a call that runs a modal loop lets a later Post wake a
        // nested run, which goes on with the queue in order.
        std::lock_guard<std::mutex> lock(CallLock);
        WakePending = false;
    }
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(CallLock);
            if (Calls.empty())
                return;
            call = std::move(Calls.front());
            Calls.pop_front();
        }
        call();
    }
}

LRESULT CALLBACK HiddenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MsgRunCalls:
        RunPostedCalls();
        return 0;
    case MsgQuit:
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (const auto it = Timers.find(wParam); it != Timers.end()) {
            std::function<void()> tick = it->second; // the tick may stop its own timer
            tick();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class TWin32Loop final : public keel::TMessageLoop {
public:
    void Run() override
    {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            Dispatch(msg);
    }

    void ProcessMessages() override
    {
        // One pass over what is queued now; a bound keeps a flood of new
        // messages (timers, repaints) from turning the pass into a loop.
        MSG msg;
        for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam)); // Run must still see it
                return;
            }
            Dispatch(msg);
        }
    }

    void Post(std::function<void()> call) override
    {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(CallLock);
            wake = !WakePending; // one wake-up message per batch keeps the queue short
            WakePending = true;
            Calls.push_back(std::move(call));
        }
        if (wake)
            PostMessageW(HiddenWindow(), MsgRunCalls, 0, 0);
    }

    void Quit() override { PostMessageW(HiddenWindow(), MsgQuit, 0, 0); }

private:
    static void Dispatch(MSG& msg)
    {
        if (HandleWindowKey(msg))
            return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
};

} // namespace

HWND HiddenWindow()
{
    // Made by the backend's constructor on the window thread; read-only afterwards.
    static HWND hidden = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HiddenProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillonHidden";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    return hidden;
}

std::unique_ptr<keel::TMessageLoop> TWin32Backend::CreateMessageLoop()
{
    return std::make_unique<TWin32Loop>();
}

TTimerId TWin32Backend::StartTimer(int intervalMs, std::function<void()> tick)
{
    const UINT_PTR id = NextTimer++;
    Timers[id] = std::move(tick);
    SetTimer(HiddenWindow(), id, static_cast<UINT>(intervalMs), nullptr);
    return static_cast<TTimerId>(id);
}

void TWin32Backend::StopTimer(TTimerId timer)
{
    KillTimer(HiddenWindow(), static_cast<UINT_PTR>(timer));
    Timers.erase(static_cast<UINT_PTR>(timer));
}

} // namespace ui
