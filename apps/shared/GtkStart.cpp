// Program start over the GTK backend.
#include "GtkStart.h"

#include "gtk/GtkBackend.h"

#include <cstdio>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The lists of a large archive travel from element to element as texts of
// megabytes, each copy in memory just freed by the one before. glibc maps a block
// that large afresh each time and returns it on free, so every copy paid a page
// fault per 4 KiB: most of the time the window waited while 65,000 entries were
// listed. Blocks below 64 MiB come from the heap and stay there for the next copy.
void KeepLargeBlocks()
{
#if defined(__GLIBC__)
    constexpr int Size = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, Size);
    mallopt(M_TRIM_THRESHOLD, Size);
#endif
}

} // namespace

int RunOverGtk(std::string_view programName, int argc, char** argv,
               const std::function<int(std::string_view firstArgument)>& run)
{
    KeepLargeBlocks();
    const std::string name(programName);
    if (!ui::InitGtk(name, "quillon")) {
        std::fprintf(stderr, "%s: cannot open the display\n", name.c_str());
        return 1;
    }
    std::unique_ptr<ui::TBackend> backend = ui::CreateGtkBackend();
    ui::SetBackend(backend.get());
    const int code = run(argc > 1 ? std::string_view(argv[1]) : std::string_view());
    ui::SetBackend(nullptr);
    return code;
}
