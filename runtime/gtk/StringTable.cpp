// The table: a GtkColumnView over the row model, and its in-place row editing: a
// double-click or Enter puts one edit box over each cell of the selected row; Escape
// closes them unchanged; Enter or moving the focus elsewhere writes their texts into
// the cells. Only what the table shows changes.
#include "gtk/Native.h"
#include "gtk/RowModel.h"

namespace ui::gtk {

GtkWidget* NewScroller(GtkWidget* child);

struct TTableEdit {
    bool Enabled = false; // the table allows editing rows in place
    bool Active = false;
    guint Row = 0;
    std::vector<std::string> Texts;  // per column, UTF-8
    std::vector<GtkWidget*> Entries; // per column, while bound
    bool FocusPending = false;
    size_t Columns = 0;
    guint FocusCheck = 0; // idle source that looks where the focus went, 0 when none

    ~TTableEdit()
    {
        if (FocusCheck != 0)
            g_source_remove(FocusCheck);
    }
};

namespace {

// A cell as shown: the element's bytes made UTF-8 (a name's '\' as '/'), or the
// text typed into it.
std::string ShownCell(const TNativeControl& table, guint row, size_t column)
{
    const std::string_view cell = table.Rows->Cell(row, column);
    return table.Rows->Edited(row, column) ? std::string(cell) : ToUtf8Path(cell);
}

struct TColumn {
    TNativeControl* Table;
    size_t Index;
};

void EndEdit(TNativeControl& table, bool keep)
{
    TTableEdit& edit = *table.Edit;
    if (!edit.Active)
        return;
    edit.Active = false;
    if (keep)
        for (size_t column = 0; column < edit.Texts.size(); ++column)
            table.Rows->SetCell(edit.Row, column, edit.Texts[column]);
    table.Rows->Redraw(edit.Row);
}

bool EditHasFocus(TNativeControl& table)
{
    GtkRoot* root = gtk_widget_get_root(table.Inner);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    if (focus == nullptr)
        return false;
    for (GtkWidget* entry : table.Edit->Entries)
        if (entry != nullptr && (focus == entry || gtk_widget_is_ancestor(focus, entry)))
            return true;
    return false;
}

void BeginEdit(GtkColumnView*, guint position, gpointer data)
{
    auto& table = *static_cast<TNativeControl*>(data);
    TTableEdit& edit = *table.Edit;
    EndEdit(table, true);
    if (!edit.Enabled || position >= table.Rows->Count())
        return;
    edit.Active = true;
    edit.Row = position;
    edit.Texts.assign(edit.Columns, std::string());
    for (size_t column = 0; column < edit.Columns; ++column)
        edit.Texts[column] = ShownCell(table, position, column);
    edit.FocusPending = true;
    table.Rows->Redraw(position);
}

gboolean EditKey(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data)
{
    if (key != GDK_KEY_Escape)
        return FALSE;
    auto& table = *static_cast<TNativeControl*>(data);
    EndEdit(table, false);
    gtk_widget_grab_focus(table.Inner);
    return TRUE;
}

void EditLeft(GtkEventControllerFocus*, gpointer data)
{
    // The focus may be moving to the next box of the same row: look once it has moved.
    auto& table = *static_cast<TNativeControl*>(data);
    if (table.Edit->FocusCheck != 0)
        return;
    table.Edit->FocusCheck = g_idle_add(
        [](gpointer data) -> gboolean {
            auto& table = *static_cast<TNativeControl*>(data);
            table.Edit->FocusCheck = 0;
            if (table.Edit->Active && !EditHasFocus(table))
                EndEdit(table, true);
            return G_SOURCE_REMOVE;
        },
        data);
}

// The edit box of a cell, made the first time the cell shows an edited row: a
// view keeps a few hundred cells, and every widget costs time to make and to
// remove (with the accessibility bus, most of the time a find or sort takes). The
// cell's label and the edit box share a box from then on.
GtkWidget* AddCellEntry(GtkListItem* item, TColumn* column)
{
    GtkWidget* label = g_object_ref(gtk_list_item_get_child(item));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_list_item_set_child(item, box);
    gtk_box_append(GTK_BOX(box), label);
    g_object_unref(label);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_hexpand(entry, TRUE);
    gtk_box_append(GTK_BOX(box), entry);

    TNativeControl* table = column->Table;
    g_signal_connect_swapped(entry, "activate", G_CALLBACK(+[](TNativeControl* t) {
                                 EndEdit(*t, true);
                                 gtk_widget_grab_focus(t->Inner);
                             }),
                             table);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(EditKey), table);
    gtk_widget_add_controller(entry, keys);
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "leave", G_CALLBACK(EditLeft), table);
    gtk_widget_add_controller(entry, focus);
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer data) {
                         auto* c = static_cast<TColumn*>(data);
                         TTableEdit& edit = *c->Table->Edit;
                         if (edit.Active && c->Index < edit.Entries.size() &&
                             edit.Entries[c->Index] == GTK_WIDGET(editable))
                             edit.Texts[c->Index] = gtk_editable_get_text(editable);
                     }),
                     column);
    return entry;
}

void SetupCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer)
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(label, TRUE);
    // The tip is asked for when it is due, not set at each binding: setting a tip
    // asks the display where the pointer is, a round trip per cell drawn.
    gtk_widget_set_has_tooltip(label, TRUE);
    g_signal_connect(label, "query-tooltip",
                     G_CALLBACK(+[](GtkWidget* self, int, int, gboolean, GtkTooltip* tip, gpointer) -> gboolean {
                         const char* text = gtk_label_get_text(GTK_LABEL(self));
                         if (text == nullptr || *text == '\0')
                             return FALSE;
                         gtk_tooltip_set_text(tip, text);
                         return TRUE;
                     }),
                     nullptr);
    gtk_list_item_set_child(item, label);
}

GtkWidget* CellLabel(GtkListItem* item)
{
    GtkWidget* child = gtk_list_item_get_child(item);
    return GTK_IS_LABEL(child) ? child : gtk_widget_get_first_child(child);
}

// nullptr until the cell has been edited
GtkWidget* CellEntry(GtkListItem* item)
{
    GtkWidget* child = gtk_list_item_get_child(item);
    return GTK_IS_LABEL(child) ? nullptr : gtk_widget_get_last_child(child);
}

void BindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer data)
{
    auto* column = static_cast<TColumn*>(data);
    TNativeControl& table = *column->Table;
    TTableEdit& edit = *table.Edit;
    const guint row = TRowModel::RowOf(gtk_list_item_get_item(item));
    table.Bound[item] = column->Index;
    const std::string text = ShownCell(table, row, column->Index);
    GtkWidget* label = CellLabel(item);
    GtkWidget* entry = CellEntry(item);
    const bool editing = edit.Active && edit.Row == row;
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
    gtk_widget_set_visible(label, !editing);
    if (entry == nullptr && editing)
        entry = AddCellEntry(item, column);
    MarkRow(gtk_list_item_get_child(item), row);
    if (entry != nullptr)
        gtk_widget_set_visible(entry, editing);
    if (!editing)
        return;
    edit.Entries[column->Index] = entry;
    gtk_editable_set_text(GTK_EDITABLE(entry), edit.Texts[column->Index].c_str());
    if (column->Index == 0 && edit.FocusPending) {
        edit.FocusPending = false;
        g_idle_add(
            [](gpointer data) -> gboolean {
                GtkWidget* entry = static_cast<GtkWidget*>(data);
                if (gtk_widget_get_visible(entry))
                    gtk_widget_grab_focus(entry);
                g_object_unref(entry);
                return G_SOURCE_REMOVE;
            },
            g_object_ref(entry));
    }
}

