// Button: sends its own Value on onClick when pressed.
#pragma once
#include "elements/wvWindow.h"

#include <string>

class TWVButton : public TWVWindow {
public:
    // Settings
    std::string Caption;
    core::TData Value; // what onClick carries (none by default)

    explicit TWVButton(TWVWindow* parent) : TWVWindow(parent) { Color = ui::ColorButtonFace; }

    // Points
    core::TEvent onClick;
    // Presses the button from a link.
    void doClick(core::TData&, uint16_t) { Pressed(); }

protected:
    ui::TControlDesc Desc() const override
    {
        ui::TControlDesc desc;
        desc.Kind = ui::TControlKind::Button;
        desc.Text = Caption;
        return desc;
    }
    ui::TControlEvents Events() override
    {
        ui::TControlEvents events;
        events.Click = [this] { Pressed(); };
        return events;
    }

private:
    void Pressed()
    {
        core::TData value = Value;
        onClick.Send(value);
    }
};
