// Edit: text in, text out, changes reported.
#include "elements/wvEdit.h"

void TWVEdit::doText(core::TData& value, uint16_t)
{
    std::string text = value.ToText();
    if (!Realized()) {
        Text = std::move(text);
        onChange.SendText(Text);
        return;
    }
    UseBackend().SetText(Handle(), text); // the control reports the change (Changed)
}

ui::TControlDesc TWVEdit::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::Edit;
    desc.Text = Text;
    desc.ReadOnly = ReadOnly == 0;
    desc.FindBox = FindBox;
    return desc;
}

ui::TControlEvents TWVEdit::Events()
{
    ui::TControlEvents events;
    events.Change = [this] { Changed(); };
    events.Escape = [this] { onEscape.SendInt(1); };
    return events;
}

void TWVEdit::Changed()
{
    if (Creating())
        return; // the box reporting its first text, which Text holds already
    Text = UseBackend().GetText(Handle());
    onChange.SendText(Text);
}
