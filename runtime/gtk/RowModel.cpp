// A GListModel over shared rows and rows added one by one, with item objects made
// on demand.
#include "gtk/RowModel.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <unordered_map>

namespace ui::gtk {

namespace {

struct TRows;

// One row as the views see it: its position, and the rows that know of it while
// it lives (nullptr once they forgot it).
struct QlnRow {
    GObject Parent;
    guint Index;
    TRows* Owner;
};
struct QlnRowClass {
    GObjectClass Parent;
};

struct TRows {
    core::TRows Shared; // the rows given at once; null when none
    bool Split = false;
    char Delimiter = '\t';
    // Rows added one by one, after the shared ones: Width cells each. A deque grows
    // by blocks: rows added one by one never move the cells held.
    std::deque<std::string> Added;
    size_t Width = 1;
    std::map<std::pair<guint, size_t>, std::string> Edited; // cells changed in place (UTF-8)
    // The item objects alive (a view holds them): a few hundred, whatever the rows.
    std::unordered_map<guint, QlnRow*> Items;
    guint Shown = 0; // rows the views know of

    size_t SharedCount() const { return Shared ? Shared->Count() : 0; }
    size_t Count() const { return SharedCount() + Added.size() / Width; }
    // Items alive are forgotten: a view that asks again gets a new one.
    void ForgetItems()
    {
        for (auto& [index, item] : Items)
            item->Owner = nullptr;
        Items.clear();
    }
};

void RowFinalize(GObject* object)
{
    auto* row = reinterpret_cast<QlnRow*>(object);
    if (row->Owner != nullptr)
        row->Owner->Items.erase(row->Index);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GType RowType()
{
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{sizeof(QlnRowClass),
                             nullptr,
                             nullptr,
                             [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = RowFinalize; },
                             nullptr,
                             nullptr,
                             sizeof(QlnRow),
                             0,
                             nullptr,
                             nullptr};
        type = g_type_register_static(G_TYPE_OBJECT, "QlnRow", &info, GTypeFlags(0));
    }
    return type;
}

struct QlnRows {
    GObject Parent;
    TRows* Rows;
};
struct QlnRowsClass {
    GObjectClass Parent;
};

TRows& RowsOf(gpointer model)
{
    return *static_cast<QlnRows*>(model)->Rows;
}

GType ItemType(GListModel*)
{
    return RowType();
}

guint ItemCount(GListModel* model)
{
    return RowsOf(model).Shown;
}

gpointer GetItem(GListModel* model, guint position)
{
    TRows& rows = RowsOf(model);
    if (position >= rows.Shown)
        return nullptr;
    if (auto it = rows.Items.find(position); it != rows.Items.end())
        return g_object_ref(it->second);
    auto* item = static_cast<QlnRow*>(g_object_new(RowType(), nullptr));
    item->Index = position;
    item->Owner = &rows;
    rows.Items.emplace(position, item);
    return item; // the caller's reference; the map holds none
}

void RowsFinalize(GObject* object)
{
    TRows* rows = static_cast<QlnRows*>(static_cast<gpointer>(object))->Rows;
    rows->ForgetItems();
    delete rows;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void ListModelInit(gpointer iface, gpointer)
{
    auto* list = static_cast<GListModelInterface*>(iface);
    list->get_item_type = ItemType;
    list->get_n_items = ItemCount;
    list->get_item = GetItem;
}

GType RowsType()
{
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{
            sizeof(QlnRowsClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = RowsFinalize; },
            nullptr,
            nullptr,
            sizeof(QlnRows),
            0,
            [](GTypeInstance* instance, gpointer) { reinterpret_cast<QlnRows*>(instance)->Rows = new TRows; },
            nullptr};
        type = g_type_register_static(G_TYPE_OBJECT, "QlnRows", &info, GTypeFlags(0));
        const GInterfaceInfo list{ListModelInit, nullptr, nullptr};
        g_type_add_interface_static(type, G_TYPE_LIST_MODEL, &list);
    }
    return type;
}

constexpr guint FlushIntervalMs = 100; // how often rows that pour in are announced
constexpr size_t FlushRows = 4096;     // the most rows announced at once while they pour in
constexpr guint ViewRows = 256;        // about the rows a view makes widgets for, and a few
constexpr size_t GrowRows = 32;        // rows announced at a time until a view has them
constexpr guint GrowIntervalMs = 20;   // and how often

} // namespace

TRowModel::TRowModel() : Model_(G_LIST_MODEL(g_object_new(RowsType(), nullptr)))
{
}

TRowModel::~TRowModel()
{
    if (Pending != 0)
        g_source_remove(Pending);
    g_object_unref(Model_);
}

guint TRowModel::RowOf(gpointer item)
{
    return static_cast<QlnRow*>(item)->Index;
}

void TRowModel::SetWidth(size_t width)
{
    TRows& rows = RowsOf(Model_);
    if (width == 0 || width == rows.Width)
        return;
    const size_t count = rows.Added.size() / rows.Width;
    std::deque<std::string> cells(count * width);
    for (size_t row = 0; row < count; ++row)
        for (size_t column = 0; column < std::min(width, rows.Width); ++column)
            cells[row * width + column] = std::move(rows.Added[row * rows.Width + column]);
    rows.Added = std::move(cells);
    rows.Width = width;
}

void TRowModel::SetRows(core::TRows shared, bool split, char delimiter)
{
    TRows& rows = RowsOf(Model_);
    const guint removed = rows.Shown;
    rows.Shared = std::move(shared);
    rows.Split = split;
    rows.Delimiter = delimiter;
    rows.Added.clear();
    rows.Edited.clear();
    // A view makes widgets for the rows in sight as they are announced, which costs
    // time per row (a table's first 200 rows: 80 ms): as for rows added one by one,
    // the first few dozen go at once, more from the loop; the rest at once when a
    // view has its widgets, which costs nothing per row, however many there are.
    // Rows that replace rows (a sort, a find) keep the item objects of the
    // positions they take: a view finds its widget for an item it knows again and
    // keeps it, and the caller fills the bound cells anew (RowsReplaced). So a view
    // that had its widgets gets every row at once.
    const size_t count = rows.Count();
    rows.Shown = static_cast<guint>(std::min(count, removed >= ViewRows ? count : std::max<size_t>(GrowRows, removed)));
    guint alive = 0; // the positions up to the last item alive
    for (auto it = rows.Items.begin(); it != rows.Items.end();) {
        if (it->first < rows.Shown) {
            alive = std::max(alive, it->first + 1);
            ++it;
            continue;
        }
        it->second->Owner = nullptr;
        it = rows.Items.erase(it);
    }
    // The positions whose items stay are not announced as changed at all: a view
    // that sees an item it tracks (its anchor, its focus) go looks for it among
    // every row added, asking for each one's item.
    const guint kept = std::min({removed, rows.Shown, alive});
    if (removed != kept || rows.Shown != kept)
        g_list_model_items_changed(Model_, kept, removed - kept, rows.Shown - kept);
    if (count > rows.Shown)
        ScheduleFlush();
}

void TRowModel::Append(std::vector<std::string> row)
{
    TRows& rows = RowsOf(Model_);
    row.resize(rows.Width);
    rows.Added.insert(rows.Added.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    // Each announcement of new rows makes the views lay out again, so while rows
    // pour in they are announced a few times a second, not per burst. The first row
    // shows at once. A view makes widgets for up to about 200 rows, which costs
    // time per row: until it has them, rows are announced a few dozen at a time.
    // After that no more than FlushRows wait.
    if (rows.Shown == 0 || (rows.Shown >= ViewRows && rows.Count() - rows.Shown >= FlushRows)) {
        Flush(rows.Count());
        return;
    }
    ScheduleFlush();
}

void TRowModel::ScheduleFlush()
{
    if (Pending != 0)
        return;
    const bool growing = RowsOf(Model_).Shown < ViewRows;
    Pending = g_timeout_add_full(
        G_PRIORITY_HIGH_IDLE, growing ? GrowIntervalMs : FlushIntervalMs,
        [](gpointer self) -> gboolean {
            auto* model = static_cast<TRowModel*>(self);
            model->Pending = 0;
            TRows& rows = RowsOf(model->Model_);
            model->Flush(rows.Shown < ViewRows ? GrowRows : rows.Count());
            if (rows.Count() > rows.Shown)
                model->ScheduleFlush();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void TRowModel::Flush(size_t most)
{
    TRows& rows = RowsOf(Model_);
    const guint shown = rows.Shown;
    const guint total = static_cast<guint>(std::min(rows.Count(), shown + most));
    if (total <= shown)
        return;
    rows.Shown = total;
    g_list_model_items_changed(Model_, shown, 0, total - shown);
}

void TRowModel::Clear()
{
    SetRows(nullptr, false, '\t');
}

guint TRowModel::Count() const
{
    return RowsOf(Model_).Shown;
}

std::string_view TRowModel::Cell(guint row, size_t column) const
{
    const TRows& rows = RowsOf(Model_);
    if (row >= rows.Count() || column >= rows.Width)
        return {};
    if (!rows.Edited.empty())
        if (auto it = rows.Edited.find({row, column}); it != rows.Edited.end())
            return it->second;
    const size_t shared = rows.SharedCount();
    if (row < shared) {
        const std::string_view text = rows.Shared->Row(row);
        if (!rows.Split)
            return column == 0 ? text : std::string_view();
        return core::RowCell(text, column, rows.Delimiter);
    }
    return rows.Added[(row - shared) * rows.Width + column];
}

void TRowModel::SetCell(guint row, size_t column, std::string text)
{
    TRows& rows = RowsOf(Model_);
    if (row >= rows.Count() || column >= rows.Width)
        return;
    rows.Edited[{row, column}] = std::move(text);
}

bool TRowModel::Edited(guint row, size_t column) const
{
    const TRows& rows = RowsOf(Model_);
    return rows.Edited.contains({row, column});
}

void TRowModel::Redraw(guint row)
{
    TRows& rows = RowsOf(Model_);
    if (row >= rows.Shown)
        return;
    // a new item object makes the views bind the row again
    if (auto it = rows.Items.find(row); it != rows.Items.end()) {
        it->second->Owner = nullptr;
        rows.Items.erase(it);
    }
    g_list_model_items_changed(Model_, row, 1, 1);
}

} // namespace ui::gtk