void UnbindCell(GtkSignalListItemFactory*, GtkListItem* item, gpointer data)
{
    auto* column = static_cast<TColumn*>(data);
    column->Table->Bound.erase(item);
    TTableEdit& edit = *column->Table->Edit;
    GtkWidget* entry = CellEntry(item);
    if (entry != nullptr && column->Index < edit.Entries.size() && edit.Entries[column->Index] == entry)
        edit.Entries[column->Index] = nullptr;
}

} // namespace

} // namespace ui::gtk

namespace ui {
TNativeControl::TNativeControl() = default;
TNativeControl::~TNativeControl() = default;
} // namespace ui

namespace ui::gtk {

void MakeStringTable(TNativeControl& control, const TControlDesc& desc)
{
    control.Edit = std::make_unique<TTableEdit>();
    control.Edit->Enabled = desc.RowEditing;
    GtkSelectionModel* selection = NewRowSelection(control, desc);
    GtkWidget* view = gtk_column_view_new(selection);
    gtk_column_view_set_show_row_separators(GTK_COLUMN_VIEW(view), FALSE);
    gtk_column_view_set_show_column_separators(GTK_COLUMN_VIEW(view), TRUE);
    gtk_column_view_set_reorderable(GTK_COLUMN_VIEW(view), FALSE);
    g_signal_connect(view, "activate", G_CALLBACK(BeginEdit), &control);
    control.Inner = view;
    control.Outer = NewScroller(view);
}

namespace {

// Column widths are made for Windows' 8-point MS Sans Serif, whose digits are 6
// pixels wide. The theme's font is mostly wider: the columns widen alike, so that
// a date and time still fit their column.
double ColumnScale(GtkWidget* view)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(view, "0123456789");
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return std::max(1.0, width / 60.0);
}

} // namespace

void TableAddColumn(TNativeControl& table, std::string_view name, int width)
{
    auto* column = new TColumn{&table, table.Edit->Columns++};
    table.Rows->SetWidth(table.Edit->Columns);
    table.Edit->Entries.push_back(nullptr);
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    g_signal_connect_data(
        factory, "setup", G_CALLBACK(SetupCell), column,
        [](gpointer data, GClosure*) { delete static_cast<TColumn*>(data); }, GConnectFlags(0));
    g_signal_connect(factory, "bind", G_CALLBACK(BindCell), column);
    g_signal_connect(factory, "unbind", G_CALLBACK(UnbindCell), column);
    GtkColumnViewColumn* viewColumn = gtk_column_view_column_new(ToUtf8(name).c_str(), factory);
    gtk_column_view_column_set_fixed_width(viewColumn, static_cast<int>(width * ColumnScale(table.Inner) + 0.5));
    gtk_column_view_column_set_resizable(viewColumn, TRUE);
    AddHeaderSorter(table, viewColumn, static_cast<guint>(column->Index));
    gtk_column_view_append_column(GTK_COLUMN_VIEW(table.Inner), viewColumn);
    g_object_unref(viewColumn);
}

void TableSetRows(TNativeControl& table, core::TRows rows, char delimiter)
{
    EndEdit(table, false);
    ClearSelection(table);
    table.Rows->SetRows(std::move(rows), true, delimiter);
    // the cells that kept their widgets show the rows now at their places
    for (const auto& [item, column] : table.Bound) {
        const guint row = TRowModel::RowOf(gtk_list_item_get_item(item));
        if (row < table.Rows->Count())
            gtk_label_set_text(GTK_LABEL(CellLabel(item)), ShownCell(table, row, column).c_str());
    }
    TracePaint(table);
}

void TableAddRow(TNativeControl& table, const std::vector<std::string>& cells)
{
    const size_t count = std::min(cells.size(), table.Edit->Columns);
    table.Rows->Append(std::vector<std::string>(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(count)));
}

void TableClearRows(TNativeControl& table)
{
    EndEdit(table, false);
    ClearSelection(table);
    table.Rows->Clear();
}

} // namespace ui::gtk
