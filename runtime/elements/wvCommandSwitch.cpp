// CommandSwitch: a command to the event of its line.
#include "elements/wvCommandSwitch.h"

#include "keel/StringList.h"

void TWVCommandSwitch::doCommand(core::TData& value, uint16_t)
{
    keel::TStringList lines;
    lines.SetText(Commands);
    const std::string command = value.ToText();
    for (int32_t k = 0; k < lines.Count() && k < MaxOut; ++k)
        if (lines[k] == command) {
            Events[k]->Send(value);
            return;
        }
}
