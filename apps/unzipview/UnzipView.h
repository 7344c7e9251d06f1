// The archive browser's program run, over the window backend already installed.
#pragma once
#include <string_view>

// "/ih" shows the information box; anything else builds the main container,
// runs the window until it closes and frees the container; a non-empty argument is
// an archive to list at start. Returns the exit code.
int RunUnzipView(std::string_view firstArgument);
