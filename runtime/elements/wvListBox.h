// ListBox: a list of texts. doText replaces the items by the rows of a value (a
// listing's shared rows, or the lines of a text); onClick is sent whenever the
// selection changes, with the item's text (DataType 1) or its index (DataType 0).
// The element and the window share the rows: a list of a million names costs no
// string per item in either.
#pragma once
#include "core/Rows.h"
#include "elements/DragAnswer.h"
#include "elements/wvWindow.h"

#include <memory>
#include <string>
#include <vector>

class TWVListBox : public TWVWindow {
public:
    // Settings
    uint8_t DataType = 0;
    bool MultiSelect = false; // several items may be picked (Ctrl, Shift)
    bool DragOut = false;     // the user may drag the picked items out of the window as files

    explicit TWVListBox(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    core::TEvent onClick;
    // An item double-clicked or Enter pressed on it: its index.
    core::TEvent onActivate;
    // Whenever the user picks items (MultiSelect): their indices, one per line, so
    // that another view of the same rows picks the same (doSelectRows).
    core::TEvent onSelectRows;
    // Picks the items whose indices the value's lines hold.
    void doSelectRows(core::TData& value, uint16_t index);
    // The picked items were dragged out of the window and a drop target asks for
    // them (DragOut): their texts (DataType 1) or indices (DataType 0), one per
    // line. The receiver answers through doDragFiles while the event lasts, else
    // nothing is dropped.
    core::TEvent onDragOut;
    // The answer to onDragOut while it lasts: the files the dragged items are, full
    // paths in the system's form, as rows (one path each) or lines; none cancels
    // the drag. Ignored at any other time.
    void doDragFiles(core::TData& value, uint16_t index);
    // The picked item's index (the first one's), on onActivate; nothing when none is.
    void doActivate(core::TData& value, uint16_t index);
    // Takes the rows of the value, or its text over (the receiver's right): no copy
    // of megabytes either way.
    void doText(core::TData& value, uint16_t index);
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);

    int32_t Count() const { return static_cast<int32_t>(Items->Count()); }

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;
    void AfterRealize() override { Show(); }

private:
    core::TRows Items = std::make_shared<core::TTextRows>(std::string());
    // The rows that doAdd appends to: the list's own, never rows shared with a sender.
    std::shared_ptr<core::TTextRows> Own;
    TDragAnswer Dragged; // onDragOut's question, doDragFiles's answer
    std::vector<std::string> DragOutFiles();
    void Show();
    void Selected(int32_t item);
};
