// Resources: the copy into a memory stream, common to every platform.
#include "keel/Resource.h"

namespace keel {

std::unique_ptr<TMemoryStream> ResourceStream(uint16_t type, std::string_view name)
{
    const std::span<const uint8_t> bytes = FindResourceBytes(type, name);
    return std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace keel
