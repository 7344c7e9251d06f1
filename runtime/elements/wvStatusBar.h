// StatusBar: a single-text status bar along the bottom of its window, outside
// the aligned area. doText shows the text; doText2 shows the first line of it;
// doNote puts a note before that text (what a view shows: "12 of 65 000
// entries") until an empty note takes it away.
#pragma once
#include "elements/wvWindow.h"

#include <string>

class TWVStatusBar : public TWVWindow {
public:
    // Settings
    bool SizeGrip = true;
    std::string Text; // the text given (without the note)

    explicit TWVStatusBar(TWVWindow* parent) : TWVWindow(parent) {}

    // Points
    void doText(core::TData& value, uint16_t index);
    // One line per part; with the bar's single part, the first line is shown.
    void doText2(core::TData& value, uint16_t index);
    void doNote(core::TData& value, uint16_t index);
    // What the bar shows: the note, then the text.
    std::string Shown() const;

protected:
    ui::TControlDesc Desc() const override;
    bool TakesPartInLayout() const override { return false; }

private:
    std::string Note;
    void Show(std::string text);
};
