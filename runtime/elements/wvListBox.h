// ListBox: a list of texts. doText replaces the items by the lines of a text;
// onClick is sent whenever the selection changes, with the item's text
// (DataType 1) or its index (DataType 0). The element keeps the text whole with
// where its lines lie; the window takes the items as strings.
#pragma once
#include "elements/wvWindow.h"
#include "keel/TextLines.h"

class TWVListBox : public TWVWindow {
public:
    // Settings
    uint8_t DataType = 0;

    explicit TWVListBox(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    core::TEvent onClick;
    // Takes a text value over (the receiver's right): no copy of megabytes.
    void doText(core::TData& value, uint16_t index);
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;
    void AfterRealize() override { Show(); }

private:
    keel::TTextLines List;
    void Show();
    void Selected(int32_t item);
};
