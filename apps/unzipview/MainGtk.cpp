// unzipview on Linux: the program run over GTK, with the first argument (an
// archive to list, as file managers pass it, or "/ih").
#include "GtkStart.h"
#include "UnzipView.h"
#include "keel/TempFiles.h"

int main(int argc, char** argv)
{
    // Closing the window stops an extraction and removes its files on the way out;
    // a signal (Ctrl+C in the terminal, the session ending) skips that way.
    keel::RemoveTempFilesWhenInterrupted();
    return RunOverGtk("unzipview", argc, argv, [](std::string_view first) { return RunUnzipView(first); });
}
