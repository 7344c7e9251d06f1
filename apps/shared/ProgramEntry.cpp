// The "/ih" argument and the information box.
#include "ProgramEntry.h"

#include "elements/Backend.h"

#include <cassert>

bool IsInfoRequest(std::string_view firstArgument)
{
    if (firstArgument.size() >= 2 && firstArgument.front() == '"' && firstArgument.back() == '"')
        firstArgument = firstArgument.substr(1, firstArgument.size() - 2);
    return firstArgument == "/ih";
}

void ShowInfoBox()
{
    assert(ui::Backend() != nullptr && "install a backend before the box is shown");
    // The text is UTF-8, so it reads the same whatever the system's ANSI code page is.
    ui::Backend()->ShowMessageBoxUtf8(nullptr, "Weaver Info", "Сделано в Weaver.");
}
