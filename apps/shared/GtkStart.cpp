// Program start over the GTK backend.
#include "GtkStart.h"

#include "gtk/GtkBackend.h"

#include <cstdio>
#include <string>

int RunOverGtk(std::string_view programName, int argc, char** argv,
               const std::function<int(std::string_view firstArgument)>& run)
{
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
