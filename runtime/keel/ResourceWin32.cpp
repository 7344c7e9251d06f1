// Resources on Windows: the executable's own resources.
#include "keel/Resource.h"
#include "keel/WideText.h"

#include <string>
#include <windows.h>

namespace keel {

std::span<const uint8_t> FindResourceBytes(uint16_t type, std::string_view name)
{
    const std::wstring resourceName = WidePath(name);
    // A resource of the program's own file: module handle nullptr.
    HRSRC found = FindResourceW(nullptr, resourceName.c_str(), MAKEINTRESOURCEW(type));
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    // A loaded resource stays mapped with the executable; nothing to free.
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return {};
    return {static_cast<const uint8_t*>(bytes), size};
}

} // namespace keel
