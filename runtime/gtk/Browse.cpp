// Browsing: picked rows, the focus and the question dialog.
#include "gtk/Native.h"

namespace ui {

std::vector<int32_t> TGtkBackend::GetSelection(THandle)
{
    return {};
}

void TGtkBackend::SetSelection(THandle, const std::vector<int32_t>&)
{
}

void TGtkBackend::SetFocus(THandle)
{
}

int TGtkBackend::AskDialog(THandle, std::string_view, std::string_view, const std::vector<std::string>&)
{
    return -1;
}

} // namespace ui
