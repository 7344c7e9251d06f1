// ListBox: items from rows or text, selection out.
#include "elements/wvListBox.h"

#include "elements/RowList.h"

// Shows rows that the list may share with their sender, and reports what the user picks. Items is
// what is shown, counted and read; Own is set only once the list has made rows itself. doText,
// doAdd and doClear change these and end in Show, which hands them to the window if there is one.
// Indices from the backend are checked against Count before a row is read.
void TWVListBox::doText(core::TData& value, uint16_t)
{
    Items = core::TakeRows(value);
    Own.reset();
    Show();
}

void TWVListBox::doAdd(core::TData& value, uint16_t)
{
    // Only the first add after doText or doClear copies; later ones find Own equal to Items and
    // append in place.
    if (!Own || Own != Items) {
        // rows shared with a sender are never changed: the list makes its own copy
        Own = std::make_shared<core::TTextRows>(Items->Text());
        Items = Own;
    }
    std::string scratch;
    Own->Append(value.TextView(scratch));
    Show();
}

void TWVListBox::doSelectRows(core::TData& value, uint16_t)
{
    if (Realized())
        UseBackend().SetSelection(Handle(), ParseRowList(value.ToText()));
}

void TWVListBox::doActivate(core::TData&, uint16_t)
{
    if (!Realized())
        return;
    const std::vector<int32_t> picked = UseBackend().GetSelection(Handle());
    if (!picked.empty() && picked.front() < Count())
        onActivate.SendInt(picked.front());
}

void TWVListBox::doDragFiles(core::TData& value, uint16_t)
{
    Dragged.Take(value);
}

std::vector<std::string> TWVListBox::DragOutFiles()
{
    if (Creating())
        return {};
    std::string picked;
    for (const int32_t item : UseBackend().GetSelection(Handle()))
        if (item >= 0 && item < Count()) {
            // With DataType 0, items 2 and 5 make the question "2\r\n5\r\n".
            picked += DataType == 1 ? std::string(Items->Row(static_cast<uint32_t>(item))) : std::to_string(item);
            picked += "\r\n";
        }
    // The receiver of onDragOut calls doDragFiles while Ask runs, and that answer is returned
    // here.
    return Dragged.Ask(onDragOut, picked);
}

void TWVListBox::doClear(core::TData&, uint16_t)
{
    // Empty rows, not a null pointer: Count reads through Items without a check.
    Items = std::make_shared<core::TTextRows>(std::string());
    Own.reset();
    Show();
}

ui::TControlDesc TWVListBox::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::ListBox;
    desc.MultiSelect = MultiSelect;
    desc.DragOut = DragOut;
    return desc;
}

ui::TControlEvents TWVListBox::Events()
{
    ui::TControlEvents events;
    events.Select = [this](int32_t item) { Selected(item); };
    events.Activate = [this](int32_t item) {
        if (!Creating() && item >= 0 && item < Count())
            onActivate.SendInt(item);
    };
    events.DragOut = [this] { return DragOutFiles(); };
    return events;
}

void TWVListBox::Show()
{
    if (Realized())
        UseBackend().SetListRows(Handle(), Items);
}

void TWVListBox::Selected(int32_t item)
{
    if (Creating())
        return;
    if (MultiSelect) // also when rows were only let go of
        onSelectRows.SendText(RowListText(UseBackend().GetSelection(Handle())));
    // Letting go of the last item can arrive with no valid index: onSelectRows has gone out by
    // then, onClick is not sent.
    if (item < 0 || item >= Count())
        return;
    if (DataType == 1)
        onClick.SendText(Items->Row(static_cast<uint32_t>(item)));
    else
        onClick.SendInt(item);
}
