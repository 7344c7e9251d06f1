// The password dialog element.
#include "elements/wvPasswordDialog.h"

#include <cassert>

void TWVPasswordDialog::doExecute(core::TData& value, uint16_t)
{
    // a text sent with the request is the question to show
    if (value.Kind == core::TDataKind::Text && !value.Str.empty())
        Prompt = value.Str;
    assert(ui::Backend() != nullptr && "install a backend before dialogs are used");
    TWVWindow* top = Owner;
    while (top != nullptr && top->ParentWindow() != nullptr)
        top = top->ParentWindow(); // dialogs belong to the top window
    std::string password;
    const bool confirmed = ui::Backend()->PasswordDialog(top != nullptr ? top->Handle() : nullptr,
                                                         ui::TPasswordDialogDesc{Title, Prompt}, password);
    if (confirmed) {
        onPassword.SendText(password);
        ui::ForgetSecret(password);
    } else {
        onCancel.Send();
    }
}
