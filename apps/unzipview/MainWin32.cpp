// The browser on Windows: the Win32 backend made on this thread, which becomes
// the window thread, then the program run with the first command-line argument
// (UTF-8, from the wide command line): an archive to list at start, or "/ih".
#include "UnzipView.h"
#include "keel/CommandLine.h"
#include "win32/Win32Backend.h"

int main(int argc, char** argv)
{
    ui::TWin32Backend backend;
    ui::SetBackend(&backend);
    const std::vector<std::string> arguments = keel::Utf8Arguments(argc, argv);
    const int exitCode = RunUnzipView(arguments.size() > 1 ? arguments[1] : "");
    ui::SetBackend(nullptr);
    return exitCode;
}
