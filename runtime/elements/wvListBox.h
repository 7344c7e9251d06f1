// ListBox: a list of texts. doText replaces the items by the lines of a text;
// onClick is sent whenever the selection changes, with the item's text
// (DataType 1) or its index (DataType 0).
#pragma once
#include "elements/wvWindow.h"
#include "keel/StringList.h"

class TWVListBox : public TWVWindow {
public:
    // Settings
    uint8_t DataType = 0;

    explicit TWVListBox(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    core::TEvent onClick;
    void doText(core::TData& value, uint16_t index);
    void doAdd(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);

    const keel::TStringList& Items() const { return List; }

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;
    void AfterRealize() override { Show(); }

private:
    keel::TStringList List;
    void Show();
    void Selected(int32_t item);
};
