// StatusBar: one text.
#include "elements/wvStatusBar.h"

#include "keel/StringList.h"

// Keeps the text and the note apart and joins them in Shown, so either can change without losing
// the other. Changes made before the control exists reach it through Desc.
void TWVStatusBar::doText(core::TData& value, uint16_t)
{
    Show(value.ToText());
}

void TWVStatusBar::doText2(core::TData& value, uint16_t)
{
    keel::TStringList lines;
    lines.SetText(value.ToText());
    // An empty value may yield no lines, and lines[0] would then not exist.
    Show(lines.Count() > 0 ? lines[0] : std::string());
}

void TWVStatusBar::doNote(core::TData& value, uint16_t)
{
    Note = value.ToText();
    if (Realized())
        UseBackend().SetText(Handle(), Shown());
}

std::string TWVStatusBar::Shown() const
{
    return Note.empty() ? Text : Note + "   |   " + Text;
}

void TWVStatusBar::Show(std::string text)
{
    Text = std::move(text);
    if (Realized())
        UseBackend().SetText(Handle(), Shown());
}

ui::TControlDesc TWVStatusBar::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::StatusBar;
    desc.Text = Shown();
    desc.SizeGrip = SizeGrip;
    return desc;
}
