// Buttons, edit boxes and the memo, and the text of every kind of control.
#include "gtk/Native.h"

#include <algorithm>

namespace ui::gtk {

namespace {

// Forwards the user's changes only. SetWidgetText raises Refilling around its own refill and calls
// Events.Change itself, so a text set by the program is reported once.
void EditChanged(GtkEditable*, gpointer data)
{
    auto* edit = static_cast<TNativeControl*>(data);
    if (!edit->Creating && !edit->Refilling)
        edit->Events.Change();
}

} // namespace

void MakeButton(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* button = gtk_button_new_with_label(control.Text.Set(desc.Text).c_str());
    // The swapped connection hands the control to the lambda as its first argument instead of the
    // button. The pointer is kept as it is, so the control must stay at its address while the
    // button can be clicked.
    g_signal_connect_swapped(button, "clicked", G_CALLBACK(+[](TNativeControl* c) { c->Events.Click(); }), &control);
    control.Outer = control.Inner = button;
}

void MakeEdit(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(entry), control.Text.Set(desc.Text).c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry), !desc.ReadOnly);
    // Connected after the initial text: that one is not a change.
    g_signal_connect(entry, "changed", G_CALLBACK(EditChanged), &control);
    control.Outer = control.Inner = entry;
}

void MakeMemo(TNativeControl& control, const TControlDesc& desc)
{
    GtkWidget* view = gtk_text_view_new();
    // Bit 1 asks for scrolling across, bit 2 for scrolling down. With ScrollBars 2, across is
    // false and down is true: lines wrap and only a vertical bar can appear. With 3, lines keep
    // their length and both bars come when needed.
    const bool across = (desc.ScrollBars & 1) != 0;
    const bool down = (desc.ScrollBars & 2) != 0;
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), across ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), !desc.ReadOnly);
    // A read-only pane has no use for a typed tab: Tab moves the focus on.
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), !desc.ReadOnly);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), control.Text.Set(desc.Text).c_str(), -1);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scroller), TRUE);
    // Without a vertical bar the policy is EXTERNAL, not NEVER: NEVER would make the pane ask for
    // the height of its whole text, while EXTERNAL hides the bar and still lets the caret scroll
    // the view.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), across ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                   down ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), view);
    // Inner stays the text view and Outer the scroller for good; ShowPicture swaps only the
    // scroller's child, so the memo keeps its place in the window.
    control.Inner = view;
    control.Outer = scroller;
}

void SetWidgetText(TNativeControl& control, std::string_view text)
{
    const char* shown = control.Text.Set(text, control.Kind == TControlKind::Edit).c_str();
    switch (control.Kind) {
    case TControlKind::MainWindow:
        gtk_window_set_title(GTK_WINDOW(control.Inner), shown);
        break;
    case TControlKind::StatusBar:
        gtk_label_set_text(GTK_LABEL(control.Inner), shown);
        break;
    case TControlKind::Button:
        gtk_button_set_label(GTK_BUTTON(control.Inner), shown);
        break;
    case TControlKind::Edit: {
        // The caret (or the selection's start) stays where it was.
        int start = gtk_editable_get_position(GTK_EDITABLE(control.Inner));
        int end = 0;
        gtk_editable_get_selection_bounds(GTK_EDITABLE(control.Inner), &start, &end);
        control.Refilling = true; // one change is reported below, not GTK's delete and insert
        gtk_editable_set_text(GTK_EDITABLE(control.Inner), shown);
        control.Refilling = false;
        // Positions count characters, not bytes, hence g_utf8_strlen. A caret at 7 goes to 3 when
        // the new text is "abc". Setting the position also drops any selection.
        gtk_editable_set_position(GTK_EDITABLE(control.Inner),
                                  std::min(start, static_cast<int>(g_utf8_strlen(shown, -1))));
        control.Events.Change();
        break;
    }
    case TControlKind::Memo:
        if (control.Picture != nullptr) { // the text takes the picture's place again
            // The order matters: the scroller takes its own reference to the text view before the
            // one ShowPicture added is given up. The other way round, the view could be destroyed
            // first. The scroller lets go of the picture here, so the pointer to it is cleared.
            gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(control.Outer), control.Inner);
            g_object_unref(control.Inner);
            control.Picture = nullptr;
        }
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(control.Inner)), shown, -1);
        break;
    default:
        break; // panels show no caption; other controls have no text
    }
}

// Returns false when the bytes can't be decoded as a picture, before anything in the memo has
// changed.
bool ShowPicture(TNativeControl& memo, const std::vector<uint8_t>& bytes)
{
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GdkTexture* texture = gdk_texture_new_from_bytes(data, nullptr);
    g_bytes_unref(data);
    if (texture == nullptr)
        return false;
    GtkWidget* picture = gtk_picture_new_for_paintable(GDK_PAINTABLE(texture));
    g_object_unref(texture);
    gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
    // A large picture shrinks to fit the pane; a small one keeps its own size.
    gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_SCALE_DOWN);
    gtk_accessible_update_property(GTK_ACCESSIBLE(picture), GTK_ACCESSIBLE_PROPERTY_LABEL, "Picture preview", -1);
    // the text view stays alive (one reference more) while the picture takes its place
    if (memo.Picture == nullptr)
        g_object_ref(memo.Inner);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(memo.Outer), picture);
    memo.Picture = picture;
    return true;
}

std::string GetWidgetText(TNativeControl& control)
{
    switch (control.Kind) {
    case TControlKind::MainWindow: {
        const char* title = gtk_window_get_title(GTK_WINDOW(control.Inner));
        return control.Text.Read(title != nullptr ? title : "");
    }
    case TControlKind::StatusBar:
        return control.Text.Read(gtk_label_get_text(GTK_LABEL(control.Inner)));
    case TControlKind::Button:
        return control.Text.Read(gtk_button_get_label(GTK_BUTTON(control.Inner)));
    case TControlKind::Edit:
        return control.Text.Read(gtk_editable_get_text(GTK_EDITABLE(control.Inner)));
    // Reads the text view's buffer even while a picture covers it, so the memo still gives the
    // text it held before.
    case TControlKind::Memo: {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(control.Inner));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // GTK returns a newly allocated copy, which is freed once Read has made its result from
        // it.
        char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string bytes = control.Text.Read(text);
        g_free(text);
        return bytes;
    }
    default:
        return control.Text.Bytes;
    }
}

} // namespace ui::gtk
