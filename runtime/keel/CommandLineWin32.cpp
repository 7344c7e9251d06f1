// The command line on Windows: the wide command line split as the C runtime
// splits it, and a console switched to UTF-8 output.
#include "keel/CommandLine.h"
#include "keel/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

namespace keel {

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

namespace {

UINT PreviousOutputCodePage = 0;

void RestoreOutputCodePage()
{
    SetConsoleOutputCP(PreviousOutputCodePage);
}

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

void PrintUtf8ToConsole()
{
    if (PreviousOutputCodePage != 0 || (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)))
        return;
    PreviousOutputCodePage = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreOutputCodePage); // the console is the user's: it gets its code page back
    else
        PreviousOutputCodePage = 0;
}

} // namespace keel
