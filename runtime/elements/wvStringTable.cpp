// StringTable: columns from settings, rows from delimited texts.
#include "elements/wvStringTable.h"

#include "keel/StringList.h"

#include <algorithm>
#include <charconv>

std::vector<TTableColumn> ParseColumns(std::string_view columns)
{
    keel::TStringList lines;
    lines.SetText(columns);
    std::vector<TTableColumn> out;
    for (const std::string& line : lines.Vector()) {
        TTableColumn column;
        const size_t equals = line.find('=');
        column.Name = line.substr(0, equals);
        if (equals != std::string::npos && equals + 1 < line.size()) {
            int width = 0;
            const char* first = line.data() + equals + 1;
            const char* last = line.data() + line.size();
            auto [end, ec] = std::from_chars(first, last, width);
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
            cells.emplace_back(text.substr(start));
            return cells;
        }
        cells.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TWVStringTable::doText(core::TData& value, uint16_t)
{
    Shared = core::TakeRows(value);
    Added.clear();
    if (Realized())
        UseBackend().SetTableRows(Handle(), Shared, StrDelimiter);
}

void TWVStringTable::doAdd(core::TData& value, uint16_t)
{
    std::string scratch;
    Added.push_back(SplitCells(value.TextView(scratch), StrDelimiter));
    if (Realized())
        UseBackend().AddRow(Handle(), Added.back());
}

void TWVStringTable::doClear(core::TData&, uint16_t)
{
    Shared.reset();
    Added.clear();
    if (Realized())
        UseBackend().ClearRows(Handle());
}

int32_t TWVStringTable::RowCount() const
{
    return static_cast<int32_t>((Shared ? Shared->Count() : 0) + Added.size());
}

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
    return desc;
}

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
