// Browsing: the rows picked, double-click and Enter, header clicks, context menus,
// shortcut keys, the find box's Escape and accessible names.
#include "gtk/Native.h"
#include "gtk/RowModel.h"

#include <algorithm>

namespace ui::gtk {

namespace {

// The row the user just picked, as the list's or table's Select event reports it:
// the first picked one among those that changed (a click that moves the selection
// changes the old row and the new; Ctrl adds one, Shift a range).
void SelectionChanged(GtkSelectionModel* selection, guint position, guint count, gpointer data)
{
    auto* control = static_cast<TNativeControl*>(data);
    if (control->Creating || control->Refilling)
        return;
    GtkBitset* picked = gtk_selection_model_get_selection_in_range(selection, position, count);
    GtkBitsetIter iter;
    guint row = 0;
    const bool any = gtk_bitset_iter_init_at(&iter, picked, position, &row) && row < position + count;
    gtk_bitset_unref(picked);
    // -1: rows were only let go of (a view of the same rows lets them go too)
    control->Events.Select(any ? static_cast<int32_t>(row) : -1);
}

void RowActivated(GtkWidget*, guint position, gpointer data)
{
    auto* control = static_cast<TNativeControl*>(data);
    if (!control->Creating && position < control->Rows->Count())
        control->Events.Activate(static_cast<int32_t>(position));
}

// "Ctrl+Shift+E" as GTK's trigger text "<Control><Shift>e": modifiers first, a
// letter in lower case (the key, whatever Shift makes of it).
std::string TriggerText(std::string_view key)
{
    std::string trigger;
    size_t plus;
    while ((plus = key.find('+')) != std::string_view::npos && plus + 1 < key.size()) {
        const std::string_view modifier = key.substr(0, plus);
        trigger += modifier == "Ctrl" ? "<Control>" : modifier == "Shift" ? "<Shift>" : "<Alt>";
        key.remove_prefix(plus + 1);
    }
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        trigger += static_cast<char>(key[0] - 'A' + 'a');
    else
        trigger += key;
    return trigger;
}

struct TCommandCall {
    TNativeControl* Control;
    std::string Command;
};

gboolean RunCommand(GtkWidget*, GVariant*, gpointer data)
{
    auto* call = static_cast<TCommandCall*>(data);
    if (call->Control->Creating)
        return FALSE;
    call->Control->Events.Command(call->Command);
    return TRUE;
}

// The keys of the description, each sending its command. A window's keys are heard
// before its controls see them; a control's while it has the focus, before its own
// bindings (Enter, BackSpace) act.
void AddShortcuts(TNativeControl& control, GtkWidget* widget, const std::vector<TShortcut>& shortcuts)
{
    if (shortcuts.empty())
        return;
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    for (const TShortcut& shortcut : shortcuts) {
        GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(TriggerText(shortcut.Key).c_str());
        if (trigger == nullptr)
            continue;
        auto* call = new TCommandCall{&control, shortcut.Command};
        GtkShortcutAction* action =
            gtk_callback_action_new(RunCommand, call, [](gpointer data) { delete static_cast<TCommandCall*>(data); });
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller), gtk_shortcut_new(trigger, action));
    }
    gtk_widget_add_controller(widget, controller);
}

// The context menu: a popover over the items, each a button that sends its command.
struct TContextMenu {
    TNativeControl* Control = nullptr;
    GtkWidget* Popover = nullptr;
    std::vector<std::string> Commands;
};

