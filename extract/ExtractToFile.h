// Writing one entry to a file: the decoder's output goes through the safe writer,
// so a file appears under its name only when it is complete and checked.
#pragma once
#include "KeelUnzip.h"
#include "keel/SafeFile.h"
#include "keel/Thread.h"

#include <cstdint>
#include <string>
#include <string_view>

// Writes the entry whose local header is at `headerOffset` to `target`: the folders
// of the path are created, the file is written under a temporary name and renamed
// into place only when complete and checked (a link at `target` is replaced, not
// followed).
int32_t ZipExtractToFile(keel::TStream* in, std::string_view target, int64_t headerOffset) noexcept;
// Writes `entry` to `name` ('\'-separated) below `destination`, never outside it
// (see keel/SafeFile.h). ZipErrWrite and ZipErrRefused come with the reason in
// `reason` (the system's text, or why the path was refused). With `stop`, a stop
// request ends the entry at its next output flush.
int32_t ZipExtractToFile(keel::TStream* in, keel::TDestination& destination, std::string_view name,
                         const TZipRec& entry, std::string* reason = nullptr,
                         const keel::TStopFlag* stop = nullptr) noexcept;
// Creates every missing folder of `path`, outermost first (no recursion).
void CreateFolderPath(std::string_view path);
