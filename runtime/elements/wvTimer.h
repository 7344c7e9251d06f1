// Timer: sends onTimer every Interval milliseconds from the window message loop,
// from the run step on while Enabled. With AutoStop n it stops itself after the
// n-th tick and sends onStop.
#pragma once
#include "core/Points.h"
#include "elements/Backend.h"

class TWVTimer : public core::TElement {
public:
    // Settings
    int Interval = 1000; // milliseconds
    int AutoStop = 0;    // ticks before stopping by itself; 0 never
    bool Enabled = true; // running from the start

    TWVTimer();
    ~TWVTimer() override;

    // Points
    core::TEvent onTimer;
    core::TEvent onStop;
    void doStart(core::TData& value, uint16_t index);
    void doStop(core::TData& value, uint16_t index);

    bool Running() const { return Timer != NoTimer; }

private:
    static constexpr ui::TTimerId NoTimer = -1;
    ui::TTimerId Timer = NoTimer;
    int Ticks = 0;

    void Start();
    void Stop();
    void Tick();
};
