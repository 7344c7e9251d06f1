// ListBox: items from text, selection out.
#include "elements/wvListBox.h"

void TWVListBox::doText(core::TData& value, uint16_t)
{
    List.Assign(value.TakeText());
    Show();
}

void TWVListBox::doAdd(core::TData& value, uint16_t)
{
    std::string scratch;
    List.Append(value.TextView(scratch));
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
    if (!Realized())
        return;
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(List.Count()));
    for (int32_t i = 0; i < List.Count(); ++i)
        items.emplace_back(List[i]);
    UseBackend().SetListItems(Handle(), std::move(items));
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
