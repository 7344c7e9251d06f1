// The modal dialogs: each runs a nested loop until the user answers, so the answer
// returns to the caller synchronously. Posted calls and timers keep running meanwhile.
#include "gtk/Native.h"

namespace ui {

namespace {

// Builds the GTK dialogs for opening a file, choosing a folder, showing a message and asking a
// question, and launches the default application for a file. Each dialog function creates its
// widget, hands it to RunDialog, reads any choice from it and then calls EndDialog; the order
// matters, because the chooser can be read only while the reference taken by RunDialog is held.
// TAnswer carries the response from the signal handler to the waiting RunDialog: Done ends the
// nested loop and Response becomes the result.
struct TAnswer {
    bool Done = false;
    int Response = GTK_RESPONSE_NONE;
};

// With no owner, or one that is not a main window, the dialog gets no parent window.
GtkWindow* OwnerWindow(THandle owner)
{
    return owner != nullptr && owner->Kind == TControlKind::MainWindow ? GTK_WINDOW(owner->Outer) : nullptr;
}

// Shows a dialog and waits for its answer. The dialog stays alive until EndDialog,
// also when GTK destroys it itself (Escape or the window's close button do).
int RunDialog(GtkWidget* dialog)
{
    g_object_ref(dialog);
    TAnswer answer;
    const gulong handler =
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                             auto* a = static_cast<TAnswer*>(data);
                             a->Response = response;
                             a->Done = true;
                         }),
                         &answer);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
    gtk::RunNested(answer.Done);
    // The handler writes into answer, which lives on this stack frame, while the dialog outlives
    // the call; it must be disconnected before returning.
    g_signal_handler_disconnect(dialog, handler);
    return answer.Response;
}

// Releases the reference RunDialog took, so it is called exactly once per RunDialog and the dialog
// is not used afterwards.
void EndDialog(GtkWidget* dialog)
{
    gtk_window_destroy(GTK_WINDOW(dialog)); // nothing when GTK destroyed it already
    g_object_unref(dialog);
}

// "Description|pattern;pattern|..." pairs. A "*.ext" pattern matches the extension in
// any case, as the names on Windows do.
void AddFilters(GtkFileChooser* chooser, std::string_view pairs)
{
    size_t start = 0;
    std::vector<std::string> parts;
    // Text such as "Logs|*.log;*.txt|All|*" splits into four parts. The comparison includes the
    // end, so a text that ends in a bar still yields an empty last part; an empty text yields one
    // empty part and thus no filter.
    while (start <= pairs.size()) {
        const size_t bar = pairs.find('|', start);
        parts.emplace_back(pairs.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // Parts are taken in twos, name then patterns; a name left over without patterns is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, gtk::ToUtf8(parts[i]).c_str());
        std::string_view patterns = parts[i + 1];
        while (!patterns.empty()) {
            const size_t semicolon = patterns.find(';');
            std::string pattern(patterns.substr(0, semicolon));
            patterns = semicolon == std::string_view::npos ? std::string_view() : patterns.substr(semicolon + 1);
            // "*.log" is added as the suffix "log". "*.*" has a wildcard after the dot, so it goes
            // in as an ordinary pattern, as does a plain name; empty pieces, as from
            // "*.log;;*.txt", are dropped.
            if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
                pattern.find_first_of("*?[", 2) == std::string::npos)
                gtk_file_filter_add_suffix(filter, pattern.c_str() + 2);
            else if (!pattern.empty())
                gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        // The chooser keeps its own reference, so ours is released right after.
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }
}

// Returns an empty string when nothing is chosen or when the choice has no local path, which the
// callers treat like a cancel.
std::string ChosenPath(GtkFileChooser* chooser)
{
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (file == nullptr)
        return {};
    char* native = g_file_get_path(file); // the file system's own bytes
    std::string path = native != nullptr ? native : "";
    g_free(native);
    g_object_unref(file);
    return path;
}

} // namespace

