// unzipview on Linux. A first argument other than "/ih" is an archive to list at
// start, as file managers pass it: it goes into the path box as if chosen in the
// open dialog, and the box's change opens it.
#include "GtkStart.h"
#include "ProgramEntry.h"
#include "UnzipView.h"
#include "elements/Backend.h"
#include "keel/TempFiles.h"
#include "wvChildPanel_180D280.h"
#include "wvMainForm_2164860.h"

#include <memory>
#include <string>

namespace {

// Runs once the window's message loop runs, that is after the start step.
void ListAtStart(std::string path)
{
    auto timer = std::make_shared<ui::TTimerId>();
    *timer = ui::Backend()->StartTimer(1, [timer, path] {
        ui::Backend()->StopTimer(*timer);
        if (ClassMainForm_2164860 == nullptr)
            return;
        auto* row = static_cast<TClassChildPanel_180D280*>(ClassMainForm_2164860->ChildPanel_180D280->Child());
        core::TData value = core::TData::FromText(path);
        row->Edit->doText(value, 0);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Closing the window stops an extraction and removes its files on the way out;
    // a signal (Ctrl+C in the terminal, the session ending) skips that way.
    keel::RemoveTempFilesWhenInterrupted();
    return RunOverGtk("unzipview", argc, argv, [](std::string_view first) {
        if (!first.empty() && !IsInfoRequest(first))
            ListAtStart(std::string(first));
        return RunUnzipView(first);
    });
}
