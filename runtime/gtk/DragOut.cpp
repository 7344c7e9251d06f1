// Dragging a list's or a table's picked rows out as files: a drag source on the
// view whose content asks the control for the files only when a drop target reads
// them (GDK_TYPE_FILE_LIST, or text/uri-list from another program), once per drag.
#include "gtk/Native.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The content of one drag. Control is cleared when the control goes first.
struct QuillonDragFiles {
    GdkContentProvider Parent;
    ui::TNativeControl* Control;
    gboolean Asked;
    GSList* Files; // GFile*, the control's answer
};

struct QuillonDragFilesClass {
    GdkContentProviderClass Parent;
};

G_DEFINE_TYPE(QuillonDragFiles, quillon_drag_files, GDK_TYPE_CONTENT_PROVIDER)

constexpr const char* UriListType = "text/uri-list";

QuillonDragFiles* DragFiles(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, quillon_drag_files_get_type(), QuillonDragFiles);
}

// The files of the drag: asked of the control at the first read.
GSList* FilesOf(QuillonDragFiles* self)
{
    if (self->Asked)
        return self->Files;
    self->Asked = TRUE;
    if (self->Control == nullptr)
        return nullptr;
    for (const std::string& path : self->Control->Events.DragOut())
        self->Files = g_slist_prepend(self->Files, g_file_new_for_path(path.c_str())); // the system's bytes
    self->Files = g_slist_reverse(self->Files);
    return self->Files;
}

GdkContentFormats* RefFormats(GdkContentProvider*)
{
    GdkContentFormatsBuilder* builder = gdk_content_formats_builder_new();
    gdk_content_formats_builder_add_gtype(builder, GDK_TYPE_FILE_LIST);
    gdk_content_formats_builder_add_mime_type(builder, UriListType);
    return gdk_content_formats_builder_free_to_formats(builder);
}

gboolean GetValue(GdkContentProvider* provider, GValue* value, GError** error)
{
    if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST))
        return GDK_CONTENT_PROVIDER_CLASS(quillon_drag_files_parent_class)->get_value(provider, value, error);
    GSList* files = FilesOf(DragFiles(provider));
    if (files == nullptr) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "Nothing to drop");
        return FALSE;
    }
    g_value_take_boxed(value, gdk_file_list_new_from_list(files));
    return TRUE;
}

void WriteMimeTypeAsync(GdkContentProvider* provider, const char* mimeType, GOutputStream* stream, int priority,
                        GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
{
    GTask* task = g_task_new(provider, cancellable, callback, data);
    g_task_set_priority(task, priority);
    GSList* files = std::strcmp(mimeType, UriListType) == 0 ? FilesOf(DragFiles(provider)) : nullptr;
    if (files == nullptr) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "Nothing to drop as %s", mimeType);
        g_object_unref(task);
        return;
    }
    auto* text = new std::string;
    for (GSList* at = files; at != nullptr; at = at->next) {
        char* uri = g_file_get_uri(G_FILE(at->data));
        (*text += uri) += "\r\n";
        g_free(uri);
    }
    g_task_set_task_data(task, text, [](gpointer bytes) { delete static_cast<std::string*>(bytes); });
    g_output_stream_write_all_async(
        stream, text->data(), text->size(), priority, cancellable,
        [](GObject* out, GAsyncResult* result, gpointer written) {
            GTask* done = G_TASK(written);
            GError* failure = nullptr;
            if (g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), result, nullptr, &failure))
                g_task_return_boolean(done, TRUE);
            else
                g_task_return_error(done, failure);
            g_object_unref(done);
        },
        task);
}

gboolean WriteMimeTypeFinish(GdkContentProvider*, GAsyncResult* result, GError** error)
{
    return g_task_propagate_boolean(G_TASK(result), error);
}