void Popup(TContextMenu& menu, double x, double y)
{
    const GdkRectangle at{static_cast<int>(x), static_cast<int>(y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(menu.Popover), &at);
    gtk_popover_popup(GTK_POPOVER(menu.Popover));
}

void AddContextMenu(TNativeControl& control, const std::vector<TMenuItem>& items)
{
    if (items.empty())
        return;
    auto* menu = new TContextMenu{&control, nullptr, {}};
    GSimpleActionGroup* group = g_simple_action_group_new();
    GSimpleAction* action = g_simple_action_new("run", G_VARIANT_TYPE_STRING);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
            auto* menu = static_cast<TContextMenu*>(data);
            if (!menu->Control->Creating)
                menu->Control->Events.Command(g_variant_get_string(parameter, nullptr));
        }),
        menu, [](gpointer data, GClosure*) { delete static_cast<TContextMenu*>(data); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
    g_object_unref(action);
    gtk_widget_insert_action_group(control.Outer, "context", G_ACTION_GROUP(group));
    g_object_unref(group);

    GMenu* model = g_menu_new();
    for (const TMenuItem& item : items) {
        GMenuItem* entry = g_menu_item_new(ToUtf8(item.Text).c_str(), nullptr);
        g_menu_item_set_action_and_target_value(entry, "context.run", g_variant_new_string(item.Command.c_str()));
        if (!item.Key.empty())
            g_menu_item_set_attribute(entry, "accel", "s", TriggerText(item.Key).c_str());
        g_menu_append_item(model, entry);
        g_object_unref(entry);
    }
    if (control.Kind == TControlKind::Edit) {
        // a box has a menu of its own (cut, copy, paste): the items join it
        gtk_entry_set_extra_menu(GTK_ENTRY(control.Inner), G_MENU_MODEL(model));
        g_object_unref(model);
        return;
    }
    menu->Popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
    gtk_widget_set_parent(menu->Popover, control.Outer);
    gtk_popover_set_has_arrow(GTK_POPOVER(menu->Popover), FALSE);
    gtk_widget_set_halign(menu->Popover, GTK_ALIGN_START);
    control.Popover = menu->Popover;

    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
    auto pressed = +[](GtkGestureClick* gesture, int, double x, double y, gpointer data) {
        auto* menu = static_cast<TContextMenu*>(data);
        GtkWidget* on = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        double ox = x, oy = y;
        gtk_widget_translate_coordinates(on, menu->Control->Outer, x, y, &ox, &oy);
        Popup(*menu, ox, oy);
    };
    g_signal_connect(click, "pressed", G_CALLBACK(pressed), menu);
    gtk_widget_add_controller(control.Inner, GTK_EVENT_CONTROLLER(click));

    // Shift+F10 and the menu key open it by the keyboard, at the control's corner
    GtkEventController* keys = gtk_shortcut_controller_new();
    for (const char* key : {"<Shift>F10", "Menu"}) {
        GtkShortcutAction* open = gtk_callback_action_new(
            [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                Popup(*static_cast<TContextMenu*>(data), 16, 16);
                return TRUE;
            },
            menu, nullptr);
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                             gtk_shortcut_new(gtk_shortcut_trigger_parse_string(key), open));
    }
    gtk_widget_add_controller(control.Inner, keys);
}

// Header clicks. GTK 4.8 tells no sorter which column was clicked; every column
// gets a sorter of its own that answers with its number, and asking the view's
// sorter to compare any two items then says which column leads and which way.
struct THeaderSort {
    TNativeControl* Table;
    guint Column;
};

int CompareAsColumn(gconstpointer, gconstpointer, gpointer data)
{
    auto* sort = static_cast<THeaderSort*>(data);
    sort->Table->SortProbe = static_cast<int>(sort->Column);
    return 1;
}

void HeaderSorted(GtkSorter* sorter, GtkSorterChange, gpointer data)
{
    auto* table = static_cast<TNativeControl*>(data);
    if (table->Creating)
        return;
    table->SortProbe = -1;
    // two different objects: a sorter answers "equal" for one object without asking
    gtk_sorter_compare(sorter, table->Inner, table->Outer); // the leading column's sorter answers first
    if (table->SortProbe >= 0)
        table->Events.ColumnClick(table->SortProbe);
}

} // namespace

void AddHeaderSorter(TNativeControl& table, GtkColumnViewColumn* column, guint index)
{
    if (!table.HeaderClicks)
        return;
    auto* sort = new THeaderSort{&table, index};
    GtkSorter* sorter = GTK_SORTER(
        gtk_custom_sorter_new(CompareAsColumn, sort, [](gpointer data) { delete static_cast<THeaderSort*>(data); }));
    gtk_column_view_column_set_sorter(column, sorter);
    g_object_unref(sorter);
}

GtkSelectionModel* NewRowSelection(TNativeControl& control, const TControlDesc& desc)
{
    control.Rows = std::make_unique<TRowModel>();
    GListModel* rows = G_LIST_MODEL(g_object_ref(control.Rows->Model()));
    GtkSelectionModel* selection;
    if (desc.MultiSelect) {
        selection = GTK_SELECTION_MODEL(gtk_multi_selection_new(rows));
    } else {
        GtkSingleSelection* single = gtk_single_selection_new(rows);
        gtk_single_selection_set_autoselect(single, FALSE);
        gtk_single_selection_set_can_unselect(single, TRUE);
        selection = GTK_SELECTION_MODEL(single);
    }
    g_signal_connect(selection, "selection-changed", G_CALLBACK(SelectionChanged), &control);
    control.Selection = selection;
    return selection;
}

