// The list box: a GtkListView over the row model, one label per visible row. The
// model shares the element's rows; a row is made UTF-8 when it comes into sight, so
// a list of a million names is taken over without a copy.
#include "gtk/Native.h"
#include "gtk/RowModel.h"

namespace ui::gtk {

namespace {

void SetupLabel(GtkSignalListItemFactory*, GtkListItem* item, gpointer)
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_list_item_set_child(item, label);
}

void BindLabel(GtkSignalListItemFactory*, GtkListItem* item, gpointer data)
{
    auto* list = static_cast<TNativeControl*>(data);
    const guint row = TRowModel::RowOf(gtk_list_item_get_item(item));
    list->Bound[item] = 0;
    MarkRow(gtk_list_item_get_child(item), row);
    gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), ToUtf8Path(list->Rows->Cell(row, 0)).c_str());
}

void UnbindLabel(GtkSignalListItemFactory*, GtkListItem* item, gpointer data)
{
    static_cast<TNativeControl*>(data)->Bound.erase(item);
}

} // namespace

GtkWidget* NewScroller(GtkWidget* child)
{
    GtkWidget* scroller = gtk_scrolled_window_new();
    // Scroll bars that stay, as on Windows, rather than indicators that float over
    // the rows and linger at the edge of a short table.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    return scroller;
}

void MakeListBox(TNativeControl& control, const TControlDesc& desc)
{
    GtkSelectionModel* selection = NewRowSelection(control, desc);
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    g_signal_connect(factory, "setup", G_CALLBACK(SetupLabel), nullptr);
    g_signal_connect(factory, "bind", G_CALLBACK(BindLabel), &control);
    g_signal_connect(factory, "unbind", G_CALLBACK(UnbindLabel), &control);
    GtkWidget* view = gtk_list_view_new(selection, factory);
    control.Inner = view;
    control.Outer = NewScroller(view);
}

void ListSetRows(TNativeControl& list, core::TRows rows)
{
    list.Refilling = true; // clearing the selection is no move of the user's
    ClearSelection(list);
    list.Rows->SetRows(std::move(rows), false, '\t');
    // the rows that kept their widgets show the names now at their places
    for (const auto& [item, column] : list.Bound) {
        const guint row = TRowModel::RowOf(gtk_list_item_get_item(item));
        if (row < list.Rows->Count())
            gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), ToUtf8Path(list.Rows->Cell(row, 0)).c_str());
    }
    list.Refilling = false;
    TracePaint(list);
}

} // namespace ui::gtk
