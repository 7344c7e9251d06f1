// Dir: the temporary folder.
#include "elements/wvDir.h"

#include "keel/FileSystem.h"

// Answers a pull with the temporary folder's path, adding the backslash only where missing.
void TWVDir::TempDir(core::TData& out, uint16_t)
{
    std::string path = keel::TempPath();
    if (path.empty() || path.back() != '\\')
        path += '\\';
    out = core::TData::FromText(path);
}
