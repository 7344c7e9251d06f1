// CommandSwitch: sends each command (a menu item's or a shortcut key's text, from
// onCommand of the windows) on the event of its line in Commands: the first line's
// on onEvent1, and so on. A command not listed goes nowhere.
#pragma once
#include "core/Points.h"

#include <cstdint>
#include <string>

class TWVCommandSwitch : public core::TElement {
public:
    static constexpr int MaxOut = 12;

    // Settings: one command per line.
    std::string Commands;

    // Points
    core::TEvent onEvent1, onEvent2, onEvent3, onEvent4, onEvent5, onEvent6, onEvent7, onEvent8, onEvent9, onEvent10,
        onEvent11, onEvent12;
    void doCommand(core::TData& value, uint16_t index);

private:
    core::TEvent* const Events[MaxOut] = {&onEvent1, &onEvent2, &onEvent3, &onEvent4,  &onEvent5,  &onEvent6,
                                          &onEvent7, &onEvent8, &onEvent9, &onEvent10, &onEvent11, &onEvent12};
};
