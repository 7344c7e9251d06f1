// A GListModel over a vector of text rows, with item objects made on demand.
#include "gtk/RowModel.h"

#include <algorithm>
#include <deque>
#include <iterator>

namespace ui::gtk {

namespace {

// One row as the views see it: just its position.
struct QlnRow {
    GObject Parent;
    guint Index;
};
struct QlnRowClass {
    GObjectClass Parent;
};

GType RowType()
{
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{sizeof(QlnRowClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                             sizeof(QlnRow),      0,       nullptr, nullptr};
        type = g_type_register_static(G_TYPE_OBJECT, "QlnRow", &info, GTypeFlags(0));
    }
    return type;
}

struct TRows {
    // Row after row, Width cells each. A deque grows by blocks: 65,000 rows added
    // one by one never move the cells held.
    std::deque<std::string> Cells;
    size_t Width = 1;
    std::vector<GObject*> Items; // made when asked for, one per shown row
    guint Shown = 0;             // rows the views know of
};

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

size_t RowCount(const TRows& rows)
{
    return rows.Cells.size() / rows.Width;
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
    GObject*& item = rows.Items[position];
    if (item == nullptr) {
        item = G_OBJECT(g_object_new(RowType(), nullptr));
        reinterpret_cast<QlnRow*>(item)->Index = position;
    }
    return g_object_ref(item);
}

void DropItems(TRows& rows, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < rows.Items.size(); ++i)
        if (rows.Items[i] != nullptr) {
            g_object_unref(rows.Items[i]);
            rows.Items[i] = nullptr;
        }
}

void RowsFinalize(GObject* object)
{
    TRows* rows = static_cast<QlnRows*>(static_cast<gpointer>(object))->Rows;
    DropItems(*rows, 0, rows->Items.size());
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

const std::string Empty;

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
    std::deque<std::string> cells(RowCount(rows) * width);
    for (size_t row = 0; row < RowCount(rows); ++row)
        for (size_t column = 0; column < std::min(width, rows.Width); ++column)
            cells[row * width + column] = std::move(rows.Cells[row * rows.Width + column]);
    rows.Cells = std::move(cells);
    rows.Width = width;
}

void TRowModel::Replace(std::vector<std::string> cells)
{
    TRows& rows = RowsOf(Model_);
    const guint removed = rows.Shown;
    DropItems(rows, 0, rows.Items.size());
    rows.Cells.assign(std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    rows.Cells.resize(RowCount(rows) * rows.Width); // a last row cut short is dropped
    rows.Shown = static_cast<guint>(RowCount(rows));
    rows.Items.assign(rows.Shown, nullptr);
    if (removed != 0 || rows.Shown != 0)
        g_list_model_items_changed(Model_, 0, removed, rows.Shown);
}

void TRowModel::Append(std::vector<std::string> row)
{
    TRows& rows = RowsOf(Model_);
    row.resize(rows.Width);
    rows.Cells.insert(rows.Cells.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    // Each announcement of new rows makes the views lay out again, so while rows
    // pour in they are announced a few times a second, not per burst. The first row
    // shows at once. A view makes widgets for up to about 200 rows, which costs
    // time per row: until it has them, rows are announced a few dozen at a time.
    // After that no more than FlushRows wait.
    if (rows.Shown == 0 || (rows.Shown >= ViewRows && RowCount(rows) - rows.Shown >= FlushRows)) {
        Flush(RowCount(rows));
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
            model->Flush(rows.Shown < ViewRows ? GrowRows : RowCount(rows));
            if (RowCount(rows) > rows.Shown)
                model->ScheduleFlush();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void TRowModel::Flush(size_t most)
{
    TRows& rows = RowsOf(Model_);
    const guint shown = rows.Shown;
    const guint total = static_cast<guint>(std::min(RowCount(rows), shown + most));
    if (total <= shown)
        return;
    rows.Shown = total;
    rows.Items.resize(total, nullptr);
    g_list_model_items_changed(Model_, shown, 0, total - shown);
}

void TRowModel::Clear()
{
    Replace({});
}

guint TRowModel::Count() const
{
    return RowsOf(Model_).Shown;
}

const std::string& TRowModel::Cell(guint row, size_t column) const
{
    const TRows& rows = RowsOf(Model_);
    if (row >= RowCount(rows) || column >= rows.Width)
        return Empty;
    return rows.Cells[row * rows.Width + column];
}

void TRowModel::SetCell(guint row, size_t column, std::string text)
{
    TRows& rows = RowsOf(Model_);
    if (row >= RowCount(rows) || column >= rows.Width)
        return;
    rows.Cells[row * rows.Width + column] = std::move(text);
}

void TRowModel::Redraw(guint row)
{
    TRows& rows = RowsOf(Model_);
    if (row >= rows.Shown)
        return;
    DropItems(rows, row, row + 1); // a new item object makes the views bind the row again
    g_list_model_items_changed(Model_, row, 1, 1);
}

} // namespace ui::gtk