void Finalize(GObject* object)
{
    QuillonDragFiles* self = DragFiles(object);
    if (self->Control != nullptr && self->Control->DragContent == object)
        self->Control->DragContent = nullptr;
    g_slist_free_full(self->Files, g_object_unref);
    G_OBJECT_CLASS(quillon_drag_files_parent_class)->finalize(object);
}

constexpr const char* RowKey = "quillon-row"; // the row a widget shows, plus one

// The row whose widget lies under (x, y) of the view; -1 when none does.
int RowUnder(GtkWidget* view, double x, double y)
{
    for (GtkWidget* at = gtk_widget_pick(view, x, y, GTK_PICK_DEFAULT); at != nullptr && at != view;
         at = gtk_widget_get_parent(at))
        if (const gpointer row = g_object_get_data(G_OBJECT(at), RowKey); row != nullptr)
            return static_cast<int>(GPOINTER_TO_UINT(row)) - 1;
    return -1;
}

GdkContentProvider* Prepare(GtkDragSource* source, double x, double y, gpointer data)
{
    auto& control = *static_cast<ui::TNativeControl*>(data);
    // A drag from a row that is not picked picks it alone first, as a file manager
    // does (GTK picks on the release, which a drag never has): the drag takes it.
    if (const int row = RowUnder(control.Inner, x, y);
        row >= 0 && !gtk_selection_model_is_selected(control.Selection, static_cast<guint>(row)))
        gtk_selection_model_select_item(control.Selection, static_cast<guint>(row), TRUE);
    GtkBitset* picked = gtk_selection_model_get_selection(control.Selection);
    const bool none = gtk_bitset_is_empty(picked);
    gtk_bitset_unref(picked);
    if (none)
        return nullptr; // no drag: nothing is picked
    if (control.DragContent != nullptr)
        DragFiles(control.DragContent)->Control = nullptr; // an earlier drag asks no more
    // An icon of our own: without one GTK draws the content's value, which would
    // write the files as the drag begins.
    GtkIconPaintable* icon =
        gtk_icon_theme_lookup_icon(gtk_icon_theme_get_for_display(gtk_widget_get_display(control.Inner)),
                                   "text-x-generic", nullptr, 32, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags{});
    gtk_drag_source_set_icon(source, GDK_PAINTABLE(icon), 0, 0);
    g_object_unref(icon);
    QuillonDragFiles* content = DragFiles(g_object_new(quillon_drag_files_get_type(), nullptr));
    content->Control = &control;
    control.DragContent = G_OBJECT(content);
    return GDK_CONTENT_PROVIDER(content);
}

void quillon_drag_files_class_init(QuillonDragFilesClass* type)
{
    GdkContentProviderClass* provider = GDK_CONTENT_PROVIDER_CLASS(type);
    provider->ref_formats = RefFormats;
    provider->get_value = GetValue;
    provider->write_mime_type_async = WriteMimeTypeAsync;
    provider->write_mime_type_finish = WriteMimeTypeFinish;
    G_OBJECT_CLASS(type)->finalize = Finalize;
}

void quillon_drag_files_init(QuillonDragFiles* self)
{
    self->Control = nullptr;
    self->Asked = FALSE;
    self->Files = nullptr;
}

} // namespace

namespace ui::gtk {

void ConnectDragOut(TNativeControl& control)
{
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    g_signal_connect(source, "prepare", G_CALLBACK(Prepare), &control);
    gtk_widget_add_controller(control.Inner, GTK_EVENT_CONTROLLER(source));
}

void MarkRow(GtkWidget* widget, guint row)
{
    g_object_set_data(G_OBJECT(widget), RowKey, GUINT_TO_POINTER(row + 1));
}

void ForgetDragOut(TNativeControl& control)
{
    if (control.DragContent != nullptr)
        DragFiles(control.DragContent)->Control = nullptr;
    control.DragContent = nullptr;
}

bool IsOwnDrag(GdkDrop* drop)
{
    return gdk_drop_get_drag(drop) != nullptr;
}

} // namespace ui::gtk
