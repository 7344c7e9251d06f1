// The open-file and folder dialogs.
#include "elements/wvDialogs.h"

#include <cassert>

namespace {
ui::TBackend& UseBackend()
{
    assert(ui::Backend() != nullptr && "install a backend before dialogs are used");
    return *ui::Backend();
}

ui::THandle OwnerHandle(TWVWindow* owner)
{
    while (owner != nullptr && owner->ParentWindow() != nullptr)
        owner = owner->ParentWindow(); // dialogs belong to the top window
    return owner != nullptr ? owner->Handle() : nullptr;
}
} // namespace

void TWVODialog::doExecute(core::TData&, uint16_t)
{
    // Each time the dialog starts from the settings again.
    const ui::TOpenDialogDesc desc{Filter, Title, InitialDir, FileName};
    std::string path;
    if (UseBackend().OpenFileDialog(OwnerHandle(Owner), desc, path))
        onExecute.SendText(path);
}

void TWVBrowse::doBrowse(core::TData& value, uint16_t)
{
    core::TData none;
    std::string path = StartDir.Read(none);
    if (UseBackend().BrowseFolderDialog(OwnerHandle(Owner), Title, path)) {
        onBrowse.SendText(path);
        onConfirm.Send(value);
    } else {
        onCancel.Send();
    }
}

void TWVMessage::doShow(core::TData& value, uint16_t)
{
    const std::string text = value.ToText();
    if (!text.empty())
        UseBackend().ShowMessageBox(OwnerHandle(Owner), Caption, text);
}
