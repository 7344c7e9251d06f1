// The embedded-archive lister's program run.
#include "UnzipDemo.h"

#include "ProgramEntry.h"
#include "core/Runtime.h"
#include "wvMainForm_1E14480.h"

int RunUnzipDemo(std::string_view firstArgument)
{
    if (IsInfoRequest(firstArgument)) {
        ShowInfoBox();
        return 0;
    }
    new TClassMainForm_1E14480(); // sets ClassMainForm_1E14480 as its first step
    core::RunStartStep();         // events on; the window shows and the archive is listed
    ClassMainForm_1E14480->MainForm->Run();
    delete ClassMainForm_1E14480;
    return 0;
}