// The path is written only when a regular file was accepted; on a cancel or a missing file the
// caller's value stays as it was.
bool TGtkBackend::OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path)
{
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(gtk::ToUtf8(desc.Title).c_str(), OwnerWindow(owner), GTK_FILE_CHOOSER_ACTION_OPEN,
                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    AddFilters(chooser, desc.Filter);
    if (!desc.InitialDir.empty()) {
        // The starting folder and the proposed file are only suggestions: errors from setting them
        // are ignored and the dialog opens anyway.
        GFile* folder = g_file_new_for_path(desc.InitialDir.c_str()); // relative to the current folder
        gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
        // The proposed name is selected when such a file is there.
        GFile* proposed = desc.FileName.empty() ? nullptr : g_file_get_child(folder, desc.FileName.c_str());
        if (proposed != nullptr &&
            g_file_query_file_type(proposed, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_REGULAR)
            gtk_file_chooser_set_file(chooser, proposed, nullptr);
        if (proposed != nullptr)
            g_object_unref(proposed);
        g_object_unref(folder);
    }
    const bool accepted = RunDialog(dialog) == GTK_RESPONSE_ACCEPT;
    std::string chosen = accepted ? ChosenPath(chooser) : std::string();
    EndDialog(dialog);
    // The file must exist.
    if (chosen.empty() || !g_file_test(chosen.c_str(), G_FILE_TEST_IS_REGULAR))
        return false;
    path = std::move(chosen);
    return true;
}

// The path is both input and output: when not empty it names the starting folder, and it is
// replaced only if the user accepts one.
bool TGtkBackend::BrowseFolderDialog(THandle owner, std::string_view title, std::string& path)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(gtk::ToUtf8(title).c_str(), OwnerWindow(owner),
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    if (!path.empty()) {
        GFile* start = g_file_new_for_path(path.c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start, nullptr);
        g_object_unref(start);
    }
    const bool accepted = RunDialog(dialog) == GTK_RESPONSE_ACCEPT;
    std::string chosen = accepted ? ChosenPath(GTK_FILE_CHOOSER(dialog)) : std::string();
    EndDialog(dialog);
    if (chosen.empty())
        return false;
    // "/home/docs/" becomes "/home/docs", while "/" is kept because the loop stops at one
    // character.
    while (chosen.size() > 1 && chosen.back() == '/')
        chosen.pop_back(); // no trailing separator except the root's
    path = std::move(chosen);
    return true;
}

void TGtkBackend::ShowMessageBox(THandle owner, std::string_view caption, std::string_view text)
{
    ShowMessageBoxUtf8(owner, gtk::ToUtf8(caption), gtk::ToUtf8(text));
}

// The text is passed as an argument to "%s", so a percent sign in it is shown and not read as a
// format. The response is dropped, since closing the box and pressing OK mean the same here.
void TGtkBackend::ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text)
{
    // Invalid UTF-8 would make GTK refuse the text: the policy's fallback repairs it.
    GtkWidget* dialog = gtk_message_dialog_new(OwnerWindow(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
                                               "%s", gtk::ToUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gtk::ToUtf8(caption).c_str());
    RunDialog(dialog);
    EndDialog(dialog);
}

// Returns the index of the chosen answer, or -1 when the dialog was closed without one. With no
// answers there are no buttons, and the result can only be -1.
int TGtkBackend::AskDialog(THandle owner, std::string_view caption, std::string_view text,
                           const std::vector<std::string>& answers)
{
    GtkWidget* dialog = gtk_message_dialog_new(OwnerWindow(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", gtk::ToUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gtk::ToUtf8(caption).c_str());
    // The index serves as the response id. GTK's predefined responses are negative, so the two
    // cannot collide.
    for (size_t k = 0; k < answers.size(); ++k)
        gtk_dialog_add_button(GTK_DIALOG(dialog), gtk::ToUtf8(answers[k]).c_str(), static_cast<int>(k));
    // The first answer is the one Enter chooses.
    if (!answers.empty())
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    const int response = RunDialog(dialog);
    EndDialog(dialog);
    // With three answers, the second button gives 1; closing the window gives a negative GTK
    // response, which becomes -1.
    return response >= 0 && static_cast<size_t>(response) < answers.size() ? response : -1;
}

// Returns once the launch has been requested, without waiting for the application to finish. The
// error text is written only on failure.
bool TGtkBackend::OpenWithDefaultApp(THandle, std::string_view path, std::string& error)
{
    // The launcher takes a URI, so the path goes through a GFile, which also resolves a relative
    // path and escapes special characters.
    GFile* file = g_file_new_for_path(std::string(path).c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* failure = nullptr;
    const bool started = g_app_info_launch_default_for_uri(uri, nullptr, &failure);
    g_free(uri);
    if (!started) {
        error = failure != nullptr ? failure->message : "no application opens this kind of file";
        g_clear_error(&failure);
    }
    return started;
}

} // namespace ui
