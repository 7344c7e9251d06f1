// Window element base: control creation, the child tree, splitters and layout.
#include "elements/wvWindow.h"

#include <algorithm>
#include <cassert>

namespace {
// Creates the controls of a window tree from the top down and places the children inside their
// parent. Each element registers with its parent on construction and realizes itself in the start
// step; a parent also realizes its children. Relayout reads the children's settings and state and
// sets their bounds, so changes in visibility, splitter size or membership end in a call to the
// parent's Relayout.
constexpr int SplitterThickness = 4;
} // namespace

TWVWindow::TWVWindow(TWVWindow* parent) : Parent(parent)
{
    if (Parent != nullptr)
        Parent->Children.push_back(this);
    RegisterStart([this] { Realize(); });
}

TWVWindow::~TWVWindow()
{
    // Children normally go first (containers free in reverse order); if one is
    // still here its control goes now, before this control takes it along.
    for (TWVWindow* child : Children) {
        child->Unrealize();
        // Keeps the child's own destructor from reaching into this destroyed parent.
        child->Parent = nullptr;
    }
    Unrealize();
    if (Parent != nullptr) {
        // Taken out before the layout runs, so the parent no longer visits this element.
        std::erase(Parent->Children, this);
        if (Parent->Realized())
            Parent->Relayout();
    }
}

ui::TBackend& TWVWindow::UseBackend() const
{
    ui::TBackend* backend = ui::Backend();
    assert(backend != nullptr && "install a backend before window elements are made");
    return *backend;
}

bool TWVWindow::HasSplitter() const
{
    return ModeSp == 1 && Align != ui::TAlign::None && Align != ui::TAlign::Client;
}

void TWVWindow::Realize()
{
    // Both the start step and the parent call this, so the second call must do nothing.
    if (Control != nullptr)
        return;
    if (Parent != nullptr && !Parent->Realized()) {
        Parent->Realize(); // makes this one too
        return;
    }
    ui::TBackend& backend = UseBackend();
    // Stays set until AfterRealize is done, so commands raised while the control is set up are not
    // sent on.
    CreatingNow = true;
    ui::TControlDesc desc = Desc();
    desc.Parent = Parent != nullptr ? Parent->Control : nullptr;
    desc.Bounds = {Left, Top, Width, Height};
    desc.Font = Font;
    desc.Color = Color;
    desc.Menu = Menu;
    desc.Shortcuts = Shortcuts;
    desc.AccessibleName = AccessibleName;
    ui::TControlEvents events = Events();
    events.Command = [this](const std::string& command) {
        if (!CreatingNow)
            onCommand.SendText(command);
    };
    Control = backend.CreateControl(desc, std::move(events));
    if (HasSplitter()) {
        // Child, gap and splitter together fill the size the settings give.
        const int parentMargin = Parent != nullptr ? Parent->Margin : 0;
        const bool sideways = Align == ui::TAlign::Left || Align == ui::TAlign::Right;
        // A left child of Width 200 under a parent margin of 4 gets 200 - 4 - 4 = 192; the size
        // never drops below 0.
        SplitSize = std::max((sideways ? Width : Height) - parentMargin - SplitterThickness, 0);
        ui::TControlDesc bar;
        bar.Kind = ui::TControlKind::Splitter;
        bar.Parent = desc.Parent;
        bar.Vertical = sideways;
        bar.Color = ui::ColorButtonFace;
        ui::TControlEvents events;
        events.Drag = [this](int delta) { DragSplitter(delta); };
        Splitter = backend.CreateControl(bar, std::move(events));
    }
    if (!Visible && Parent != nullptr)
        ShowControl(false);
    AfterRealize();
    CreatingNow = false;
    // Children need this control as their parent, so they come after it.
    for (TWVWindow* child : Children)
        child->Realize();
    Relayout();
    if (Parent != nullptr)
        Parent->Relayout();
}

void TWVWindow::doVisible(core::TData& value, uint16_t)
{
    const bool visible = value.ToInt() != 0;
    // A window without a parent ignores this point altogether.
    if (visible == Visible || Parent == nullptr)
        return;
    Visible = visible;
    if (!Realized())
        return;
    // Placed before it shows, so it never shows where it was last.
    if (!visible)
        ShowControl(false);
    // Visible is already updated, so the layout leaves out a hidden child and gives its room to
    // the others.
    Parent->Relayout();
    if (visible)
        ShowControl(true);
}

void TWVWindow::doFocus(core::TData&, uint16_t)
{
    if (Realized() && Visible)
        UseBackend().SetFocus(Control);
}

void TWVWindow::ShowControl(bool visible)
{
    ui::TBackend& backend = UseBackend();
    backend.SetVisible(Control, visible);
    if (Splitter != nullptr)
        backend.SetVisible(Splitter, visible);
}

// Clears both handles, so a second call, as from the child's destructor after its parent's, does
// nothing.
void TWVWindow::Unrealize()
{
    if (Control == nullptr)
        return;
    ui::TBackend& backend = UseBackend();
    if (Splitter != nullptr)
        backend.DestroyControl(Splitter);
    backend.DestroyControl(Control);
    Splitter = nullptr;
    Control = nullptr;
}

void TWVWindow::Relayout()
{
    if (Control == nullptr)
        return;
    ui::TBackend& backend = UseBackend();
    ui::TRect client = backend.ClientRect(Control);
    std::vector<ui::TLayoutItem> items;
    std::vector<ui::THandle> handles;
    for (TWVWindow* child : Children) {
        if (!child->Realized() || !child->Visible)
            continue;
        if (!child->TakesPartInLayout()) {
            // Such a child takes its height off the area: 400 with a bar of 20 leaves 380.
            // Placement starts after the loop, so this holds for children listed before it too.
            client.Height = std::max(client.Height - backend.GetBounds(child->Control).Height, 0);
            continue;
        }
        ui::TRect own{child->Left, child->Top, child->Width, child->Height};
        if (child->HasSplitter()) {
            const bool sideways = child->Align == ui::TAlign::Left || child->Align == ui::TAlign::Right;
            (sideways ? own.Width : own.Height) = child->SplitSize;
            // items and handles grow in step, since the placed rectangles are matched to controls
            // by index. The bar follows its child with the same alignment.
            items.push_back({child->Align, own});
            handles.push_back(child->Control);
            items.push_back({child->Align, {0, 0, SplitterThickness, SplitterThickness}});
            handles.push_back(child->Splitter);
        } else {
            items.push_back({child->Align, own});
            handles.push_back(child->Control);
        }
    }
    const std::vector<ui::TRect> placed = ui::LayoutAligned(client, Margin, items);
    for (size_t i = 0; i < placed.size(); ++i)
        backend.SetBounds(handles[i], placed[i]);
}

void TWVWindow::DragSplitter(int delta)
{
    // Moving the bar right or down widens a left or top child and narrows a right or bottom one.
    const bool grows = Align == ui::TAlign::Left || Align == ui::TAlign::Top;
    // A right child of 100 dragged by 30 shrinks to 70. The lower limit is 0; Width and Height
    // keep their settings, as only SplitSize changes.
    SplitSize = std::max(SplitSize + (grows ? delta : -delta), 0);
    if (Parent != nullptr)
        Parent->Relayout();
}
