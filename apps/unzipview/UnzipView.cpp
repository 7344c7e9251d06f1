// The archive browser's program run.
#include "UnzipView.h"

#include "BrowserSettings.h"
#include "ProgramEntry.h"
#include "core/Runtime.h"
#include "wvMainForm_2164860.h"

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
    ClassMainForm_2164860->MainForm->Run();
    StoreSettings(*ClassMainForm_2164860, settings);
    delete ClassMainForm_2164860; // elements in reverse order; a running extraction stops
    if (!settingsPath.empty())
        settings.Save(settingsPath); // nothing is lost when it cannot be written: the next start has defaults
    return 0;
}
