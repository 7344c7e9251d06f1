// Timer: ticks through the backend, counted for AutoStop.
#include "elements/wvTimer.h"

#include <cassert>

// Runs at most one backend timer at a time, with Timer holding its id or NoTimer. Start always
// stops the old one and counts from zero; the destructor stops it because the callback uses this
// object.
TWVTimer::TWVTimer()
{
    RegisterStart([this] {
        if (Enabled)
            Start();
    });
}

TWVTimer::~TWVTimer()
{
    Stop();
}

void TWVTimer::doStart(core::TData&, uint16_t)
{
    Start();
}

void TWVTimer::doStop(core::TData&, uint16_t)
{
    // Stopping an idle timer sends no onStop.
    if (Running()) {
        Stop();
        onStop.Send();
    }
}

void TWVTimer::Start()
{
    assert(ui::Backend() != nullptr);
    Stop();
    Ticks = 0;
    Timer = ui::Backend()->StartTimer(Interval, [this] { Tick(); });
}

void TWVTimer::Stop()
{
    if (Timer == NoTimer)
        return;
    ui::Backend()->StopTimer(Timer);
    Timer = NoTimer;
}

void TWVTimer::Tick()
{
    ++Ticks;
    const bool last = AutoStop > 0 && Ticks >= AutoStop;
    if (last)
        Stop(); // before sending: a receiver may restart the timer
    // With AutoStop 3, the third tick sends onTimer, then onStop.
    onTimer.Send();
    if (last)
        onStop.Send();
}
