// Edit: a one-line text box. Text is the initial text and afterwards always the
// box's current text; as a value source it answers a pull with that text
// (LinkData(point, edit, &TWVEdit::Text)). onChange is sent with the text after
// every change, by the user or by doText, but not for the initial text.
#pragma once
#include "elements/wvWindow.h"

#include <string>

class TWVEdit : public TWVWindow {
public:
    // Settings
    std::string Text;
    uint8_t ReadOnly = 1; // 0: read-only (the user cannot type); 1: editable
    // A find box: doShowFind shows it with the focus in it; Escape in it empties and
    // hides it, then sends onEscape (where the focus goes back to).
    bool FindBox = false;

    explicit TWVEdit(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    core::TEvent onChange;
    core::TEvent onEscape; // Escape pressed in a find box
    // Sets the box's text to the value's text (the caret's start stays where it was).
    void doText(core::TData& value, uint16_t index);
    void doShowFind(core::TData& value, uint16_t index);

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;

private:
    void Changed();
    void EndFind();
};
