// PPMd (method 98): variant I, revision 1, as 7-Zip writes it into ZIP
// archives. Decoded by our own model: no library is needed, so every build
// installs it.
#pragma once
#include "ZipMethods.h"

#include <cstdint>

constexpr uint16_t MethodPpmd = 98;

// The whole entry through `io`: its 2-byte header (order, memory, restoration
// method), then the range-coded symbols up to the declared size.
int32_t DecodePpmd(TMethodIo& io) noexcept;
