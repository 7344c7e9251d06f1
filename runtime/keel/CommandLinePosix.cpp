// The command line on POSIX systems: the bytes as the system gives them.
#include "keel/CommandLine.h"

namespace keel {

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void PrintUtf8ToConsole()
{
}

} // namespace keel
