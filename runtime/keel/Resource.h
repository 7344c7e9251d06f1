// Resources that the program carries inside its own file, found by a numeric
// type and a name. On Windows they are the executable's resources; elsewhere
// they are data linked into the program, each registered under its type and
// name when the program starts (see cmake/EmbedResource.cmake).
#pragma once
#include "keel/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace keel {

// The resource's bytes, valid while the program runs; empty when the program
// carries no such resource.
std::span<const uint8_t> FindResourceBytes(uint16_t type, std::string_view name);
// A copy of the resource in a new memory stream at position 0; an empty stream
// when the program carries no such resource.
std::unique_ptr<TMemoryStream> ResourceStream(uint16_t type, std::string_view name);

#ifndef _WIN32
// Makes bytes (which must outlive their use) the resource of that type and name,
// replacing an earlier one; empty bytes remove it. (A Windows executable's
// resources are fixed when it is linked.)
void RegisterResource(uint16_t type, std::string_view name, std::span<const uint8_t> bytes);
#endif

} // namespace keel
