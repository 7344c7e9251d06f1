// Browsing: picked rows, the focus and the question dialog.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

namespace ui {

std::vector<int32_t> TWin32Backend::GetSelection(THandle)
{
    return {};
}

void TWin32Backend::SetSelection(THandle, const std::vector<int32_t>&)
{
}

void TWin32Backend::SetFocus(THandle)
{
}

int TWin32Backend::AskDialog(THandle, std::string_view, std::string_view, const std::vector<std::string>&)
{
    return -1;
}

} // namespace ui
