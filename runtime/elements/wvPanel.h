// Panel: a plain window that holds aligned controls (a row of a form).
#pragma once
#include "elements/wvWindow.h"

#include <string>

class TWVPanel : public TWVWindow {
public:
    // Settings
    std::string Caption;
    int BevelInner = 0; // 1: lowered inner bevel

    explicit TWVPanel(TWVWindow* parent) : TWVWindow(parent) { Color = ui::ColorButtonFace; }

protected:
    ui::TControlDesc Desc() const override
    {
        ui::TControlDesc desc;
        desc.Kind = ui::TControlKind::Panel;
        desc.Text = Caption;
        desc.BevelInner = BevelInner;
        return desc;
    }
    ui::TControlEvents Events() override
    {
        ui::TControlEvents events;
        events.Resize = [this] { Relayout(); };
        return events;
    }
};