void ClearSelection(TNativeControl& control)
{
    const bool refilling = control.Refilling;
    control.Refilling = true; // clearing the selection is no move of the user's
    gtk_selection_model_unselect_all(control.Selection);
    control.Refilling = refilling;
}

void ConnectBrowsing(TNativeControl& control, const TControlDesc& desc)
{
    if (desc.Kind == TControlKind::ListBox)
        g_signal_connect(control.Inner, "activate", G_CALLBACK(RowActivated), &control);
    if (desc.Kind == TControlKind::StringTable && !desc.RowEditing)
        g_signal_connect(control.Inner, "activate", G_CALLBACK(RowActivated), &control);
    if (desc.Kind == TControlKind::StringTable && desc.HeaderClicks) {
        control.HeaderClicks = true;
        g_signal_connect(gtk_column_view_get_sorter(GTK_COLUMN_VIEW(control.Inner)), "changed",
                         G_CALLBACK(HeaderSorted), &control);
    }
    AddShortcuts(control, control.Kind == TControlKind::MainWindow ? control.Outer : control.Inner, desc.Shortcuts);
    AddContextMenu(control, desc.Menu);
    if (desc.DragOut && (desc.Kind == TControlKind::ListBox || desc.Kind == TControlKind::StringTable))
        ConnectDragOut(control);
    if (desc.Kind == TControlKind::Edit && desc.FindBox) {
        gtk_entry_set_placeholder_text(GTK_ENTRY(control.Inner), "Find (* and ? as patterns)");
        GtkEventController* keys = gtk_event_controller_key_new();
        g_signal_connect(
            keys, "key-pressed",
            G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) -> gboolean {
                if (key != GDK_KEY_Escape)
                    return FALSE;
                static_cast<TNativeControl*>(data)->Events.Escape();
                return TRUE; // the window's Escape (Cancel) is not meant
            }),
            &control);
        gtk_widget_add_controller(control.Inner, keys);
    }
    if (!desc.AccessibleName.empty())
        gtk_accessible_update_property(GTK_ACCESSIBLE(control.Inner), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       ToUtf8(desc.AccessibleName).c_str(), -1);
}

void DisconnectBrowsing(TNativeControl& control)
{
    ForgetDragOut(control);
    if (control.Selection != nullptr)
        g_signal_handlers_disconnect_by_data(control.Selection, &control);
    if (control.Inner != nullptr)
        g_signal_handlers_disconnect_by_data(control.Inner, &control);
    // removing the columns changes the view's sorter while the view goes
    if (control.HeaderClicks)
        g_signal_handlers_disconnect_by_data(gtk_column_view_get_sorter(GTK_COLUMN_VIEW(control.Inner)), &control);
    if (control.Picture != nullptr) { // a memo showing a picture holds its text view
        g_object_unref(control.Inner);
        control.Picture = nullptr;
    }
    if (control.Popover != nullptr) {
        gtk_widget_unparent(control.Popover);
        control.Popover = nullptr;
    }
}

} // namespace ui::gtk

namespace ui {

std::vector<int32_t> TGtkBackend::GetSelection(THandle control)
{
    std::vector<int32_t> rows;
    if (control == nullptr || control->Selection == nullptr)
        return rows;
    GtkBitset* picked = gtk_selection_model_get_selection(control->Selection);
    GtkBitsetIter iter;
    guint row = 0;
    for (bool more = gtk_bitset_iter_init_first(&iter, picked, &row); more; more = gtk_bitset_iter_next(&iter, &row))
        rows.push_back(static_cast<int32_t>(row));
    gtk_bitset_unref(picked);
    return rows;
}

void TGtkBackend::SetSelection(THandle control, const std::vector<int32_t>& rows)
{
    if (control == nullptr || control->Selection == nullptr)
        return;
    const guint count = control->Rows->Count();
    GtkBitset* wanted = gtk_bitset_new_empty();
    for (const int32_t row : rows)
        if (row >= 0 && static_cast<guint>(row) < count)
            gtk_bitset_add(wanted, static_cast<guint>(row));
    GtkBitset* mask = gtk_bitset_new_range(0, count);
    control->Refilling = true;
    gtk_selection_model_set_selection(control->Selection, wanted, mask);
    control->Refilling = false;
    gtk_bitset_unref(mask);
    gtk_bitset_unref(wanted);
    if (!rows.empty() && control->Kind == TControlKind::ListBox)
        gtk_widget_activate_action(control->Inner, "list.scroll-to-item", "u", static_cast<guint>(rows.front()));
}

void TGtkBackend::SetFocus(THandle control)
{
    if (control != nullptr)
        gtk_widget_grab_focus(control->Inner);
}

} // namespace ui
