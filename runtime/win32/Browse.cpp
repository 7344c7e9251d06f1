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

bool TWin32Backend::ShowImage(THandle, const std::vector<uint8_t>&)
{
    return false;
}

bool TWin32Backend::OpenWithDefaultApp(THandle, std::string_view, std::string& error)
{
    error = "not yet";
    return false;
}

} // namespace ui
