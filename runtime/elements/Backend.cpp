// The installed backend.
#include "elements/Backend.h"

namespace ui {

namespace {
TBackend* Installed = nullptr;
} // namespace

TBackend* Backend()
{
    return Installed;
}

void SetBackend(TBackend* backend)
{
    Installed = backend;
}

} // namespace ui
