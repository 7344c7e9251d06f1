// The headless backend: records calls and keeps control state in memory.
#include "null/NullBackend.h"

namespace ui {

namespace {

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

std::string RectText(TRect r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

constexpr int StatusBarHeight = 20;

} // namespace

std::string TNullBackend::Name(THandle control)
{
    return control == nullptr ? "none" : std::string(KindName(control->Desc.Kind)) + "#" + std::to_string(control->Id);
}

TNativeControl* TNullBackend::Find(TControlKind kind, int nth)
{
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

void TNullBackend::Type(THandle edit, std::string_view text)
{
    edit->Text = text;
    edit->Events.Change();
}

void TNullBackend::Resize(THandle window, int width, int height)
{
    window->Bounds.Width = width;
    window->Bounds.Height = height;
    window->Events.Resize();
}

void TNullBackend::FireTimers()
{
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
    auto control = std::make_unique<TNativeControl>();
    control->Id = NextId++;
    control->Desc = desc;
    control->Events = std::move(events);
    control->Bounds = desc.Bounds;
    control->Text = desc.Text;
    if (desc.Kind == TControlKind::StatusBar)
        control->Bounds.Height = StatusBarHeight; // sized by the system, like a real status bar
    THandle handle = control.get();
    Controls[handle->Id] = std::move(control);
    Log("Create " + Name(handle) + " in " + Name(desc.Parent) + " \"" + desc.Text + "\"");
    if (desc.Kind == TControlKind::Edit && !desc.Text.empty())
        handle->Events.Change(); // a real box reports its first text too
    return handle;
}

void TNullBackend::DestroyControl(THandle control)
{
    Log("Destroy " + Name(control));
    Controls.erase(control->Id);
}

void TNullBackend::SetBounds(THandle control, TRect bounds)
{
    control->Bounds = bounds;
    Log("Bounds " + Name(control) + " " + RectText(bounds));
}

void TNullBackend::SetVisible(THandle control, bool visible)
{
    control->Visible = visible;
    Log(std::string(visible ? "Show " : "Hide ") + Name(control));
}

void TNullBackend::SetText(THandle control, std::string_view text)
{
    control->Text = text;
    Log("SetText " + Name(control) + " " + std::string(text));
    if (control->Desc.Kind == TControlKind::Edit)
        control->Events.Change();
}

void TNullBackend::SetListItems(THandle list, const std::vector<std::string>& items)
{
    list->Items = items;
    list->Selected = -1;
    Log("SetListItems " + Name(list) + " " + Join(items, '|'));
}

void TNullBackend::AddColumn(THandle table, std::string_view name, int width)
{
    table->Columns.emplace_back(std::string(name), width);
    Log("AddColumn " + Name(table) + " " + std::string(name) + "=" + std::to_string(width));
}

void TNullBackend::AddRow(THandle table, const std::vector<std::string>& cells)
{
    table->Rows.push_back(cells);
    Log("AddRow " + Name(table) + " " + Join(cells, '|'));
}

void TNullBackend::ClearRows(THandle table)
{
    table->Rows.clear();
    Log("ClearRows " + Name(table));
}

void TNullBackend::SetProgressRange(THandle bar, int32_t max)
{
    bar->Max = max;
    Log("Range " + Name(bar) + " " + std::to_string(max));
}

void TNullBackend::SetProgressPosition(THandle bar, int32_t position)
{
    bar->Position = position;
    Log("Position " + Name(bar) + " " + std::to_string(position));
}

void TNullBackend::SetProgressMarquee(THandle bar, bool moving)
{
    bar->Marquee = moving;
    Log("Marquee " + Name(bar) + " " + (moving ? "1" : "0"));
}

TTimerId TNullBackend::StartTimer(int intervalMs, std::function<void()> tick)
{
    const TTimerId id = NextTimer++;
    Timers[id] = std::move(tick);
    Log("StartTimer " + std::to_string(id) + " " + std::to_string(intervalMs));
    return id;
}

void TNullBackend::StopTimer(TTimerId timer)
{
    Timers.erase(timer);
    Log("StopTimer " + std::to_string(timer));
}

bool TNullBackend::OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path)
{
    LastOpenSpec = desc;
    Log("OpenFileDialog " + Name(owner));
    if (OpenAnswers.empty())
        return false;
    std::optional<std::string> answer = OpenAnswers.front();
    OpenAnswers.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool TNullBackend::BrowseFolderDialog(THandle owner, std::string_view title, std::string& path)
{
    LastFolderTitle = title;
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
    MessageBoxes.emplace_back(std::string(caption), std::string(text));
    Log("MessageBox " + Name(owner) + " " + std::string(caption));
}

} // namespace ui
