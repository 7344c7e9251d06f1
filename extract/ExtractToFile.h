// Writing one entry to a file: the decoder's output goes through the safe writer,
// so a file appears under its name only when it is complete and checked.
#pragma once
#include "KeelUnzip.h"

#include <cstdint>
#include <string>
#include <string_view>

// Writes the entry whose local header is at `headerOffset` to `target`: the folders
// of the path are created, the file is written under a temporary name and renamed
// into place only when complete and checked (a link at `target` is replaced, not
// followed).
int32_t ZipExtractToFile(keel::TStream* in, std::string_view target, int64_t headerOffset) noexcept;
// Creates every missing folder of `path`, outermost first (no recursion).
void CreateFolderPath(std::string_view path);
