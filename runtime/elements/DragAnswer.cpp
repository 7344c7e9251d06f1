// The question and answer of a drag out.
#include "elements/DragAnswer.h"

#include "core/Rows.h"

#include <utility>

std::vector<std::string> TDragAnswer::Ask(const core::TEvent& event, std::string_view picked)
{
    Files.clear();
    Asking = true;
    // Only a Take that runs inside this call is accepted, so Asking goes up before it and down
    // after.
    event.SendText(picked);
    Asking = false;
    return std::exchange(Files, {});
}

void TDragAnswer::Take(core::TData& value)
{
    if (!Asking)
        return;
    const core::TRows files = core::TakeRows(value);
    // A second answer within one question replaces the first.
    Files.clear();
    for (uint32_t k = 0; k < files->Count(); ++k)
        Files.emplace_back(files->Row(k));
}
