// The headless backend: records calls and keeps control state in memory.
#include "null/NullBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

// Stands in for a window system in memory. The Controls map owns a record per control and a
// THandle is the address of that record, so a handle ends with DestroyControl. Calls through the
// backend interface typically check thread and kind with OnWindowThread and Expect, change the
// record and add a line to Calls. The methods that play the user set the record first and then
// fire the control's event, so a handler reads the new state. Dialogs that need an answer never
// wait: they take the next queued one, and an empty queue means cancelled.
const char* KindName(TControlKind kind)
{
    switch (kind) {
    case TControlKind::MainWindow:
        return "MainWindow";
    case TControlKind::Panel:
        return "Panel";
    case TControlKind::Splitter:
        return "Splitter";
    case TControlKind::ListBox:
        return "ListBox";
    case TControlKind::Memo:
        return "Memo";
    case TControlKind::StringTable:
        return "StringTable";
    case TControlKind::StatusBar:
        return "StatusBar";
    case TControlKind::Button:
        return "Button";
    case TControlKind::Edit:
        return "Edit";
    case TControlKind::ProgressBar:
        return "ProgressBar";
    }
    return "?";
}

// The separator goes only between parts: "a" and "b" with '|' give "a|b", and an empty list gives
// an empty text. Nothing is escaped, so a part that holds the separator reads like two in the log.
std::string Join(const std::vector<std::string>& parts, char separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// Left 10, Top 20, Width 300 and Height 40 give "10,20 300x40".
std::string RectText(TRect r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

constexpr int StatusBarHeight = 20;

// Never returns, so the code after a check may rely on what was checked and callers need no
// failure path.
[[noreturn]] void Refuse(const std::string& why)
{
    std::fprintf(stderr, "null backend: %s\n", why.c_str());
    // abort need not flush streams, so the reason is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Controls that show a text of their own.
constexpr std::initializer_list<TControlKind> TextKinds = {TControlKind::MainWindow, TControlKind::Panel,
                                                           TControlKind::Memo,       TControlKind::StatusBar,
                                                           TControlKind::Button,     TControlKind::Edit};

} // namespace

// WindowThread is set when the backend is constructed, so a test has to make the backend on the
// same thread that will later drive it.
void TNullBackend::OnWindowThread(const char* call) const
{
    if (std::this_thread::get_id() != WindowThread)
        Refuse(std::string(call) + " called from another thread than the window thread");
}

// Null is ruled out before Desc is read. An empty kinds list accepts a control of any kind, which
// is how DestroyControl, SetBounds and SetVisible use it.
void TNullBackend::Expect(THandle control, std::initializer_list<TControlKind> kinds, const char* call) const
{
    OnWindowThread(call);
    if (control == nullptr)
        Refuse(std::string(call) + " called without a control");
    if (kinds.size() > 0 && std::find(kinds.begin(), kinds.end(), control->Desc.Kind) == kinds.end())
        Refuse(std::string(call) + " called for " + Name(control));
}

// Null gives "none", so a main window's missing parent or a dialog without an owner can still be
// logged. Ids are shared by all kinds: a button made right after the first main window is
// Button#2.
std::string TNullBackend::Name(THandle control)
{
    return control == nullptr ? "none" : std::string(KindName(control->Desc.Kind)) + "#" + std::to_string(control->Id);
}

TNativeControl* TNullBackend::Find(TControlKind kind, int nth)
{
    // nth counts down only on controls of the right kind, because && skips the decrement for the
    // others. With nth 1 the first match lowers it to 0 and the second match is returned.
    for (auto& [id, control] : Controls)
        if (control->Desc.Kind == kind && nth-- == 0)
            return control.get();
    return nullptr;
}

void TNullBackend::Select(THandle list, int32_t item)
{
    list->Selected = item;
    list->Events.Select(item);
}

void TNullBackend::ClickHeader(THandle table, int column)
{
    Expect(table, {TControlKind::StringTable}, "ClickHeader");
    // Columns count from 0 and must have been added with AddColumn before a test can click them.
    if (!table->Desc.HeaderClicks || column < 0 || static_cast<size_t>(column) >= table->Columns.size())
        Refuse("ClickHeader on a table without header clicks or past its columns");
    table->Events.ColumnClick(column);
}

void TNullBackend::Activate(THandle control, int32_t row)
{
    Expect(control, {TControlKind::ListBox, TControlKind::StringTable}, "Activate");
    // A list box keeps its rows in Items and a table in Rows, so the limit comes from a different
    // vector for each.
    const size_t count = control->Desc.Kind == TControlKind::ListBox ? control->Items.size() : control->Rows.size();
    if (row < 0 || static_cast<size_t>(row) >= count)
        Refuse("Activate past the last row");
    // The row becomes the whole selection before the event, so a handler that calls GetSelection
    // gets just this row.
    control->Selection = {row};
    control->Selected = row;
    control->Events.Activate(row);
}

void TNullBackend::Pick(THandle control, const std::vector<int32_t>& rows)
{
    Expect(control, {TControlKind::ListBox, TControlKind::StringTable}, "Pick");
    if (rows.size() > 1 && !control->Desc.MultiSelect)
        Refuse("Pick of several rows in a single-selection list");
    control->Selection = rows;
    // Selection is kept ascending, and its front is what gets reported: picking 4 and 1 stores 1,
    // 4 and reports 1. Picking nothing clears the selection and reports -1.
    std::sort(control->Selection.begin(), control->Selection.end());
    control->Selected = rows.empty() ? -1 : control->Selection.front();
    control->Events.Select(control->Selected);
}

// Climbs from the control through its parents and stops at the first shortcut that matches, so the
// control's own shortcut wins over the main window's for the same key.
bool TNullBackend::PressKey(THandle control, std::string_view key)
{
    for (THandle at = control; at != nullptr; at = at->Desc.Parent) {
        // only the control with the focus and its main window hear a key
        if (at != control && at->Desc.Kind != TControlKind::MainWindow)
            continue;
        for (const TShortcut& shortcut : at->Desc.Shortcuts)
            if (shortcut.Key == key) {
                at->Events.Command(shortcut.Command);
                return true;
            }
    }
    // Reached only when no shortcut took the key, so a shortcut set on Escape replaces this
    // handling.
    if (key == "Escape") {
        THandle window = control;
        // CreateControl lets only a main window be without a parent, so the climb ends at one.
        while (window->Desc.Parent != nullptr)
            window = window->Desc.Parent;
        // A find box hears Escape itself; from elsewhere the key goes to the main window.
        if (control->Desc.FindBox)
            control->Events.Escape();
        else
            window->Events.Escape();
        return true;
    }
    return false;
}

std::vector<std::string> TNullBackend::DragOut(THandle control)
{
    Expect(control, {TControlKind::ListBox, TControlKind::StringTable}, "DragOut");
    if (!control->Desc.DragOut)
        Refuse("DragOut from a list or table made without DragOut");
    if (control->Selection.empty())
        Refuse("DragOut with no row picked: the drag starts on a picked row");
    // The file list comes from the control's own handler. The log line follows it, so whatever the
    // handler logs stands before the DragOut entry.
    std::vector<std::string> files = control->Events.DragOut();
    Log("DragOut " + Name(control) + " " + Join(files, '|'));
    return files;
}

void TNullBackend::ChooseMenu(THandle control, std::string_view text)
{
    // The text must match exactly, and the first of several items with the same text is chosen.
    for (const TMenuItem& item : control->Desc.Menu)
        if (item.Text == text) {
            control->Events.Command(item.Command);
            return;
        }
    Refuse("ChooseMenu: no such item");
}

void TNullBackend::Type(THandle box, std::string_view text)
{
    Expect(box, {TControlKind::Edit, TControlKind::Memo}, "Type");
    // The keys are logged but the text stays as it was and no Change is fired.
    if (box->Desc.ReadOnly) {
        Log("Type ignored by " + Name(box));
        return;
    }
    box->Text = text;
    box->Events.Change();
}

void TNullBackend::DropFiles(THandle window, const std::vector<std::string>& paths)
{
    Expect(window, {TControlKind::MainWindow}, "DropFiles");
    // The log names every dropped path although the event carries only the first; an empty drop is
    // logged and fires nothing.
    Log("Drop " + Name(window) + " " + Join(paths, '|'));
    if (!paths.empty())
        window->Events.DropFile(paths.front());
}

void TNullBackend::PressEscape(THandle window)
{
    Expect(window, {TControlKind::MainWindow}, "PressEscape");
    window->Events.Escape();
}

// Unlike SetBounds, this fires Resize even when the size stays the same, and it writes no log line
// of its own.
void TNullBackend::Resize(THandle window, int width, int height)
{
    window->Bounds.Width = width;
    window->Bounds.Height = height;
    window->Events.Resize();
}

void TNullBackend::EditRow(THandle table, size_t row, const std::vector<std::string>& cells)
{
    Expect(table, {TControlKind::StringTable}, "EditRow");
    if (!table->Desc.RowEditing)
        Refuse("EditRow on a table without row editing");
    if (row >= table->Rows.size())
        Refuse("EditRow past the last row");
    std::vector<std::string>& shown = table->Rows[row];
    // Copies no further than the shortest of the three. A row of 4 cells in a table of 3 columns,
    // edited with 5 cells, gets 3 new ones, and its fourth cell, which no column shows, is kept.
    const size_t n = std::min({cells.size(), shown.size(), table->Columns.size()});
    std::copy_n(cells.begin(), n, shown.begin());
}

void TNullBackend::FireTimers()
{
    // The ids are gathered first because a tick may start or stop timers, which would upset a walk
    // over the map itself. A timer started by a tick waits for the next FireTimers.
    std::vector<TTimerId> ids;
    for (auto& [id, tick] : Timers)
        ids.push_back(id);
    for (TTimerId id : ids) {
        auto it = Timers.find(id);
        if (it == Timers.end())
            continue;                            // stopped by an earlier tick
        std::function<void()> tick = it->second; // the tick may stop its own timer
        tick();
    }
}

std::unique_ptr<keel::TMessageLoop> TNullBackend::CreateMessageLoop()
{
    return std::make_unique<keel::TQueueLoop>();
}

THandle TNullBackend::CreateControl(const TControlDesc& desc, TControlEvents events)
{
    OnWindowThread("CreateControl");
    // Comparing the two truths refuses both cases at once: a main window with a parent and any
    // other control without one.
    if ((desc.Parent == nullptr) != (desc.Kind == TControlKind::MainWindow))
        Refuse("CreateControl: only a main window has no parent");
    if (desc.Parent != nullptr)
        Expect(desc.Parent, {TControlKind::MainWindow, TControlKind::Panel}, "CreateControl's parent");
    auto control = std::make_unique<TNativeControl>();
    control->Id = NextId++;
    control->Desc = desc;
    control->Events = std::move(events);
    control->Bounds = desc.Bounds;
    control->Text = desc.Text;
    control->Visible = desc.Kind != TControlKind::MainWindow; // a child shows with its window
    // Replaces whatever height the description asked for.
    if (desc.Kind == TControlKind::StatusBar)
        control->Bounds.Height = StatusBarHeight; // sized by the system, like a real status bar
    // Taken before the move, which leaves control empty. The record itself stays at the same
    // address in the map, so the handle holds while other controls come and go.
    THandle handle = control.get();
    Controls[handle->Id] = std::move(control);
    Log("Create " + Name(handle) + " in " + Name(desc.Parent) + " \"" + desc.Text + "\"");
    return handle; // no Change for the text a box is made with
}

void TNullBackend::DestroyControl(THandle control)
{
    Expect(control, {}, "DestroyControl");
    // Logged before the erase, since Name reads the record that the erase frees. The handle must
    // not be used after this call.
    Log("Destroy " + Name(control));
    Controls.erase(control->Id);
}

void TNullBackend::SetBounds(THandle control, TRect bounds)
{
    Expect(control, {}, "SetBounds");
    // Compared before Bounds is overwritten. A move from 0,0 to 5,0 at the same size gives false,
    // so the handler is not called.
    const bool resized = bounds.Width != control->Bounds.Width || bounds.Height != control->Bounds.Height;
    control->Bounds = bounds;
    Log("Bounds " + Name(control) + " " + RectText(bounds));
    if (resized)
        control->Events.Resize(); // so a panel lays its children out again
}

TRect TNullBackend::GetBounds(THandle control)
{
    Expect(control, {}, "GetBounds");
    return control->Bounds;
}

TRect TNullBackend::ClientRect(THandle control)
{
    Expect(control, {}, "ClientRect");
    // The origin is 0,0 whatever the control's place in its parent, and the size is the full one
    // because controls here have no frame.
    return {0, 0, control->Bounds.Width, control->Bounds.Height};
}

void TNullBackend::SetVisible(THandle control, bool visible)
{
    Expect(control, {}, "SetVisible");
    control->Visible = visible;
    Log(std::string(visible ? "Show " : "Hide ") + Name(control));
}

void TNullBackend::SetText(THandle control, std::string_view text)
{
    Expect(control, TextKinds, "SetText");
    control->Text = text;
    control->ImageBytes = 0; // a text takes a picture's place
    Log("SetText " + Name(control) + " " + std::string(text));
    // Only an Edit reports a text set by the program; a Memo filled this way stays silent, whereas
    // Type reports for both.
    if (control->Desc.Kind == TControlKind::Edit)
        control->Events.Change();
}

std::string TNullBackend::GetText(THandle control)
{
    Expect(control, TextKinds, "GetText");
    return control->Text;
}

void TNullBackend::SetListRows(THandle list, core::TRows rows)
{
    // Refusals and log lines use the name SetListItems, so a test searching Calls has to look for
    // that word.
    Expect(list, {TControlKind::ListBox}, "SetListItems");
    // the rows as strings, for tests to read
    list->Items.clear();
    for (uint32_t k = 0; k < rows->Count(); ++k)
        list->Items.emplace_back(rows->Row(k));
    // Old row numbers mean nothing in the new list, so the selection is dropped, without a Select
    // event.
    list->Selected = -1;
    list->Selection.clear();
    Log("SetListItems " + Name(list) + " " + Join(list->Items, '|'));
}

void TNullBackend::AddColumn(THandle table, std::string_view name, int width)
{
    Expect(table, {TControlKind::StringTable}, "AddColumn");
    table->Columns.emplace_back(std::string(name), width);
    Log("AddColumn " + Name(table) + " " + std::string(name) + "=" + std::to_string(width));
}

void TNullBackend::SetTableRows(THandle table, core::TRows rows, char delimiter)
{
    Expect(table, {TControlKind::StringTable}, "SetTableRows");
    table->Rows.clear();
    table->Selection.clear();
    // every cell of each row as a string, for tests to read
    for (uint32_t k = 0; k < rows->Count(); ++k) {
        // The reference points into Rows and holds only until the next row is added, so it is
        // taken afresh in each round.
        std::vector<std::string>& cells = table->Rows.emplace_back();
        std::string_view row = rows->Row(k);
        // Each round takes the text before a delimiter, and what is left after the last one is
        // added below. With ';' the row "a;;b" gives "a", "" and "b", "a;" ends in an empty cell,
        // and an empty row gives one empty cell.
        for (size_t at; (at = row.find(delimiter)) != std::string_view::npos; row.remove_prefix(at + 1))
            cells.emplace_back(row.substr(0, at));
        cells.emplace_back(row);
    }
    // Only the number of rows is logged; the cells themselves are read from Rows.
    Log("SetTableRows " + Name(table) + " " + std::to_string(rows->Count()));
}

void TNullBackend::AddRow(THandle table, const std::vector<std::string>& cells)
{
    // The cells are stored as given, even when their number differs from that of the columns.
    Expect(table, {TControlKind::StringTable}, "AddRow");
    table->Rows.push_back(cells);
    Log("AddRow " + Name(table) + " " + Join(cells, '|'));
}

void TNullBackend::ClearRows(THandle table)
{
    Expect(table, {TControlKind::StringTable}, "ClearRows");
    table->Rows.clear();
    Log("ClearRows " + Name(table));
}

void TNullBackend::SetProgressRange(THandle bar, int32_t max)
{
    Expect(bar, {TControlKind::ProgressBar}, "SetProgressRange");
    bar->Max = max;
    Log("Range " + Name(bar) + " " + std::to_string(max));
}

void TNullBackend::SetProgressPosition(THandle bar, int32_t position)
{
    Expect(bar, {TControlKind::ProgressBar}, "SetProgressPosition");
    // Kept exactly as passed, without limiting it to Max, so a test sees the caller's own number.
    bar->Position = position;
    Log("Position " + Name(bar) + " " + std::to_string(position));
}

void TNullBackend::SetProgressMarquee(THandle bar, bool moving)
{
    Expect(bar, {TControlKind::ProgressBar}, "SetProgressMarquee");
    bar->Marquee = moving;
    Log("Marquee " + Name(bar) + " " + (moving ? "1" : "0"));
}

TTimerId TNullBackend::StartTimer(int intervalMs, std::function<void()> tick)
{
    OnWindowThread("StartTimer");
    // Ids only go up and are not reused, so a late StopTimer for an old id cannot stop a newer
    // timer. The interval is just logged: no clock runs, and FireTimers alone calls the tick.
    const TTimerId id = NextTimer++;
    Timers[id] = std::move(tick);
    Log("StartTimer " + std::to_string(id) + " " + std::to_string(intervalMs));
    return id;
}

void TNullBackend::StopTimer(TTimerId timer)
{
    OnWindowThread("StopTimer");
    // An unknown or already stopped id erases nothing, but the call is still logged.
    Timers.erase(timer);
    Log("StopTimer " + std::to_string(timer));
}

bool TNullBackend::OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path)
{
    OnWindowThread("OpenFileDialog");
    LastOpenDesc = desc;
    Log("OpenFileDialog " + Name(owner));
    if (OpenAnswers.empty())
        return false;
    // Copied out before the pop destroys it. A queued nullopt is used up like a path: nullopt
    // followed by "a" cancels the first dialog and gives "a" to the second.
    std::optional<std::string> answer = OpenAnswers.front();
    OpenAnswers.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool TNullBackend::BrowseFolderDialog(THandle owner, std::string_view title, std::string& path)
{
    OnWindowThread("BrowseFolderDialog");
    LastFolderTitle = title;
    // path carries the start folder in and the chosen one out, so it is recorded before an answer
    // can overwrite it. A cancelled dialog leaves it unchanged.
    LastFolderStart = path;
    Log("BrowseFolderDialog " + Name(owner));
    if (FolderAnswers.empty())
        return false;
    std::optional<std::string> answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

void TNullBackend::ShowMessageBox(THandle owner, std::string_view caption, std::string_view text)
{
    OnWindowThread("ShowMessageBox");
    MessageBoxes.emplace_back(std::string(caption), std::string(text));
    Log("MessageBox " + Name(owner) + " " + std::string(caption));
}

// Goes into the same MessageBoxes list as ShowMessageBox, so only the log's verb tells the two
// calls apart.
void TNullBackend::ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text)
{
    OnWindowThread("ShowMessageBoxUtf8");
    MessageBoxes.emplace_back(std::string(caption), std::string(text));
    Log("MessageBoxUtf8 " + Name(owner) + " " + std::string(caption));
}

bool TNullBackend::PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password)
{
    OnWindowThread("PasswordDialog");
    LastPasswordDesc = desc;
    PasswordMasked.clear();
    Log("PasswordDialog " + Name(owner) + " " + desc.Title); // never the text typed
    std::vector<TPasswordStep> steps;
    // Without a queued list steps stays empty, the loop below does not run and the dialog counts
    // as cancelled.
    if (!PasswordAnswers.empty()) {
        steps = std::move(PasswordAnswers.front());
        PasswordAnswers.pop_front();
    }
    // The dialog's own state: the entry's text and whether it is shown as dots.
    std::string entry;
    bool masked = true;
    bool confirmed = false;
    for (const TPasswordStep& step : steps) {
        if (step.Kind == TPasswordStep::Type)
            entry += step.Text;
        else if (step.Kind == TPasswordStep::ToggleShow)
            masked = !masked;
        // Recorded after the step has taken effect, the closing one included: Type, ToggleShow, Ok
        // gives true, false, false.
        PasswordMasked.push_back(masked);
        if (step.Kind == TPasswordStep::Ok || step.Kind == TPasswordStep::Cancel) {
            // The first Ok or Cancel closes the dialog, and steps queued behind it are ignored.
            confirmed = step.Kind == TPasswordStep::Ok;
            break;
        }
    }
    // The caller's password changes only on Ok, and it has to be copied before ForgetSecret is
    // given the entry.
    if (confirmed)
        password = entry;
    ForgetSecret(entry);
    return confirmed;
}

std::vector<int32_t> TNullBackend::GetSelection(THandle control)
{
    Expect(control, {TControlKind::ListBox, TControlKind::StringTable}, "GetSelection");
    return control->Selection;
}

// A selection made by the program: unlike Pick it fires no Select event, and the log shows only
// how many rows were set.
void TNullBackend::SetSelection(THandle control, const std::vector<int32_t>& rows)
{
    Expect(control, {TControlKind::ListBox, TControlKind::StringTable}, "SetSelection");
    control->Selection = rows;
    control->Selected = rows.empty() ? -1 : rows.front();
    Log("SetSelection " + Name(control) + " " + std::to_string(rows.size()));
}

void TNullBackend::SetFocus(THandle control)
{
    // Only the thread is checked, so a null control is accepted: Focused becomes null and the log
    // says "none".
    OnWindowThread("SetFocus");
    Focused = control;
    Log("SetFocus " + Name(control));
}

int TNullBackend::AskDialog(THandle owner, std::string_view caption, std::string_view text,
                            const std::vector<std::string>& answers)
{
    OnWindowThread("AskDialog");
    Asked.push_back({std::string(caption), std::string(text), answers});
    Log("AskDialog " + Name(owner) + " " + std::string(caption));
    int answer = -1;
    if (!AskAnswers.empty()) {
        answer = AskAnswers.front();
        AskAnswers.pop_front();
    }
    // An index outside the answers counts as closing the dialog: with two answers, a queued 1 is
    // returned but a queued 2 gives -1.
    return answer >= 0 && static_cast<size_t>(answer) < answers.size() ? answer : -1;
}

bool TNullBackend::ShowImage(THandle memo, const std::vector<uint8_t>& bytes)
{
    Expect(memo, {TControlKind::Memo}, "ShowImage");
    // a picture starts with a signature; anything else cannot be drawn
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 8));
    // A text shorter than a signature cannot start with it, so empty or cut-off bytes are refused
    // as well.
    const bool image = head.starts_with("\x89PNG") || head.starts_with("\xFF\xD8\xFF") || head.starts_with("GIF8") ||
                       head.starts_with("BM");
    Log("ShowImage " + Name(memo) + " " + std::to_string(bytes.size()) + (image ? "" : " refused"));
    // A refused picture leaves the memo showing what it showed before. Text is not cleared by a
    // picture either, so GetText still returns it.
    if (image)
        memo->ImageBytes = bytes.size();
    return image;
}

void TNullBackend::SetFixedPitch(THandle memo, bool fixed)
{
    Expect(memo, {TControlKind::Memo}, "SetFixedPitch");
    Log("SetFixedPitch " + Name(memo) + (fixed ? " on" : " off"));
    memo->FixedPitch = fixed;
}

bool TNullBackend::OpenWithDefaultApp(THandle owner, std::string_view path, std::string& error)
{
    OnWindowThread("OpenWithDefaultApp");
    Log("OpenWithDefaultApp " + Name(owner) + " " + std::string(path));
    // The failure stays set until a test empties it, so each call fails in the meantime. Such a
    // call appears in the log but not in Opened, and error is written only here.
    if (!OpenFailure.empty()) {
        error = OpenFailure;
        return false;
    }
    Opened.emplace_back(path);
    return true;
}

} // namespace ui
