// unzipdemo on Linux: it lists the archive linked into it at start.
#include "GtkStart.h"
#include "UnzipDemo.h"

int main(int argc, char** argv)
{
    return RunOverGtk("unzipdemo", argc, argv, [](std::string_view first) { return RunUnzipDemo(first); });
}
