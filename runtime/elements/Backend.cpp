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

void ForgetSecret(std::string& secret)
{
    // Through a volatile pointer: the compiler may not drop stores to a string
    // that is cleared right after.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}

} // namespace ui
