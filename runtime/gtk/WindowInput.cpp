// What the main window hears besides its controls: files dropped anywhere on it,
// and Escape where no control takes the key.
#include "gtk/Native.h"

#include <string>

namespace ui::gtk {

namespace {

struct TDropped {
    TNativeControl* Window;
    std::string Path;
};

gboolean Dropped(GtkDropTarget*, const GValue* value, double, double, gpointer data)
{
    auto& window = *static_cast<TNativeControl*>(data);
    if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST))
        return FALSE;
    GSList* files = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(value)));
    char* native = files != nullptr ? g_file_get_path(G_FILE(files->data)) : nullptr; // the file system's own bytes
    g_slist_free(files);
    if (native == nullptr)
        return FALSE; // nothing dropped, or no local file
    // Reported once the drop has finished, so the program's answer (listing an
    // archive) does not keep the dragging program waiting.
    if (window.PendingDrop != 0)
        g_source_remove(window.PendingDrop);
    window.PendingDrop = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* dropped = static_cast<TDropped*>(data);
            dropped->Window->PendingDrop = 0;
            dropped->Window->Events.DropFile(dropped->Path);
            return G_SOURCE_REMOVE;
        },
        new TDropped{&window, native}, [](gpointer data) { delete static_cast<TDropped*>(data); });
    g_free(native);
    return TRUE;
}

// Drops of every program but this one: rows dragged out of a list and back onto
// the window would hand its own copies back to it. The rest as GTK decides it.
gboolean Accept(GtkDropTarget* target, GdkDrop* drop, gpointer)
{
    return !IsOwnDrag(drop) && (gdk_drop_get_actions(drop) & gtk_drop_target_get_actions(target)) != 0 &&
           gdk_content_formats_match(gtk_drop_target_get_formats(target), gdk_drop_get_formats(drop));
}

gboolean KeyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data)
{
    if (key != GDK_KEY_Escape)
        return FALSE;
    static_cast<TNativeControl*>(data)->Events.Escape();
    return TRUE;
}

} // namespace

void ConnectWindowInput(TNativeControl& window)
{
    // The capture phase: the window takes dropped files before the control under
    // the pointer could (a text view would insert the file's name as text).
    GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
    g_signal_connect(drop, "accept", G_CALLBACK(Accept), nullptr);
    g_signal_connect(drop, "drop", G_CALLBACK(Dropped), &window);
    gtk_widget_add_controller(window.Outer, GTK_EVENT_CONTROLLER(drop));
    // The bubble phase: a control that handles Escape itself (a table row's edit
    // boxes close on it) stops the key before it comes here.
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(KeyPressed), &window);
    gtk_widget_add_controller(window.Outer, keys);
}

void CancelWindowInput(TNativeControl& window)
{
    if (window.PendingDrop != 0)
        g_source_remove(window.PendingDrop);
    window.PendingDrop = 0;
}

} // namespace ui::gtk
