// Memo: a multi-line text pane. doText replaces the whole text; a zero byte ends
// the text shown.
#pragma once
#include "elements/wvWindow.h"

#include <string>

class TWVMemo : public TWVWindow {
public:
    // Settings
    int ScrollBars = 0; // 0 none, 1 horizontal, 2 vertical, 3 both (lines do not wrap)
    bool ReadOnly = false;
    std::string Text; // the initial text; afterwards the text shown

    explicit TWVMemo(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    void doText(core::TData& value, uint16_t index);
    // The same in a fixed-pitch font, until the next doText: for texts in columns.
    void doFixedPitchText(core::TData& value, uint16_t index);
    // Shows the picture that the value's stream holds (from its start) in place of
    // the text, until the next text; a picture the system cannot draw shows a line
    // that says so.
    void doImage(core::TData& value, uint16_t index);

protected:
    ui::TControlDesc Desc() const override;

private:
    bool FixedPitch = false; // the text shows in a fixed-pitch font
    void ShowText(core::TData& value, bool fixedPitch);
};
