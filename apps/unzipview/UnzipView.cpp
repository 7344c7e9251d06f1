// The archive browser's program run.
#include "UnzipView.h"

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
    core::RunStartStep();         // events on; the window shows
    ClassMainForm_2164860->MainForm->Run();
    delete ClassMainForm_2164860; // elements in reverse order; a running extraction stops
    return 0;
}
