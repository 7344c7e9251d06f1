// The browser on Windows: the Win32 backend made on this thread, which becomes
// the window thread, then the program run with the first command-line argument.
#include "UnzipView.h"
#include "win32/Win32Backend.h"

int main(int argc, char** argv)
{
    ui::TWin32Backend backend;
    ui::SetBackend(&backend);
    const int exitCode = RunUnzipView(argc > 1 ? argv[1] : "");
    ui::SetBackend(nullptr);
    return exitCode;
}
