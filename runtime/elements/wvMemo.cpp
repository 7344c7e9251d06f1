// Memo: whole-text replacement.
#include "elements/wvMemo.h"

void TWVMemo::doText(core::TData& value, uint16_t)
{
    std::string text = value.ToText();
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    Text = std::move(text);
    if (Realized())
        UseBackend().SetText(Handle(), Text);
}

ui::TControlSpec TWVMemo::Spec() const
{
    ui::TControlSpec spec;
    spec.Kind = ui::TControlKind::Memo;
    spec.Text = Text;
    spec.ScrollBars = ScrollBars;
    spec.ReadOnly = ReadOnly;
    return spec;
}
