// The files of a drag out: the control sends the picked names on its onDragOut and
// the answer comes back on doDragFiles while that event lasts; an answer at any
// other time is no answer to this drag.
#pragma once
#include "core/Points.h"

#include <string>
#include <string_view>
#include <vector>

class TDragAnswer {
public:
    // The files that the event's receiver answered for the picked names.
    std::vector<std::string> Ask(const core::TEvent& event, std::string_view picked);
    // doDragFiles: one file's full path per row.
    void Take(core::TData& value);

private:
    bool Asking = false;
    std::vector<std::string> Files;
};
