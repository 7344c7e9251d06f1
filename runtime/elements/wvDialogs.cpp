// The open-file and folder dialogs.
#include "elements/wvDialogs.h"

#include "keel/StringList.h"

#include <cassert>

namespace {
ui::TBackend& UseBackend()
{
    assert(ui::Backend() != nullptr && "install a backend before dialogs are used");
    return *ui::Backend();
}

// Climbs from the owning window to the one without a parent. Without an owner the handle is null,
// and the dialog opens unowned.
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
    // The path goes in as the start folder, pulled anew for each request, and comes back as the
    // chosen one.
    std::string path = StartDir.Read(none);
    if (UseBackend().BrowseFolderDialog(OwnerHandle(Owner), Title, path)) {
        // The folder goes out before the request's value, so receivers of onBrowse hold it by the
        // time onConfirm sets the work going.
        onBrowse.SendText(path);
        onConfirm.Send(value);
    } else {
        onCancel.Send();
    }
}

void TWVShellOpen::doOpen(core::TData& value, uint16_t)
{
    const std::string path = value.ToText();
    // No path, no attempt and no message box.
    if (path.empty())
        return;
    std::string error;
    if (!UseBackend().OpenWithDefaultApp(OwnerHandle(Owner), path, error))
        UseBackend().ShowMessageBox(OwnerHandle(Owner), "Open",
                                    "\"" + path + "\" could not be opened: " + error +
                                        ". Extract it and open it from the folder instead.");
}

void TWVAsk::doAsk(core::TData& value, uint16_t)
{
    keel::TStringList lines;
    lines.SetText(Answers);
    // One list serves both the buttons and the lookup below, so the index that comes back names
    // the line the user saw.
    const std::vector<std::string> answers = lines.Vector();
    const int chosen = UseBackend().AskDialog(OwnerHandle(Owner), Caption, value.ToText(), answers);
    // An index outside the list means no answer: of three, 0 to 2 are sent, -1 is not.
    if (chosen >= 0 && static_cast<size_t>(chosen) < answers.size())
        onAnswer.SendText(answers[static_cast<size_t>(chosen)]);
}

void TWVMessage::doShow(core::TData& value, uint16_t)
{
    const std::string text = value.ToText();
    if (!text.empty())
        UseBackend().ShowMessageBox(OwnerHandle(Owner), Caption, text);
}
