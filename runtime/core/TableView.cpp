// The sorted, found and folder views of a listing.
#include "core/TableView.h"

#include "core/Digits.h"
#include "core/NamePattern.h"
#include "core/NaturalOrder.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace core {

namespace {

// A view's rows: listing rows by number, and rows of its own (the ".." and folder
// rows), marked by the top bit.
class TIndexRows final : public TRowList {
public:
    static constexpr uint32_t OwnBit = 0x80000000u;

    TIndexRows(TRows base, std::vector<uint32_t> ids, std::vector<std::string> own)
        : Base(std::move(base)), Ids(std::move(ids)), Own(std::move(own))
    {
    }
    uint32_t Count() const override { return static_cast<uint32_t>(Ids.size()); }
    std::string_view Row(uint32_t index) const override
    {
        const uint32_t id = Ids[index];
        return (id & OwnBit) != 0 ? std::string_view(Own[id & ~OwnBit]) : Base->Row(id);
    }
    bool Key(uint32_t index, size_t column, int64_t& key) const override
    {
        const uint32_t id = Ids[index];
        return (id & OwnBit) == 0 && Base->Key(id, column, key);
    }
    std::optional<uint32_t> ListingRow(uint32_t index) const
    {
        const uint32_t id = Ids[index];
        return (id & OwnBit) != 0 ? std::nullopt : std::optional<uint32_t>(id);
    }

private:
    TRows Base;
    std::vector<uint32_t> Ids;
    std::vector<std::string> Own;
};

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Which names the find text picks: a pattern when it holds pattern letters, else
// the names that hold the text, ASCII letters in either case.
class TFindMatcher {
public:
    explicit TFindMatcher(std::string_view text)
    {
        if (HasPatternLetters(text))
            Pattern.emplace(text, true);
        else
            std::transform(text.begin(), text.end(), std::back_inserter(Needle), Folded);
    }
    bool Picks(std::string_view name)
    {
        if (Pattern)
            return Pattern->MatchesNameOrFolder(name);
        return std::search(name.begin(), name.end(), Needle.begin(), Needle.end(),
                           [](char a, char b) { return Folded(a) == b; }) != name.end();
    }

private:
    std::optional<TPattern> Pattern;
    std::string Needle;
};

} // namespace

void TTableView::SetRows(TRows rows)
{
    AllRows = std::move(rows);
    Current.clear();
    Sort();
    Rebuild();
}

void TTableView::SortBy(size_t column)
{
    SortBy(column, Sorted == column && !Reversed);
}

void TTableView::SortBy(size_t column, bool descending)
{
    Sorted = column;
    Reversed = descending;
    Sort();
    Rebuild();
}

void TTableView::SetFind(std::string_view text)
{
    if (text == FindText)
        return;
    FindText = text;
    Rebuild();
}

void TTableView::SetFolders(bool on)
{
    FolderView = on;
    Current.clear();
    Rebuild();
}

bool TTableView::Open(uint32_t row)
{
    if (!FolderView || !View || row >= View->Count() || ListingRow(row))
        return false;
    const std::string_view name = Name(row);
    if (name == "..")
        return Up();
    Current = name;
    Rebuild();
    return true;
}

bool TTableView::Up()
{
    if (!FolderView || Current.empty())
        return false;
    Current.pop_back();
    const size_t slash = Current.rfind(Separator);
    Current.resize(slash == std::string::npos ? 0 : slash + 1);
    Rebuild();
    return true;
}

std::optional<uint32_t> TTableView::ListingRow(uint32_t row) const
{
    if (!View || row >= View->Count())
        return std::nullopt;
    if (View == AllRows)
        return row;
    return static_cast<const TIndexRows&>(*View).ListingRow(row);
}

std::string_view TTableView::Name(uint32_t row) const
{
    return RowCell(View->Row(row), NameColumn, Delimiter);
}

std::string TTableView::Summary() const
{
    if (!FolderView && FindText.empty())
        return {};
    std::string text;
    if (FolderView) {
        // shown with '/' whatever the listing's separator: the archive's own notation
        text = "Folder ";
        text += Current.empty() ? "/" : Current;
        std::replace(text.begin(), text.end(), Separator, '/');
        text += "   ";
    }
    text += GroupDigits(std::to_string(Entries), ' ');
    text += " of ";
    text += GroupDigits(std::to_string(TotalEntries()), ' ');
    text += " entries";
    return text;
}

