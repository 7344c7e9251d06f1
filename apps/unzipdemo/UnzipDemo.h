// The embedded-archive lister's program run, over the window backend already installed.
#pragma once
#include <string_view>

// "/ih" shows the information box; anything else builds the main container,
// lists the archive the program carries, runs the window until it closes and
// frees the container. Returns the exit code.
int RunUnzipDemo(std::string_view firstArgument);
