// TWVWindow, the base of the window elements: position and alignment settings,
// the parent/child tree, and the native control made through the backend. A
// window element is built with its parent (nullptr for the main window); its
// control is made at the run step (a start call), so the container's settings are
// in place by then, and it is destroyed with the element. Window elements are
// called on the window thread; a worker reaches them through SendToUiThread.
#pragma once
#include "core/Points.h"
#include "elements/Backend.h"
#include "elements/Layout.h"

#include <string>
#include <vector>

class TWVWindow : public core::TElement {
public:
    // Settings, read when the control is made.
    int Left = 0;
    int Top = 0;
    int Width = 100;
    int Height = 100;
    ui::TAlign Align = ui::TAlign::None;
    uint8_t ModeSp = 0; // 1: a splitter follows the control (left, right, top or bottom aligned)
    ui::TFont Font;
    uint32_t Color = ui::ColorWindow;
    int Margin = 0; // between this window's edges and its aligned children, and between them
    // False: the control is made hidden. A hidden child takes no room in its
    // parent's layout. Ignored for the main window, which its start step shows.
    bool Visible = true;
    std::vector<ui::TMenuItem> Menu;      // the context menu (a list, table or edit); empty: the system's
    std::vector<ui::TShortcut> Shortcuts; // keys that send onCommand: a main window's anywhere in it
    std::string AccessibleName;           // what a screen reader calls the control; empty: its caption

    explicit TWVWindow(TWVWindow* parent);
    ~TWVWindow() override;

    TWVWindow* ParentWindow() const { return Parent; }
    ui::THandle Handle() const { return Control; }
    bool Realized() const { return Control != nullptr; }
    // Makes the control (after its parent's), its splitter and its children's
    // controls, then lays out. No effect when it exists already.
    void Realize();
    // Places the aligned children (and their splitters) in the client area.
    void Relayout();

    // Points
    // Shows the control when the value's integer (TData::ToInt) is not 0, hides it
    // when it is; the parent lays its children out again, so the others close the
    // gap or make room. No effect on the main window.
    void doVisible(core::TData& value, uint16_t index);
    // Moves the keyboard focus to the control.
    void doFocus(core::TData& value, uint16_t index);
    // A menu item chosen or a shortcut key pressed: the command's text.
    core::TEvent onCommand;

protected:
    // How the control is made; Bounds, Parent, Font and Color are filled in by the base.
    virtual ui::TControlDesc Desc() const = 0;
    virtual ui::TControlEvents Events() { return {}; }
    // Runs once the control exists (initial content); control events are ignored meanwhile.
    virtual void AfterRealize() {}
    // False for a main window's status bar, which lies below the aligned area.
    virtual bool TakesPartInLayout() const { return true; }
    // True while the control is being made and filled.
    bool Creating() const { return CreatingNow; }
    ui::TBackend& UseBackend() const;

private:
    TWVWindow* Parent;
    std::vector<TWVWindow*> Children; // in creation order
    ui::THandle Control = nullptr;
    ui::THandle Splitter = nullptr;
    int SplitSize = 0; // the kept width or height when a splitter follows
    bool CreatingNow = false;

    bool HasSplitter() const;
    void ShowControl(bool visible); // with its splitter
    void Unrealize();
    void DragSplitter(int delta);
};
