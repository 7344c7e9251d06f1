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

// The folder dialog starts at the folder its caller names (a name that is no folder
// leaves it where it would start).
int CALLBACK StartFolder(HWND dialog, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED && start != 0)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

} // namespace

bool TWin32Backend::OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path)
{
    // "Description|pattern|..." becomes the dialog's NUL-separated pairs, ending in two NULs.
    std::wstring filter = WideText(desc.Filter);
    for (wchar_t& c : filter)
        if (c == L'|')
            c = L'\0';
    filter.append(2, L'\0');
    std::wstring file = WideText(desc.FileName);
    file.resize(std::max<size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring initialDir = WideText(desc.InitialDir);
    const std::wstring title = WideText(desc.Title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerOf(owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn))
        return false;
    path = Utf8(file.c_str());
    return true;
}

bool TWin32Backend::BrowseFolderDialog(THandle owner, std::string_view title, std::string& path)
{
    const std::wstring caption = WideText(title);
    const std::wstring start = WideText(path);
    wchar_t chosen[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = OwnerOf(owner);
    info.pszDisplayName = chosen;
    info.lpszTitle = caption.c_str();
    // File-system folders only, with a box to type a name into.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    info.lpfn = StartFolder;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST folder = SHBrowseForFolderW(&info);
    if (folder == nullptr)
        return false;
    const bool ok = SHGetPathFromIDListW(folder, chosen) != FALSE;
    CoTaskMemFree(folder);
    if (!ok)
        return false;
    path = Utf8(chosen);
    if (path.size() > 3 && path.back() == '\\') // a drive root keeps its backslash
        path.pop_back();
    return true;
}

void TWin32Backend::ShowMessageBox(THandle owner, std::string_view caption, std::string_view text)
{
    MessageBoxW(OwnerOf(owner), WideText(text).c_str(), WideText(caption).c_str(), MB_OK);
}

void TWin32Backend::ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text)
{
    ShowMessageBox(owner, caption, text); // every text is UTF-8 here
}

} // namespace ui
