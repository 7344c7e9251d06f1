// ListBox: items from text, selection out.
#include "elements/wvListBox.h"

void TWVListBox::doText(core::TData& value, uint16_t)
{
    std::string scratch;
    List.SetText(value.TextView(scratch));
    Show();
}

void TWVListBox::doAdd(core::TData& value, uint16_t)
{
    List.Add(value.ToText());
    Show();
}

void TWVListBox::doClear(core::TData&, uint16_t)
{
    List.Clear();
    Show();
}

ui::TControlDesc TWVListBox::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::ListBox;
    return desc;
}

ui::TControlEvents TWVListBox::Events()
{
    ui::TControlEvents events;
    events.Select = [this](int32_t item) { Selected(item); };
    return events;
}

void TWVListBox::Show()
{
    if (Realized())
        UseBackend().SetListItems(Handle(), List.Vector());
}

void TWVListBox::Selected(int32_t item)
{
    if (Creating() || item < 0 || item >= List.Count())
        return;
    if (DataType == 1)
        onClick.SendText(List[item]);
    else
        onClick.SendInt(item);
}
