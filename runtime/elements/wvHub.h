// Hub: fans one value out to up to eight receivers, in order (onEvent1 first).
#pragma once
#include "core/Points.h"

#include <cstdint>

class TWVHub : public core::TElement {
public:
    static constexpr int MaxOut = 8;

    // Settings
    int OutCount = 2; // events used, 1..MaxOut

    // Points
    core::TEvent onEvent1, onEvent2, onEvent3, onEvent4, onEvent5, onEvent6, onEvent7, onEvent8;
    // Sends the value on onEvent1 .. onEvent<OutCount>, each receiver getting its own
    // copy; the last one gets the value itself, as over a direct link.
    void doEvent1(core::TData& value, uint16_t index);

private:
    core::TEvent* const Events[MaxOut] = {&onEvent1, &onEvent2, &onEvent3, &onEvent4,
                                          &onEvent5, &onEvent6, &onEvent7, &onEvent8};
};
