// The command line and the console in the core's encoding, UTF-8. On Windows the
// arguments come from the wide command line, whatever the ANSI code page, and a
// console shows the UTF-8 a program prints; elsewhere both are UTF-8 already.
#pragma once
#include <string>
#include <vector>

namespace keel {

// argv as UTF-8 texts, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Windows: a console on stdout or stderr shows the UTF-8 bytes printed to it (its
// output code page is UTF-8 until the program ends). Redirected output gets the
// bytes as they are. Elsewhere nothing.
void PrintUtf8ToConsole();

} // namespace keel