// Orders every row by the sort column once; the find and the folders then pick from
// that order, so typing in the find box never sorts again.
void TTableView::Sort()
{
    Order.clear();
    if (!AllRows || !Sorted)
        return;
    const uint32_t count = AllRows->Count();
    const size_t column = *Sorted;
    struct TItem {
        int64_t Key = 0;
        std::string_view Text;
        bool Keyed = false;
    };
    std::vector<TItem> items(count);
    for (uint32_t k = 0; k < count; ++k) {
        TItem& item = items[k];
        item.Keyed = AllRows->Key(k, column, item.Key);
        if (!item.Keyed)
            item.Text = RowCell(AllRows->Row(k), column, Delimiter);
    }
    // negative, zero or positive as a comes before, with or after b, ascending
    auto compare = [&items](uint32_t a, uint32_t b) {
        const TItem& x = items[a];
        const TItem& y = items[b];
        if (x.Keyed != y.Keyed)
            return x.Keyed ? -1 : 1;
        if (x.Keyed)
            return x.Key < y.Key ? -1 : x.Key > y.Key ? 1 : 0;
        return CompareNatural(x.Text, y.Text);
    };
    Order.resize(count);
    std::iota(Order.begin(), Order.end(), 0u);
    // rows that compare equal keep the listing's order, in either direction
    const bool reversed = Reversed;
    std::sort(Order.begin(), Order.end(), [&](uint32_t a, uint32_t b) {
        const int c = compare(a, b);
        return c != 0 ? (reversed ? c > 0 : c < 0) : a < b;
    });
}

void TTableView::Rebuild()
{
    Entries = 0;
    if (!AllRows) {
        View.reset();
        return;
    }
    const uint32_t count = AllRows->Count();
    if (!FolderView && FindText.empty() && Order.empty()) {
        View = AllRows; // everything as listed: the listing's own rows
        Entries = count;
        return;
    }
    auto nameOf = [this](uint32_t k) { return RowCell(AllRows->Row(k), NameColumn, Delimiter); };
    auto rowAt = [this](uint32_t k) { return Order.empty() ? k : Order[k]; };
    const std::string emptyCells(NameColumn, Delimiter);

    std::vector<uint32_t> ids;
    std::vector<std::string> own;
    std::optional<TFindMatcher> find;
    if (!FindText.empty())
        find.emplace(FindText);
    if (FolderView && !Current.empty()) {
        own.push_back(emptyCells + "..");
        ids.push_back(TIndexRows::OwnBit);
    }

    std::vector<std::string_view> folders;
    std::unordered_set<std::string_view> seen;
    std::vector<uint32_t> files;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t row = rowAt(k);
        const std::string_view name = nameOf(row);
        if (FolderView && !name.starts_with(Current))
            continue;
        if (find) {
            // finding searches the whole folder below, flat: a match deep down shows
            if (find->Picks(name))
                files.push_back(row);
            continue;
        }
        if (!FolderView) {
            files.push_back(row);
            continue;
        }
        const std::string_view rest = name.substr(Current.size());
        const size_t slash = rest.find(Separator);
        if (slash == std::string_view::npos)
            files.push_back(row);
        else if (const std::string_view folder = rest.substr(0, slash + 1); seen.insert(folder).second)
            folders.push_back(folder);
    }
    // folders come first, by name; against the name order when the names are sorted down
    const bool down = Sorted == NameColumn && Reversed;
    std::sort(folders.begin(), folders.end(),
              [down](std::string_view a, std::string_view b) { return down ? NaturalLess(b, a) : NaturalLess(a, b); });
    for (const std::string_view folder : folders) {
        ids.push_back(TIndexRows::OwnBit | static_cast<uint32_t>(own.size()));
        own.push_back(emptyCells + Current + std::string(folder));
    }
    Entries = static_cast<uint32_t>(files.size());
    ids.insert(ids.end(), files.begin(), files.end());
    View = std::make_shared<TIndexRows>(AllRows, std::move(ids), std::move(own));
}

} // namespace core
