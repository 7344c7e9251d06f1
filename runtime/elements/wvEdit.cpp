// Edit: text in, text out, changes reported.
#include "elements/wvEdit.h"

// Keeps Text and the box's content the same, whichever side changes. Before the window exists,
// doText stores and reports the text itself; afterwards it only sets the control, whose change
// event leads to Changed, which reads the text back and sends onChange. Typing takes that same
// path, so doText must not send a second time.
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
    events.Escape = [this] { EndFind(); };
    return events;
}

void TWVEdit::doShowFind(core::TData&, uint16_t)
{
    core::TData on = core::TData::FromInt(1);
    doVisible(on, 0);
    doFocus(on, 0);
}

void TWVEdit::EndFind()
{
    if (Creating())
        return;
    // Emptied through doText so that onChange tells receivers too; onEscape comes last, when the
    // box is hidden.
    core::TData empty = core::TData::FromText("");
    doText(empty, 0);
    core::TData off = core::TData::FromInt(0);
    doVisible(off, 0);
    onEscape.SendInt(1);
}

void TWVEdit::Changed()
{
    if (Creating())
        return; // the box reporting its first text, which Text holds already
    Text = UseBackend().GetText(Handle());
    onChange.SendText(Text);
}
