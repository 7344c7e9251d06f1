// PasswordDialog: asks for the password of an encrypted entry in a modal dialog
// owned by the main window: Prompt above a masked entry, "Show password", OK and
// Cancel. OK sends the typed password (UTF-8 bytes) through onPassword, Cancel
// (or Escape) sends onCancel. The element keeps nothing of the password: it is
// overwritten once it has been sent.
#pragma once
#include "core/Points.h"
#include "elements/wvWindow.h"

#include <string>

class TWVPasswordDialog : public core::TElement {
public:
    // Settings
    std::string Title = "Password";
    std::string Prompt; // e.g. "Password for secret.txt in a.zip:"

    // owner: the window that owns the dialog (the main window), or nullptr.
    explicit TWVPasswordDialog(TWVWindow* owner = nullptr) : Owner(owner) {}

    // Points
    core::TEvent onPassword;
    core::TEvent onCancel;
    // Shows the dialog; a text value, when there is one, becomes the Prompt first.
    void doExecute(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};
