// The archive browser's program run.
#include "UnzipView.h"

#include "BrowserSettings.h"
#include "ProgramEntry.h"
#include "core/Runtime.h"
#include "wvChildPanel_180D280.h"
#include "wvMainForm_2164860.h"

#include <memory>
#include <string>

namespace {

// Puts an archive in the path box once the window's message loop runs (after the
// start step), as if it had been chosen in the open dialog: the box's change opens it.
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

int RunUnzipView(std::string_view firstArgument)
{
    if (IsInfoRequest(firstArgument)) {
        ShowInfoBox();
        return 0;
    }
    new TClassMainForm_2164860(); // sets ClassMainForm_2164860 as its first step
    // A settings file that is missing or damaged gives the settings of the first view.
    const std::string settingsPath = keel::SettingsPath("unzipview");
    keel::TSettings settings;
    if (!settingsPath.empty())
        settings.Load(settingsPath);
    ApplySettings(*ClassMainForm_2164860, settings);
    core::RunStartStep(); // events on; the window shows
    if (!firstArgument.empty())
        ListAtStart(std::string(firstArgument)); // "Open with" of a file manager, or a command line
    ClassMainForm_2164860->MainForm->Run();
    StoreSettings(*ClassMainForm_2164860, settings);
    delete ClassMainForm_2164860; // elements in reverse order; a running extraction stops
    if (!settingsPath.empty())
        settings.Save(settingsPath); // nothing is lost when it cannot be written: the next start has defaults
    return 0;
}
