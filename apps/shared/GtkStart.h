// The start of a program on Linux: opens the display, installs the GTK backend and
// runs the program with its first argument.
#pragma once
#include <functional>
#include <string_view>

// programName names the window class and the desktop file the desktop matches the
// window with. Without a display it says so on stderr and returns 1.
int RunOverGtk(std::string_view programName, int argc, char** argv,
               const std::function<int(std::string_view firstArgument)>& run);
