// StringTable: columns from settings, rows from delimited texts.
#include "elements/wvStringTable.h"

#include "elements/RowList.h"
#include "keel/StringList.h"

#include <algorithm>
#include <charconv>

// Shows rows from two sources: Shared, which came as a whole, and Added, which came row by row and
// follows it. Without a name column the rows go straight to the control. When browsing, they pass
// through Viewed, and each change to the view ends in ShowView, which replaces Shared, refreshes
// the control and informs the followers. Row numbers from the control therefore index Shared
// first, then Added.
std::vector<TTableColumn> ParseColumns(std::string_view columns)
{
    keel::TStringList lines;
    lines.SetText(columns);
    std::vector<TTableColumn> out;
    for (const std::string& line : lines.Vector()) {
        TTableColumn column;
        const size_t equals = line.find('=');
        // Without "=" the position is npos and substr takes the whole line as the name.
        column.Name = line.substr(0, equals);
        if (equals != std::string::npos && equals + 1 < line.size()) {
            int width = 0;
            const char* first = line.data() + equals + 1;
            const char* last = line.data() + line.size();
            auto [end, ec] = std::from_chars(first, last, width);
            // The number must reach the end of the line: "Size=120" gives 120, "Size=3" gives 5,
            // and "Size=12px" keeps the default 80.
            if (ec == std::errc() && end == last)
                column.Width = std::max(width, 5);
        }
        out.push_back(std::move(column));
    }
    return out;
}

std::vector<std::string> SplitCells(std::string_view text, char delimiter)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            // The rest after the last delimiter is a cell even when empty, so the result has at
            // least one cell, also for an empty text.
            cells.emplace_back(text.substr(start));
            return cells;
        }
        cells.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TWVStringTable::doText(core::TData& value, uint16_t)
{
    // New rows replace both sources, so rows added singly go too.
    Added.clear();
    if (!Browsing()) {
        Shared = core::TakeRows(value);
        if (Realized())
            UseBackend().SetTableRows(Handle(), Shared, StrDelimiter);
        return;
    }
    // The settings are public fields that may have changed since the last text, so the view gets
    // them again before it gets the rows.
    Viewed.SetColumns(StrDelimiter, static_cast<size_t>(NameColumn), FolderSeparator);
    Viewed.SetRows(core::TakeRows(value));
    ShowView();
}

// Rows added one by one join the view's rows when the view is first changed: a
// table filled row by row sorts and finds as one given its rows at once.
void TWVStringTable::TakeAdded()
{
    if (Added.empty())
        return;
    // The view's full rows come first, not just those shown, so rows hidden by a search or folder
    // survive the rebuild.
    std::string text = Viewed.All() != nullptr ? Viewed.All()->Text() : std::string();
    for (const auto& cells : Added) {
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k > 0)
                text += StrDelimiter;
            text += cells[k];
        }
        text += "\r\n";
    }
    // The rows are now in the text; left here, they would be counted and shown twice.
    Added.clear();
    Viewed.SetColumns(StrDelimiter, static_cast<size_t>(NameColumn), FolderSeparator);
    Viewed.SetRows(std::make_shared<core::TTextRows>(std::move(text)));
}

// Brings the control and the followers in line with the view. Shared must be replaced first, as
// the control, the name column and later row lookups work on it.
void TWVStringTable::ShowView()
{
    Shared = Viewed.Shown();
    if (Realized())
        UseBackend().SetTableRows(Handle(), Shared, StrDelimiter);
    if (Shared)
        onNames.Send(core::TData::FromRows(
            std::make_shared<core::TColumnRows>(Shared, static_cast<size_t>(NameColumn), StrDelimiter)));
    onViewStatus.SendText(Viewed.Summary());
}

void TWVStringTable::doSort(core::TData& value, uint16_t)
{
    const int64_t column = value.ToInt();
    // Checked before TakeAdded, so a refused column changes nothing. With three columns, 0 to 2
    // are accepted.
    if (!Browsing() || column < 0 || column >= static_cast<int64_t>(ParseColumns(Columns).size()))
        return;
    TakeAdded();
    Viewed.SortBy(static_cast<size_t>(column));
    ShowView();
}

void TWVStringTable::doFind(core::TData& value, uint16_t)
{
    if (!Browsing())
        return;
    const std::string text = value.ToText();
    // The same text again would give the same rows, so the control and the followers are left
    // alone.
    if (text == Viewed.Find())
        return;
    TakeAdded();
    Viewed.SetFind(text);
    ShowView();
}

void TWVStringTable::doFolders(core::TData& value, uint16_t)
{
    if (!Browsing())
        return;
    (void)value;
    TakeAdded();
    Viewed.SetFolders(!Viewed.Folders());
    ShowView();
}

void TWVStringTable::doUp(core::TData&, uint16_t)
{
    if (Browsing() && Viewed.Up())
        ShowView();
}

void TWVStringTable::doOpenRow(core::TData& value, uint16_t)
{
    const int64_t row = value.ToInt();
    // Tested as 64 bits, since a larger number could turn into a valid row when narrowed.
    if (row >= 0 && row <= INT32_MAX)
        Open(static_cast<int32_t>(row));
}

