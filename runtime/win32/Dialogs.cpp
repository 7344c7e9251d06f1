// The modal dialogs: open file, browse for a folder, message boxes.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

namespace ui {

namespace {

// Dialogs belong to the top-level window, whatever control asked for them.
HWND OwnerOf(THandle control)
{
    return control == nullptr ? nullptr : GetAncestor(control->Hwnd, GA_ROOT);
}

} // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

bool TWin32Backend::OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path)
{
    // "Description|pattern|..." becomes the dialog's NUL-separated pairs, ending in two NULs.
    std::string filter = desc.Filter;
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.append(2, '\0');
    std::string file = desc.FileName;
    file.resize(std::max<size_t>(file.size() + 1, 32768), '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerOf(owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = desc.InitialDir.empty() ? nullptr : desc.InitialDir.c_str();
    ofn.lpstrTitle = desc.Title.empty() ? nullptr : desc.Title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn))
        return false;
    path = file.c_str();
    return true;
}

bool TWin32Backend::BrowseFolderDialog(THandle owner, std::string_view title, std::string& path)
{
    std::string caption(title);
    char chosen[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = OwnerOf(owner);
    info.pszDisplayName = chosen;
    info.lpszTitle = caption.c_str();
    // File-system folders only, with a box to type a name into.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    LPITEMIDLIST folder = SHBrowseForFolderA(&info);
    if (folder == nullptr)
        return false;
    const bool ok = SHGetPathFromIDListA(folder, chosen) != FALSE;
    CoTaskMemFree(folder);
    if (!ok)
        return false;
    path = chosen;
    if (path.size() > 3 && path.back() == '\\') // a drive root keeps its backslash
        path.pop_back();
    return true;
}

void TWin32Backend::ShowMessageBox(THandle owner, std::string_view caption, std::string_view text)
{
    MessageBoxA(OwnerOf(owner), std::string(text).c_str(), std::string(caption).c_str(), MB_OK);
}

void TWin32Backend::ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text)
{
    // The wide call shows the text the same under every ANSI code page.
    MessageBoxW(OwnerOf(owner), WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK);
}

} // namespace ui
