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

ui::TControlDesc TWVMemo::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::Memo;
    desc.Text = Text;
    desc.ScrollBars = ScrollBars;
    desc.ReadOnly = ReadOnly;
    return desc;
}