void TWVStringTable::doOpen(core::TData&, uint16_t)
{
    if (!Realized())
        return;
    const std::vector<int32_t> picked = UseBackend().GetSelection(Handle());
    if (!picked.empty())
        Open(picked.front());
}

void TWVStringTable::Open(int32_t row)
{
    // Only rows in Shared can be opened, because the view knows no others.
    if (!Browsing() || !Shared || row < 0 || static_cast<uint32_t>(row) >= Shared->Count())
        return;
    // True means that the view itself moved to another folder, so the rows are shown anew and no
    // entry is activated.
    if (Viewed.Open(static_cast<uint32_t>(row))) {
        ShowView();
        return;
    }
    if (Viewed.ListingRow(static_cast<uint32_t>(row)))
        onActivate.SendText(Viewed.Name(static_cast<uint32_t>(row)));
}

void TWVStringTable::doSelectRows(core::TData& value, uint16_t)
{
    if (Realized())
        UseBackend().SetSelection(Handle(), ParseRowList(value.ToText()));
}

void TWVStringTable::doPicked(core::TData&, uint16_t index)
{
    // The index picks from an array of three events, so anything above 2 must stop here.
    if (!Realized() || !Browsing() || index > 2)
        return;
    core::TEvent* const picks[] = {&onPicked1, &onPicked2, &onPicked3};
    picks[index]->SendText(PickedNames());
}

std::string TWVStringTable::PickedNames()
{
    std::string names;
    const std::vector<int32_t> picked = Shared ? UseBackend().GetSelection(Handle()) : std::vector<int32_t>();
    for (const int32_t row : picked) {
        // The selection may include rows of Added, which lie past Shared and have no name in the
        // view.
        if (row < 0 || static_cast<uint32_t>(row) >= Shared->Count())
            continue;
        const std::string_view name = Viewed.Name(static_cast<uint32_t>(row));
        // The ListingRow test tells the view's own ".." row from a listing entry that happens to
        // have that name.
        if (!Viewed.ListingRow(static_cast<uint32_t>(row)) && name == "..")
            continue; // the way up picks nothing
        names += name;
        names += "\r\n";
    }
    return names;
}

void TWVStringTable::doDragFiles(core::TData& value, uint16_t)
{
    Dragged.Take(value);
}

std::vector<std::string> TWVStringTable::DragOutFiles()
{
    if (Creating() || !Browsing())
        return {};
    // Ask puts the question through onDragOut, and the receiver's answer comes back through
    // doDragFiles into the same object.
    return Dragged.Ask(onDragOut, PickedNames());
}

void TWVStringTable::doAdd(core::TData& value, uint16_t)
{
    std::string scratch;
    // SplitCells copies the pieces, so the stored row does not depend on scratch or on the value.
    Added.push_back(SplitCells(value.TextView(scratch), StrDelimiter));
    if (Realized())
        UseBackend().AddRow(Handle(), Added.back());
}

void TWVStringTable::doClear(core::TData&, uint16_t)
{
    // The view holds its own rows; without this a later sort or search would bring the cleared
    // ones back.
    if (Browsing())
        Viewed.SetRows(nullptr);
    Shared.reset();
    Added.clear();
    if (Realized())
        UseBackend().ClearRows(Handle());
}

int32_t TWVStringTable::RowCount() const
{
    return static_cast<int32_t>((Shared ? Shared->Count() : 0) + Added.size());
}

// k must lie between 0 and RowCount() - 1; it is not checked. With 3 shared and 2 added rows, k =
// 4 gives Added[1].
std::vector<std::string> TWVStringTable::Row(int32_t k) const
{
    const auto row = static_cast<size_t>(k);
    const size_t shared = Shared ? Shared->Count() : 0;
    if (row < shared)
        return SplitCells(Shared->Row(static_cast<uint32_t>(row)), StrDelimiter);
    return Added[row - shared];
}

ui::TControlDesc TWVStringTable::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::StringTable;
    desc.RowEditing = RowEditing;
    desc.MultiSelect = MultiSelect;
    desc.HeaderClicks = Browsing();
    desc.DragOut = DragOut;
    return desc;
}

ui::TControlEvents TWVStringTable::Events()
{
    ui::TControlEvents events;
    // These handlers do nothing while the control is being created, so what creation itself sets
    // off is not taken for a user's action.
    events.ColumnClick = [this](int column) {
        if (Creating())
            return;
        core::TData value = core::TData::FromInt(column);
        doSort(value, 0);
    };
    events.Activate = [this](int32_t row) {
        if (!Creating())
            Open(row);
    };
    events.Select = [this](int32_t) {
        if (!Creating() && MultiSelect)
            onSelectRows.SendText(RowListText(UseBackend().GetSelection(Handle())));
    };
    events.DragOut = [this] { return DragOutFiles(); };
    return events;
}

// Gives the new control what arrived before it existed: columns first, then the shared rows and
// the added ones, in the order that Row counts them.
void TWVStringTable::AfterRealize()
{
    ui::TBackend& backend = UseBackend();
    for (const TTableColumn& column : ParseColumns(Columns))
        backend.AddColumn(Handle(), column.Name, column.Width);
    if (Shared)
        backend.SetTableRows(Handle(), Shared, StrDelimiter);
    for (const auto& row : Added)
        backend.AddRow(Handle(), row);
}
