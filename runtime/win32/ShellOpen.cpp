// A file opened with the application the shell gives its kind.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <shellapi.h>

namespace ui {

// True means the shell accepted the request; error is written only when the result is false.
bool TWin32Backend::OpenWithDefaultApp(THandle owner, std::string_view path, std::string& error)
{
    HWND window = owner != nullptr ? GetAncestor(owner->Hwnd, GA_ROOT) : nullptr;
    const std::wstring file = keel::WideText(path);
    // The returned HINSTANCE is really a number: above 32 means success, anything else is an error
    // code.
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(window, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
    switch (result) {
    case SE_ERR_NOASSOC:
        error = "no application is registered for this kind of file";
        break;
    case SE_ERR_FNF:
    case SE_ERR_PNF:
        error = "the file is not there any more";
        break;
    case SE_ERR_ACCESSDENIED:
        error = "access is denied";
        break;
    // Other codes are shown by number, so a result of 8 ends in "(error 8)".
    default:
        error = "the system could not start an application for it (error " + std::to_string(result) + ")";
        break;
    }
    return false;
}

} // namespace ui
