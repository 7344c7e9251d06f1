// ProgressBar: position and range from integer values, and the moving (marquee)
// display. The range starts as 0 to 100.
#pragma once
#include "elements/wvWindow.h"

class TWVProgressBar : public TWVWindow {
public:
    explicit TWVProgressBar(TWVWindow* parent) : TWVWindow(parent) { Color = ui::ColorButtonShadow; }

    // Points
    void doPosition(core::TData& value, uint16_t index);
    // The range becomes 0 to the value.
    void doMax(core::TData& value, uint16_t index);
    // The integer 0 stops the moving display and returns to the normal bar; any
    // other value (a text "0" included) starts it.
    void doStateMarquee(core::TData& value, uint16_t index);

    int32_t Position() const { return Pos; }
    int32_t Max() const { return RangeMax; }
    bool Marquee() const { return Moving; }

protected:
    ui::TControlDesc Desc() const override;
    void AfterRealize() override;

private:
    int32_t Pos = 0;
    int32_t RangeMax = 100; // not Top: that is the window's position setting
    bool Moving = false;
};
