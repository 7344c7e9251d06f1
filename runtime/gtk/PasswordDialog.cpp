// The password dialog: a modal window with the prompt, an entry that shows dots, a
// "Show password" check button bound to the entry's visibility, Cancel and OK.
// Enter in the entry is OK, Escape or the window's close button Cancel. The entry
// keeps its text in GTK's password buffer (locked memory, wiped when freed).
#include "gtk/Native.h"

namespace ui {

namespace {

struct TPasswordRun {
    bool Done = false;
    bool Confirmed = false;
};

void Answer(TPasswordRun& run, bool confirmed)
{
    if (run.Done)
        return;
    run.Confirmed = confirmed;
    run.Done = true;
}

} // namespace

bool TGtkBackend::PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password)
{
    TPasswordRun run;
    GtkWidget* window = gtk_window_new();
    g_object_ref_sink(window);
    gtk_window_set_title(GTK_WINDOW(window), gtk::ToUtf8(desc.Title).c_str());
    if (owner != nullptr && owner->Kind == TControlKind::MainWindow)
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(owner->Outer));
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 360, -1);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_margin_start(box, 12);
    gtk_widget_set_margin_end(box, 12);
    gtk_widget_set_margin_top(box, 12);
    gtk_widget_set_margin_bottom(box, 12);
    gtk_window_set_child(GTK_WINDOW(window), box);

    GtkWidget* prompt = gtk_label_new(gtk::ToUtf8(desc.Prompt).c_str());
    gtk_label_set_xalign(GTK_LABEL(prompt), 0);
    gtk_label_set_wrap(GTK_LABEL(prompt), TRUE);
    gtk_box_append(GTK_BOX(box), prompt);

    GtkEntryBuffer* buffer = gtk_password_entry_buffer_new();
    GtkWidget* entry = gtk_entry_new_with_buffer(buffer);
    g_object_unref(buffer);
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL, "Password", -1);
    gtk_box_append(GTK_BOX(box), entry);

    GtkWidget* show = gtk_check_button_new_with_mnemonic("_Show password");
    g_object_bind_property(show, "active", entry, "visibility", G_BINDING_DEFAULT);
    gtk_box_append(GTK_BOX(box), show);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
    GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
    gtk_box_append(GTK_BOX(buttons), cancel);
    gtk_box_append(GTK_BOX(buttons), ok);
    gtk_box_append(GTK_BOX(box), buttons);

    auto confirm = +[](GtkWidget*, gpointer data) { Answer(*static_cast<TPasswordRun*>(data), true); };
    auto dismiss = +[](GtkWidget*, gpointer data) { Answer(*static_cast<TPasswordRun*>(data), false); };
    g_signal_connect(ok, "clicked", G_CALLBACK(confirm), &run);
    g_signal_connect(entry, "activate", G_CALLBACK(confirm), &run); // Enter
    g_signal_connect(cancel, "clicked", G_CALLBACK(dismiss), &run);
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                         Answer(*static_cast<TPasswordRun*>(data), false);
                         return TRUE; // destroyed below, after the loop
                     }),
                     &run);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(
        keys, "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) -> gboolean {
            if (key != GDK_KEY_Escape)
                return FALSE;
            Answer(*static_cast<TPasswordRun*>(data), false);
            return TRUE;
        }),
        &run);
    gtk_widget_add_controller(window, keys);

    gtk_window_set_default_widget(GTK_WINDOW(window), ok);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(entry);
    gtk::RunNested(run.Done);

    if (run.Confirmed)
        password = gtk_editable_get_text(GTK_EDITABLE(entry)); // UTF-8, as GTK holds every text
    // The buffer wipes its memory when the text is replaced and when it is freed.
    gtk_editable_set_text(GTK_EDITABLE(entry), "");
    g_signal_handlers_disconnect_by_data(ok, &run);
    g_signal_handlers_disconnect_by_data(entry, &run);
    g_signal_handlers_disconnect_by_data(cancel, &run);
    g_signal_handlers_disconnect_by_data(window, &run);
    g_signal_handlers_disconnect_by_data(keys, &run);
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(window);
    return run.Confirmed;
}

} // namespace ui
