// The password dialog, built in code: an empty dialog template (no resource
// script) whose controls are made when it starts: the prompt, an ES_PASSWORD edit,
// a "Show password" check box that switches the edit's password character off and
// on, OK (the default button: Enter) and Cancel (Escape, through the dialog
// manager). The typed text is read once, on OK, and wiped from the edit and from
// every buffer of ours before the dialog ends.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

namespace ui {

namespace {

constexpr int PromptId = 100;
constexpr int EntryId = 101;
constexpr int ShowId = 102;

struct TPasswordRun {
    const TPasswordDialogDesc* Desc = nullptr;
    std::wstring Typed;
    wchar_t Dot = L'*'; // the edit's own password character, read when it is made
};

void Wipe(std::wstring& text)
{
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* run = reinterpret_cast<TPasswordRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<TPasswordRun*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, WideText(run->Desc->Title).c_str());
        DialogChild(dialog, L"STATIC", WideText(run->Desc->Prompt), SS_LEFT | SS_NOPREFIX, PromptId, {7, 7, 213, 27});
        HWND entry = DialogChild(dialog, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, EntryId,
                                 {7, 29, 213, 43}, WS_EX_CLIENTEDGE);
        if (const auto dot = static_cast<wchar_t>(SendMessageW(entry, EM_GETPASSWORDCHAR, 0, 0)); dot != 0)
            run->Dot = dot;
        DialogChild(dialog, L"BUTTON", L"&Show password", WS_TABSTOP | BS_AUTOCHECKBOX, ShowId, {7, 48, 213, 60});
        DialogChild(dialog, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {107, 66, 157, 80});
        DialogChild(dialog, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {163, 66, 213, 80});
        SetFocus(entry);
        return FALSE; // the focus is set
    }
    case WM_COMMAND: {
        HWND entry = GetDlgItem(dialog, EntryId);
        switch (LOWORD(wParam)) {
        case ShowId:
            if (HIWORD(wParam) == BN_CLICKED) {
                const bool shown = IsDlgButtonChecked(dialog, ShowId) == BST_CHECKED;
                SendMessageW(entry, EM_SETPASSWORDCHAR, shown ? 0 : run->Dot, 0);
                InvalidateRect(entry, nullptr, TRUE);
            }
            return TRUE;
        case IDOK:
            run->Typed.assign(static_cast<size_t>(GetWindowTextLengthW(entry)) + 1, L'\0');
            run->Typed.resize(
                static_cast<size_t>(GetWindowTextW(entry, run->Typed.data(), static_cast<int>(run->Typed.size()))));
            [[fallthrough]];
        case IDCANCEL:
            SetWindowTextW(entry, L""); // the edit frees its copy
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

bool TWin32Backend::PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password)
{
    TPasswordRun run;
    run.Desc = &desc;
    const std::vector<WORD> dialog = EmptyDialogTemplate(220, 87);
    const INT_PTR answer = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
        owner == nullptr ? nullptr : GetAncestor(owner->Hwnd, GA_ROOT), PasswordProc, reinterpret_cast<LPARAM>(&run));
    const bool confirmed = answer == IDOK;
    if (confirmed)
        password = Utf8(run.Typed);
    Wipe(run.Typed);
    return confirmed;
}

} // namespace ui
