// StatusBar: one text.
#include "elements/wvStatusBar.h"

#include "keel/StringList.h"

void TWVStatusBar::doText(core::TData& value, uint16_t)
{
    Show(value.ToText());
}

void TWVStatusBar::doText2(core::TData& value, uint16_t)
{
    keel::TStringList lines;
    lines.SetText(value.ToText());
    Show(lines.Count() > 0 ? lines[0] : std::string());
}

void TWVStatusBar::Show(std::string text)
{
    Text = std::move(text);
    if (Realized())
        UseBackend().SetText(Handle(), Text);
}

ui::TControlSpec TWVStatusBar::Spec() const
{
    ui::TControlSpec spec;
    spec.Kind = ui::TControlKind::StatusBar;
    spec.Text = Text;
    spec.SizeGrip = SizeGrip;
    return spec;
}
